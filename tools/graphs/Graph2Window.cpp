/*
 * Shows pages and visitors with their hits, and below them the single visits of whichever one is
 * picked. Both upper lists are filled once from the log, in the order of pageRows_ and
 * visitorRows_, so a row number indexes them directly. A click replaces selection_, clears the
 * other list's highlight, and then refills the visits, the title and the graph. selection_ must be
 * set before showVisits(), which reads it.
 */
#include "Graph2Window.h"

#include "ReportList.h"
#include "VisitorMenu.h"

#include <QHeaderView>

#include <algorithm>

namespace tv::graphs
{

namespace
{

const QString kResetTitle = QStringLiteral("  Products' Visitors Statistics");
const QString kSuffix = QStringLiteral(" Statistics");

QList<QStringList> countCells(const std::vector<CountRow>& rows)
{
    QList<QStringList> cells;
    for (const CountRow& r : rows)
        cells.append({r.name, QString::number(r.hits)});
    return cells;
}

// 58, 55 and 36 pixels, the date and the hour wider when the interface font needs it; the
// name takes what the list leaves (see placeColumn).
QList<int> visitColumns(const QFontMetrics& fm)
{
    // For example, if "Hour" is 30 pixels wide the column gets 38; at 25 it would need 33 and
    // stays at 36.
    return {58, std::max(55, fm.horizontalAdvance(QStringLiteral("30/12/26")) + 6),
            std::max(36, fm.horizontalAdvance(QStringLiteral("Hour")) + 8)};
}

} // namespace

Graph2Window::Graph2Window(const GraphStart& start, VisitLog log, const Skin& skin, QWidget* parent)
    : GraphWindow(start, std::move(log), skin, QSize(600, 414),
                  {QStringLiteral("Start: "), QStringLiteral("End: "),
                   QStringLiteral("Selects the start date"),
                   QStringLiteral("Selects the end date")},
                  parent)
{
    graphView()->setMonthStepText(QStringLiteral("12345678901"));
    pages_ = new ReportList({QStringLiteral("HTML Files"), QStringLiteral("Hits")}, {110, 40},
                            ReportList::Tracking::HandOverRows, this);
    visitors_ = new ReportList({QStringLiteral("Nickname"), QStringLiteral("Hits")}, {110, 40},
                               ReportList::Tracking::HandOverRows, this);
    // The smallest list, in a slightly smaller font so its three columns fit.
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    // The columns are measured in the small font, so the list and its header must both be given
    // that font below.
    visits_ =
        new ReportList({QStringLiteral("Name"), QStringLiteral("Date"), QStringLiteral("Hour")},
                       visitColumns(QFontMetrics(small)), ReportList::Tracking::Off, this);
    visits_->setFont(small);
    visits_->horizontalHeader()->setFont(small);
    visits_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The stretched name column overrides its starting width of 58 and absorbs the rest; with the
    // horizontal scroll bar off, columns wider than the list could not be scrolled to.
    visits_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    connect(pages_, &ReportList::rowClicked, this,
            [this](int row, const QPoint&) { clickPage(row); });
    connect(visitors_, &ReportList::rowClicked, this, &Graph2Window::clickVisitor);
    menu_ = new VisitorMenu(skin, this);

    // this->log() is needed: the plain name is the constructor's parameter, which has already been
    // moved into the base.
    pageRows_ = pageRows(this->log());
    visitorRows_ = nicknameRows(this->log());
    pages_->setRows(countCells(pageRows_));
    visitors_->setRows(countCells(visitorRows_));
    redrawGraph();
}

void Graph2Window::clickPage(int row)
{
    // A row outside the list, such as -1 for a click beside the rows, clears the selection.
    if (row < 0 || row >= static_cast<int>(pageRows_.size())) {
        selectNothing();
        return;
    }
    const CountRow& r = pageRows_[static_cast<size_t>(row)];
    // Emptied first, so that a nickname picked earlier does not stay and narrow the page's visits.
    selection_ = {};
    selection_.page = r.id;
    visitors_->clearSelection();
    showVisits(QStringLiteral("Nickname"));
    setWindowTitle(r.name + kSuffix);
    redrawGraph();
}

void Graph2Window::clickVisitor(int row, const QPoint& globalPos)
{
    if (row < 0 || row >= static_cast<int>(visitorRows_.size())) {
        selectNothing();
        return;
    }
    const CountRow& r = visitorRows_[static_cast<size_t>(row)];
    selection_ = {};
    selection_.nickname = r.id;
    pages_->clearSelection();
    // A visitor's visits are listed by page, a page's visits by nickname, so the heading of the
    // first column changes with the kind of pick.
    showVisits(QStringLiteral("File Name"));
    setWindowTitle(r.name + kSuffix);
    redrawGraph();
    // Anonymous visits can be selected and graphed like others, but get no menu.
    if (r.name != QLatin1String("Anonymous"))
        menu_->openFor(r.tovlet, r.name, globalPos);
}

void Graph2Window::showVisits(const QString& nameHeader)
{
    const std::vector<VisitRow> rows = visitRows(log(), selection_);
    QList<QStringList> cells;
    for (const VisitRow& v : rows)
        cells.append({v.name, v.date, QString::number(v.hour)});
    visits_->setRows(cells);
    // With no visits to list, the neutral heading is used whatever the caller passed.
    visits_->setHeader(0, rows.empty() ? QStringLiteral("Name") : nameHeader);
}

void Graph2Window::selectNothing()
{
    selection_ = {};
    pages_->clearSelection();
    visitors_->clearSelection();
    showVisits(QStringLiteral("Name"));
    setWindowTitle(kResetTitle);
    redrawGraph();
}

// Does what selectNothing() does except for the redraw, which is left to the caller.
void Graph2Window::resetSelection()
{
    selection_ = {};
    pages_->clearSelection();
    visitors_->clearSelection();
    showVisits(QStringLiteral("Name"));
    setWindowTitle(kResetTitle);
}

void Graph2Window::placeColumn(const QRect& column)
{
    const int h = height();
    // At a height of 414 the lists share 294 pixels: 117 for each upper one and 58 for the visits,
    // fractions dropped. They span 5 to 122, 125 to 242 and 245 to 303, above the pickers at 314
    // and 342.
    const int share = h - 120;
    const int big = share * 40 / 100, small = share * 20 / 100;
    const int x = column.left();
    pages_->setGeometry(x, 5, 171, big);
    visitors_->setGeometry(x, 5 + big + 3, 171, big);
    visits_->setGeometry(x, 5 + 2 * big + 6, 171, small);
    placePickers(x, h - 100, h - 72);
}

} // namespace tv::graphs
