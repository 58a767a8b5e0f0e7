#pragma once
// A report list of the statistics windows: columns with headers, grid lines, full-row
// selection, dark blue text. A list that tracks the mouse shows the hand over a row and the
// arrow elsewhere; hovering selects nothing. A click reports the row it hit (-1 beside the
// rows).

#include <QStringList>
#include <QTableWidget>

namespace tv::graphs
{

class ReportList : public QTableWidget
{
    Q_OBJECT
public:
    enum class Tracking { Off, HandOverRows };

    // `widths` in pixels, one per column.
    ReportList(const QStringList& headers, const QList<int>& widths, Tracking tracking,
               QWidget* parent = nullptr);

    void setRows(const QList<QStringList>& rows);
    QString cell(int row, int column) const;
    void setHeader(int column, const QString& text);
    QString header(int column) const;

signals:
    void rowClicked(int row, const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Tracking tracking_;
};

} // namespace tv::graphs
