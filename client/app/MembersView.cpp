/*
 * Shows the session's member records as a three-column grid in which row i stands for record i,
 * and turns clicks into popup menus and actions. fill() builds the rows anew, while redraw()
 * updates them in place. A click stores its row in menuRow_ or its header column in sortColumn_
 * before the menu runs, and handleCommand() reads these to find its target. Sorting and
 * highlighting change the session's records themselves and then refresh the rows, so the records
 * stay the single source of order and colour.
 */
#include "MembersView.h"

#include "IdFile.h"
#include "RecordSort.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <algorithm>

namespace tv::client
{

MembersView::MembersView(ViewContext context, QWidget* parent)
    : GridTree(parent), ctx_(std::move(context))
{
    setObjectName(QStringLiteral("907"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHeaderLabels(
        {QStringLiteral("OnLine Tovlets"), QStringLiteral("Country"), QStringLiteral("City")});
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    const int w = fontMetrics().averageCharWidth() * 15;
    header()->resizeSection(1, w);
    header()->resizeSection(2, w);
    // The column is stored before the menu runs because handleCommand() sorts by it. A click on
    // the same header while the menu is still marked open just clears the mark and opens no second
    // menu.
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (sortMenuOpen_ && sortColumn_ == column) {
            sortMenuOpen_ = false;
            return;
        }
        sortColumn_ = column;
        sortMenuOpen_ = true;
        runMenu(this, ctx_,
                {{118, QStringLiteral(" Ascending"), QStringLiteral("Sort1")},
                 {119, QStringLiteral(" Descending"), QStringLiteral("Sort2")}},
                underHeader(this, column));
        sortMenuOpen_ = false;
    });
}

void MembersView::fill()
{
    setUpdatesEnabled(false);
    clear();
    const int own = ownNumber(ctx_);
    for (const MemberRecord& m : ctx_.session->members().records()) {
        auto* item =
            new QTreeWidgetItem(this, {m.nickname, countryName(m.country.toInt()), m.city});
        const QColor text =
            m.number == own ? kOwnText : (m.highlighted ? kHighlightText : kOtherText);
        for (int c = 0; c < 3; ++c) {
            item->setForeground(c, text);
            item->setBackground(c, Qt::white);
        }
    }
    setUpdatesEnabled(true);
}

void MembersView::empty()
{
    clear();
}

void MembersView::redraw()
{
    const auto& recs = ctx_.session->members().records();
    // Updating in place pairs row i with record i, which holds only while both counts agree;
    // otherwise the rows are rebuilt. The white backgrounds set by fill() stay on the items.
    if (int(recs.size()) != topLevelItemCount()) {
        fill();
        return;
    }
    const int own = ownNumber(ctx_);
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const MemberRecord& m = recs[size_t(i)];
        QTreeWidgetItem* item = topLevelItem(i);
        item->setText(0, m.nickname);
        item->setText(1, countryName(m.country.toInt()));
        item->setText(2, m.city);
        const QColor text =
            m.number == own ? kOwnText : (m.highlighted ? kHighlightText : kOtherText);
        for (int c = 0; c < 3; ++c)
            item->setForeground(c, text);
    }
}

bool MembersView::isOwnRow(int row) const
{
    const auto& recs = ctx_.session->members().records();
    return row >= 0 && size_t(row) < recs.size() && recs[size_t(row)].number == ownNumber(ctx_);
}

QList<int> MembersView::menuCommands(int row) const
{
    const auto& recs = ctx_.session->members().records();
    if (row < 0 || size_t(row) >= recs.size() || isOwnRow(row))
        return {};
    return {101, 102, 103, 104, 105, 106, 107};
}

// Marks the record at `row` and unmarks the others, so -1 clears the highlight. The rows are
// refreshed only when a flag really changed. The cursor is set on every call, and the own row
// keeps the arrow because it offers no menu.
void MembersView::setHighlight(int row)
{
    auto& recs = ctx_.session->members().mutableRecords();
    bool changed = false;
    for (size_t i = 0; i < recs.size(); ++i) {
        const bool h = int(i) == row;
        changed |= recs[i].highlighted != h;
        recs[i].highlighted = h;
    }
    if (changed)
        redraw();
    viewport()->setCursor(row >= 0 && !isOwnRow(row) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void MembersView::mousePressEvent(QMouseEvent* e)
{
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    const int row = item ? indexOfTopLevelItem(item) : -1;
    const QList<int> ids = menuCommands(row);
    if (ids.isEmpty())
        return;
    QHash<int, std::pair<QString, QString>> texts;
    // Command 101 + i takes the text of fellowItem(i), so 104 shows fellowItem(3); handleCommand()
    // subtracts the same 101.
    for (int i = 0; i < 7; ++i)
        texts.insert(101 + i, fellowItem(i));
    menuRow_ = row;
    runMenu(this, ctx_, menuItems(ids, texts), e->globalPosition().toPoint());
}

bool MembersView::handleCommand(int id)
{
    if (id == 118 || id == 119) {
        // Without an earlier header click the nickname column is sorted.
        sortBy(sortColumn_ < 0 ? 0 : sortColumn_, id == 119);
        return true;
    }
    if (id < 101 || id > 107)
        return false;
    const auto& recs = ctx_.session->members().records();
    if (menuRow_ < 0 || size_t(menuRow_) >= recs.size())
        return true; // the row went away meanwhile
    // A copy, so the action does not depend on the record staying in the list.
    const MemberRecord m = recs[size_t(menuRow_)];
    fellowAction(id - 101, m.ip, m.nickname, ctx_.session->identity());
    return true;
}

void MembersView::sortBy(int column, bool descending)
{
    auto& recs = ctx_.session->members().mutableRecords();
    std::stable_sort(recs.begin(), recs.end(), [&](const MemberRecord& a, const MemberRecord& b) {
        // Descending swaps the arguments instead of reversing the result, so equal records keep
        // their earlier order both ways. Sorting by city and then by country therefore leaves the
        // cities sorted within each country.
        return descending ? lessMember(b, a, column) : lessMember(a, b, column);
    });
    fill();
}

bool MembersView::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::ToolTip)
        return showWideCellTip(this, static_cast<QHelpEvent*>(e));
    return QTreeWidget::viewportEvent(e);
}

} // namespace tv::client
