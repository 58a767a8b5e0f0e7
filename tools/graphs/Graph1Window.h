#pragma once
// Tv_Graph1's window (class Pondo32WClass): the ID card or product list log, with the visitor
// list of the date range ("ALL" first), sortable by name or hits, and the interval field.
// A visitor picked in the list is marked on the graph and named above it.

#include "GraphWindow.h"

class QLineEdit;

namespace tv::graphs
{

class ReportList;
class VisitorMenu;

class Graph1Window : public GraphWindow
{
    Q_OBJECT
public:
    Graph1Window(const GraphStart& start, VisitLog log, const Skin& skin,
                 QWidget* parent = nullptr);

    ReportList* visitorList() const { return list_; }
    QLineEdit* intervalField() const { return interval_; }
    VisitorMenu* menu() const { return menu_; }
    QString selectedNickname() const { return selected_; }
    const std::vector<VisitorRow>& rows() const { return rows_; }

    // A click on a row of the visitor list (-1: beside the rows).
    void clickRow(int row, const QPoint& globalPos);
    // A click on a column header: sorts, the same header again reverses.
    void sortBy(int column);

protected:
    Selection selection() const override;
    QString caption(const std::vector<GraphPoint>& points) const override;
    void rangeChanged() override;
    void resetSelection() override;
    void placeColumn(const QRect& column) override;

private:
    void fillList();

    ReportList* list_ = nullptr;
    QLineEdit* interval_ = nullptr;
    QLabel* intervalLabel_ = nullptr;
    VisitorMenu* menu_ = nullptr;
    std::vector<VisitorRow> rows_;
    QString selected_ = kAllRow;
    int sortColumn_ = -1;
    SortOrder sortOrder_ = SortOrder::Ascending;
};

} // namespace tv::graphs
