#pragma once
// What both statistics windows share: the graph, the start and end date pickers, the
// "Reset", "Graph" and "Time" buttons, the date range with its swap rule, the graph kind and
// the scale. The two programs' windows add their lists and selections.

#include "GraphStart.h"
#include "GraphView.h"
#include "Statistics.h"
#include "VisitLog.h"

#include "tv/Skin.h"

#include <QDate>
#include <QWidget>

class QDateEdit;
class QLabel;

namespace tv
{
class FlatButton;
}

namespace tv::graphs
{

// The width the controls of the right-hand column share.
inline constexpr int kColumnWidth = 170;

class GraphWindow : public QWidget
{
    Q_OBJECT
public:
    enum Command { Reset, Graph, Time };

    struct PickerTexts {
        QString startLabel, endLabel, startTip, endTip;
    };

    GraphWindow(const GraphStart& start, VisitLog log, const Skin& skin, QSize size,
                const PickerTexts& texts, QWidget* parent = nullptr);
    ~GraphWindow() override;

    void command(Command c);
    // Both pickers changed by the user, in the order given, and the dates finished.
    void pickDates(const QDate& start, const QDate& end);

    const VisitLog& log() const { return log_; }
    DateRange range() const { return range_; }
    GraphKind kind() const { return kind_; }
    Scale scale() const { return scale_; }
    GraphView* graphView() const { return view_; }
    QDateEdit* startPicker() const { return startPicker_; }
    QDateEdit* endPicker() const { return endPicker_; }
    FlatButton* button(Command c) const;

    static QDate toDate(int dayNumber);
    static int toDayNumber(const QDate& date);

protected:
    // The selection the points are marked by, and the caption over the plot.
    virtual Selection selection() const = 0;
    virtual QString caption(const std::vector<GraphPoint>& points) const;
    // After the range changed (pickers) and after a reset.
    virtual void rangeChanged() {}
    virtual void resetSelection() {}
    // Places the program's own controls in the right-hand column.
    virtual void placeColumn(const QRect& column) = 0;

    void redrawGraph();
    QLabel* makeLabel(const QString& text, Qt::Alignment align);
    const Skin& skin() const { return skin_; }
    QColor background() const { return skin_.colour(SkinBackground); }

    void resizeEvent(QResizeEvent* event) override;

private:
    void onPickerChanged();
    void showRange();

    VisitLog log_;
    Skin skin_;
    DateRange initial_;
    DateRange range_;
    GraphKind kind_ = GraphKind::Bar;
    Scale scale_ = Scale::Date;
    QString note_;
    GraphView* view_ = nullptr;
    QDateEdit* startPicker_ = nullptr;
    QDateEdit* endPicker_ = nullptr;
    QLabel* startLabel_ = nullptr;
    QLabel* endLabel_ = nullptr;
    FlatButton* buttons_[3] = {};

protected:
    // Rows of the column the programs place their pickers on.
    void placePickers(int x, int startY, int endY);
    // Where the pickers' labels end (the interval field lines up with the pickers).
    int pickerLeft() const;
};

} // namespace tv::graphs
