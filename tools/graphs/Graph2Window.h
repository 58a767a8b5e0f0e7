#pragma once
// Tv_Graph2's window (class Vekta32MainClass): the product pages log, with the page list, the
// visitor list (both over the whole log) and the visits of the selected page or visitor. The
// selection is marked on the graph and named in the title.

#include "GraphWindow.h"

namespace tv::graphs
{

class ReportList;
class VisitorMenu;

class Graph2Window : public GraphWindow
{
    Q_OBJECT
public:
    Graph2Window(const GraphStart& start, VisitLog log, const Skin& skin,
                 QWidget* parent = nullptr);

    ReportList* pageList() const { return pages_; }
    ReportList* visitorList() const { return visitors_; }
    ReportList* visitList() const { return visits_; }
    VisitorMenu* menu() const { return menu_; }

    // Clicks on a row of the page or visitor list (-1: beside the rows).
    void clickPage(int row);
    void clickVisitor(int row, const QPoint& globalPos);

protected:
    Selection selection() const override { return selection_; }
    void resetSelection() override;
    void placeColumn(const QRect& column) override;

private:
    void showVisits(const QString& nameHeader);
    void selectNothing();

    std::vector<CountRow> pageRows_, visitorRows_;
    Selection selection_;
    ReportList* pages_ = nullptr;
    ReportList* visitors_ = nullptr;
    ReportList* visits_ = nullptr;
    VisitorMenu* menu_ = nullptr;
};

} // namespace tv::graphs
