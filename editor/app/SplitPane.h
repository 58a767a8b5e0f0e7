#pragma once
// The split between the product list and the preview: the bar sits at a fraction of the
// height (one half at first), never above 34 pixels nor below the height minus 22; dragging
// sets the fraction, a double click on the bar resets it to one half.

#include <QSplitter>

namespace tv::editor
{

class SplitPane : public QSplitter
{
    Q_OBJECT
public:
    explicit SplitPane(QWidget* parent = nullptr);
    double fraction() const { return fraction_; }
    void setFraction(double fraction);
    // The list shrunk to its minimum (while the sheet's Page tab shows), and back.
    void collapseList();
    void restore();

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    double fraction_ = 0.5;
    bool collapsed_ = false;
};

} // namespace tv::editor
