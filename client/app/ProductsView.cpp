/*
 * Shows the session's product records as a seven-column tree and turns clicks on rows and headers
 * into menu commands. The records, with their visible and highlighted flags, live in the session;
 * a row keeps only an index into that list, and cellData reads the record at each draw. A
 * highlight change therefore needs just a repaint, while a changed order or visibility needs fill.
 * A menu's row or column is stored in the view before the menu opens, and handleCommand works from
 * that stored value.
 */
#include "ProductsView.h"

#include "IdFile.h"
#include "LocationFilterWindow.h"
#include "RecordSort.h"
#include "SiteAddresses.h"
#include "tv/Caret.h"
#include "tv/Launcher.h"
#include "tv/NarrowToolTip.h"
#include "tv/ShowInBrowser.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace tv::client
{

namespace
{

// "Prod1" to "Prod4": the index of a status's picture.
int statusIcon(int status)
{
    // The constructor fills statusIcons_ by pairing this index with statusPicture for the same
    // status, so both switches must keep the same cases. Status 5, for example, gives slot 2 and
    // "Prod3"; a status not listed shares slot 0 with "Prod1".
    switch (status) {
    case 2:
        return 1;
    case 5:
        return 2;
    case 6:
        return 3;
    default:
        return 0;
    }
}

} // namespace

// A row holds no texts, pictures or colours of its own: it names its record, and the view
// gives what a cell shows when it is drawn, so filling a long list costs one small item per
// row and a highlighted row only needs a repaint.
class ProductItem : public QTreeWidgetItem
{
public:
    // The index counts all records, hidden ones included, so it differs from the row number once
    // an earlier record is filtered out.
    ProductItem(const ProductsView* view, size_t index) : view_(view), index_(index) {}
    QVariant data(int column, int role) const override
    {
        const QVariant v = view_->cellData(index_, column, role);
        return v.isValid() ? v : QTreeWidgetItem::data(column, role);
    }

private:
    const ProductsView* view_;
    size_t index_;
};

ProductsView::ProductsView(ViewContext context, QWidget* parent)
    : GridTree(parent), ctx_(std::move(context)), session_(ctx_.session), ownBrush_(kOwnText),
      highlightBrush_(kHighlightText), otherBrush_(kOtherText), offlineBrush_(kOfflineText),
      onlineBack_(kOnlineBack), whiteBack_(Qt::white)
{
    for (int st : {1, 2, 5, 6})
        statusIcons_[statusIcon(st)] = QIcon(ctx_.skin->picture(statusPicture(st)));
    setObjectName(QStringLiteral("600"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setIconSize(QSize(66, 16));
    setHeaderLabels({QStringLiteral("Status"), QStringLiteral("Product"), QStringLiteral("Owner"),
                     QStringLiteral("Price"), QStringLiteral("D/M/Y"), QStringLiteral("Country"),
                     QStringLiteral("City")});
    // a click on a column's header opens its sort popup
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(1, QHeaderView::Stretch);
    header()->resizeSection(0, 70);
    // The short columns take the width of their longest usual value (or their heading), so
    // that a date, a country or a city is not cut; "Product" takes the rest.
    const int cellMargin =
        2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    const int headingMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    const std::pair<int, const char*> usual[] = {{2, "WWWWWWWWW"},
                                                 {3, "12,500.00 [USD]"},
                                                 {4, "30/12/26"},
                                                 {5, "United Kingdom"},
                                                 {6, "Christchurch"}};
    for (const auto& [column, longest] : usual) {
        const int cell = fontMetrics().horizontalAdvance(QLatin1String(longest)) + cellMargin;
        const int heading =
            header()->fontMetrics().horizontalAdvance(headerItem()->text(column)) + headingMargin;
        header()->resizeSection(column, std::max(cell, heading) + 2);
    }
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // runMenu does not return until the popup closes, so the flag is set while one is up. A
        // click on the same header arriving in that time clears it and opens no second popup.
        if (sortMenuOpen_ && sortColumn_ == column) {
            sortMenuOpen_ = false;
            return;
        }
        // Commands 153 and 154 carry no column, so handleCommand reads it from here; it must be
        // set before the popup runs.
        sortColumn_ = column;
        sortMenuOpen_ = true;
        MenuItems items{{153, QStringLiteral(" Ascending"), QStringLiteral("Sort1")},
                        {154, QStringLiteral(" Descending"), QStringLiteral("Sort2")}};
        if (column == 5 || column == 6) {
            items.append({155, QStringLiteral(" Show all"), QStringLiteral("Sort3")});
            items.append({156, QStringLiteral(" Filter"), QStringLiteral("Sort4")});
        }
        runMenu(this, ctx_, items, underHeader(this, column));
        sortMenuOpen_ = false;
    });
}

const ProductRecord* ProductsView::recordAt(int row) const
{
    // Counts visible records only: with the second of three hidden, row 1 is the third record. A
    // row of -1 or one past the last visible record matches nothing and gives null.
    int shown = 0;
    for (const ProductRecord& r : ctx_.session->products().records()) {
        if (!r.visible)
            continue;
        if (shown++ == row)
            return &r;
    }
    return nullptr;
}

void ProductsView::fill()
{
    setUpdatesEnabled(false);
    clear();
    QList<QTreeWidgetItem*> items;
    const auto& recs = ctx_.session->products().records();
    items.reserve(qsizetype(recs.size()));
    for (size_t i = 0; i < recs.size(); ++i) {
        if (recs[i].visible)
            items.append(new ProductItem(this, i));
    }
    addTopLevelItems(items);
    setUpdatesEnabled(true);
}

QVariant ProductsView::cellData(size_t index, int column, int role) const
{
    if (!session_)
        return {};
    const auto& recs = session_->products().records();
    // A list that has shrunk since the last fill leaves items whose index lies past its end; such
    // cells stay blank.
    if (index >= recs.size() || column < 0 || column > 6)
        return {};
    const ProductRecord& r = recs[index];
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 1:
            return r.productName;
        case 2:
            return r.ownerNickname;
        case 3:
            // The two-argument arg fills both places in one pass, so a percent sign inside the
            // price is not taken for a placeholder.
            return QStringLiteral("%1 [%2]").arg(r.price, currencyName(r.currency));
        case 4:
            return r.date;
        case 5:
            return countryName(r.country);
        case 6:
            return r.city;
        default:
            return QString();
        }
    case Qt::DecorationRole:
        return column == 0 ? QVariant(statusIcons_[statusIcon(r.status)]) : QVariant();
    case Qt::ForegroundRole:
        // The first match wins: an own row keeps its own colour even when highlighted, and a
        // highlighted row's text no longer tells whether its owner is online, which the background
        // still shows.
        return r.ownerNumber == ownNumber(ctx_) ? ownBrush_
               : r.highlighted                  ? highlightBrush_
               : r.online()                     ? otherBrush_
                                                : offlineBrush_;
    case Qt::BackgroundRole:
        return r.online() ? onlineBack_ : whiteBack_;
    default:
        return {};
    }
}

void ProductsView::empty()
{
    clear();
}

void ProductsView::redraw()
{
    // The rows ask their records as they are drawn: a repaint shows what changed in them.
    viewport()->update();
}

bool ProductsView::isOwnRow(int row) const
{
    const ProductRecord* r = recordAt(row);
    return r && r->ownerNumber == ownNumber(ctx_);
}

QList<int> ProductsView::menuCommands(int row) const
{
    const ProductRecord* r = recordAt(row);
    if (!r || r->ownerNumber == ownNumber(ctx_))
        return {};
    QList<int> ids;
    // An online owner's product with a page gives 141 to 148, an offline owner's without one gives
    // 150 to 152.
    if (r->online()) {
        if (r->hasPage())
            ids << 141;
        ids << 142 << 143 << 144 << 145 << 146 << 147 << 148;
    } else {
        if (r->hasPage())
            ids << 149;
        ids << 150 << 151 << 152;
    }
    return ids;
}

void ProductsView::setHighlight(int row)
{
    auto& recs = ctx_.session->products().mutableRecords();
    const ProductRecord* target = recordAt(row);
    bool changed = false;
    // Visits hidden records too, so no old highlight stays on a record that was filtered out. The
    // address test needs recordAt to return an element of this same list; a null target, as for
    // row -1, clears every highlight.
    for (ProductRecord& r : recs) {
        const bool h = &r == target;
        changed |= r.highlighted != h;
        r.highlighted = h;
    }
    if (changed)
        redraw();
    viewport()->setCursor(target && !isOwnRow(row) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ProductsView::mousePressEvent(QMouseEvent* e)
{
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    const int row = item ? indexOfTopLevelItem(item) : -1;
    const QList<int> ids = menuCommands(row);
    if (ids.isEmpty())
        return;
    // menuItems looks up each id here, so every command menuCommands can return needs an entry.
    // The offline commands 150 and 151 borrow the captions of the online View ID and Product List.
    QHash<int, std::pair<QString, QString>> texts{
        {141, {QStringLiteral(" View Product"), QStringLiteral("EDITOR_Hi2")}},
        {149, {QStringLiteral(" View Product"), QStringLiteral("EDITOR_Hi2")}},
        {150, fellowItem(0)},
        {151, fellowItem(1)},
        {152, {QStringLiteral(" Send Message"), QStringLiteral("POP_MEM8")}}};
    for (int i = 0; i < 7; ++i)
        texts.insert(142 + i, fellowItem(i));
    // The command reaches handleCommand without a row, so the row is stored before the popup runs.
    menuRow_ = row;
    runMenu(this, ctx_, menuItems(ids, texts), e->globalPosition().toPoint());
}

bool ProductsView::handleCommand(int id)
{
    if (id == 153 || id == 154) {
        sortBy(sortColumn_ < 0 ? 1 : sortColumn_, id == 154);
        return true;
    }
    if (id == 155) {
        for (ProductRecord& r : ctx_.session->products().mutableRecords())
            r.visible = true;
        fill();
        return true;
    }
    if (id == 156) {
        openLocationFilter();
        return true;
    }
    if (id < 141 || id > 152)
        return false;
    const ProductRecord* found = recordAt(menuRow_);
    if (!found)
        return true;
    const ProductRecord r = *found;
    const Identity& own = ctx_.session->identity();
    const ServiceSettings& site = ctx_.session->settings();
    switch (id) {
    case 141:
        // An address that is not dotted IPv4 starts nothing. fellowAction makes the same test
        // itself, so 142 to 148 need none here.
        if (isDottedIpv4(r.ownerIp))
            showInBrowser(commandline::viewProduct(r.ownerIp, r.page, own));
        break;
    case 142:
    case 143:
    case 144:
    case 145:
    case 146:
    case 147:
    case 148:
        fellowAction(id - 142, r.ownerIp, r.ownerNickname, own);
        break;
    case 149:
        showInBrowser(siteProductPage(site, r.ownerNumber, r.page));
        break;
    case 150:
        launch(QStringLiteral("Tv_Id"), QStringLiteral("^%1^").arg(r.ownerNumber));
        break;
    case 151:
        showInBrowser(siteProductList(site, r.ownerNumber));
        break;
    case 152:
        // Owner 12 with nickname Ann gives "S12^Ann". The number goes in first, so a percent sign
        // in the nickname is not scanned again.
        launch(QStringLiteral("Tv_Answering"),
               QStringLiteral("S%1^%2").arg(r.ownerNumber).arg(r.ownerNickname));
        break;
    default:
        break;
    }
    return true;
}

void ProductsView::sortBy(int column, bool descending)
{
    // Sorting moves records under the indexes the items hold, so the rows are rebuilt straight
    // after it.
    sortProducts(ctx_.session->products().mutableRecords(), column, descending);
    fill();
}

bool ProductsView::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QModelIndex idx = indexAt(help->pos());
        const ProductRecord* r = idx.isValid() ? recordAt(idx.row()) : nullptr;
        // The price cell gets its tip even when its text fits, because the tip gives the
        // currency's long name, which the cell lacks.
        if (r && idx.column() == 3) {
            QToolTip::showText(help->globalPos(),
                               narrowToolTip(QStringLiteral("%1 [%2]").arg(
                                   r->price, currencyLongName(r->currency))),
                               this);
            return true;
        }
        if (r && idx.column() > 0)
            return showWideCellTip(this, help);
        QToolTip::hideText();
        return true;
    }
    return QTreeWidget::viewportEvent(e);
}

void ProductsView::openLocationFilter()
{
    // filter_ turns null by itself once the closed window is deleted, which WA_DeleteOnClose below
    // brings about, so a later call builds a new one. Without that attribute a closed window would
    // stay hidden and only be raised.
    if (filter_) {
        filter_->raise();
        return;
    }
    auto* w = new LocationFilterWindow(*ctx_.skin, *ctx_.session, this, window());
    w->setAttribute(Qt::WA_DeleteOnClose);
    filter_ = w;
    w->show();
    w->raise();
}

} // namespace tv::client
