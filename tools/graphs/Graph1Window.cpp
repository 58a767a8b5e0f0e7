/*
 * Shows the visitors of the chosen date range in a list next to a graph of their hits. A click on
 * a row stores the nickname in selected_ and redraws; selection() and caption() read it from
 * there. rows_ must stay in the order the list shows, because clicks are looked up in it by row
 * number.
 */
#include "Graph1Window.h"

#include "ReportList.h"
#include "VisitorMenu.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>

namespace tv::graphs
{

namespace
{
const QString kAnonymous = QStringLiteral("Anonymous");
} // namespace

Graph1Window::Graph1Window(const GraphStart& start, VisitLog log, const Skin& skin, QWidget* parent)
    : GraphWindow(start, std::move(log), skin, QSize(600, 400),
                  {QStringLiteral("Start Date : "), QStringLiteral("End Date : "),
                   QStringLiteral("Selects the start date "),
                   QStringLiteral("Selects the end date ")},
                  parent)
{
    const int avg = fontMetrics().averageCharWidth();
    // With an average character width of 6 the columns get 136 and 30, together 4 less than the
    // list's width of 170.
    list_ = new ReportList({QStringLiteral("Visitors' Names"), QStringLiteral("Hits")},
                           {170 - 5 * avg - 4, 5 * avg}, ReportList::Tracking::HandOverRows, this);
    connect(list_, &ReportList::rowClicked, this, &Graph1Window::clickRow);
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, &Graph1Window::sortBy);

    intervalLabel_ = makeLabel(QStringLiteral("Interval : "), Qt::AlignRight | Qt::AlignVCenter);
    interval_ = new QLineEdit(this);
    interval_->setReadOnly(true);
    interval_->setToolTip(QStringLiteral("Shows the interval in days"));

    menu_ = new VisitorMenu(skin, this);
    fillList();
    redrawGraph();
}

Selection Graph1Window::selection() const
{
    Selection s;
    // For the row of all visitors the nickname stays unset.
    if (selected_ != kAllRow)
        s.nickname = log().find(selected_);
    return s;
}

QString Graph1Window::caption(const std::vector<GraphPoint>& points) const
{
    // A bar graph names its visitor even without points; the other kinds show no caption when
    // there is nothing to draw.
    if (kind() == GraphKind::Bar)
        return selected_ == kAllRow ? QString() : selected_;
    return points.empty() ? QString() : selected_;
}

void Graph1Window::rangeChanged()
{
    // The visitor picked before may have no row in the new range.
    selected_ = kAllRow;
    fillList();
}

void Graph1Window::resetSelection()
{
    selected_ = kAllRow;
}

void Graph1Window::fillList()
{
    rows_ = visitorRows(log(), range());
    // No column counts as sorted, so the next header click starts ascending.
    sortColumn_ = -1;
    list_->horizontalHeader()->setSortIndicatorShown(false);
    QList<QStringList> cells;
    for (const VisitorRow& r : rows_)
        cells.append({r.nickname, QString::number(r.hits)});
    list_->setRows(cells);
    // The interval is the end less the start; a range of one day says so rather than reading
    // as empty.
    const int days = range().interval();
    // Days 100 to 107 read "7 days", although both ends belong to the range.
    interval_->setText(days == 0 ? QStringLiteral("same day")
                                 : QStringLiteral("%1 days").arg(days));
}

void Graph1Window::sortBy(int column)
{
    // Two clicks on one header give ascending, then descending; another header starts ascending
    // again.
    if (column == sortColumn_) {
        sortOrder_ =
            sortOrder_ == SortOrder::Ascending ? SortOrder::Descending : SortOrder::Ascending;
    } else {
        sortColumn_ = column;
        sortOrder_ = SortOrder::Ascending;
    }
    sortVisitorRows(rows_, column == 0 ? VisitorColumn::Name : VisitorColumn::Hits, sortOrder_);
    QList<QStringList> cells;
    for (const VisitorRow& r : rows_)
        cells.append({r.nickname, QString::number(r.hits)});
    list_->setRows(cells);
}

void Graph1Window::clickRow(int row, const QPoint& globalPos)
{
    // Row 0, or a row outside rows_, selects all visitors.
    const bool visitor = row > 0 && row < static_cast<int>(rows_.size()) &&
                         rows_[static_cast<size_t>(row)].nickname != kAllRow;
    const VisitorRow picked =
        visitor ? rows_[static_cast<size_t>(row)] : VisitorRow{kAllRow, 0, -1};
    selected_ = picked.nickname;
    redrawGraph();
    // The graph is redrawn first; the menu then opens for a named visitor whose tovlet is not
    // negative.
    if (visitor && picked.nickname != kAnonymous && picked.tovlet >= 0)
        menu_->openFor(picked.tovlet, picked.nickname, globalPos);
}

void Graph1Window::placeColumn(const QRect& column)
{
    // At a height of 400 the list ends at 293, the pickers start at 298 and 322, and the interval
    // at 346.
    const int h = height();
    list_->setGeometry(column.left(), 5, 170, h - 112);
    placePickers(column.left(), h - 102, h - 78);
    const int field = pickerLeft();
    intervalLabel_->setGeometry(column.left() - 3, h - 54, field - 2 - column.left() + 3, 18);
    interval_->setGeometry(field, h - 54, column.left() + kColumnWidth - field, 18);
}

} // namespace tv::graphs
