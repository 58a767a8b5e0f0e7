/*
 * Shows the session's members and products as two sortable grids, with hover highlighting, popup
 * menus and cell tool tips, plus a window that filters products by country and city. The session's
 * records are the shared state: sorting, highlighting and filtering change them in place, then the
 * grid is rebuilt or updated from them. A click stores the row or column, runMenu passes the
 * chosen id to the context's command function, and handleCommand reads the stored value to act on
 * that id. Member rows match record indexes directly, while product rows count visible records
 * only, so a product row has to go through recordAt.
 */
#include "Views.h"

#include "IdFile.h"
#include "SiteAddresses.h"
#include "Tv_Countries.h"
#include "tv/Caret.h"
#include "tv/Launcher.h"
#include "tv/PlainToolTip.h"
#include "tv/ShowInBrowser.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

namespace tv::client
{

namespace
{

// Where several text colours apply, the own row's wins over the highlight, and the highlight over
// the rest. The last constant is a background, used for products whose owner is online.
const QColor kOwn(127, 0, 0);
const QColor kHighlight(0, 0, 255);
const QColor kOther(0, 95, 0);
const QColor kOffline(127, 127, 127);
const QColor kOnlineBack(222, 255, 222);

// The number is kept as text and converted at each call; text that is not a number gives 0.
int ownNumber(const ViewContext& c)
{
    return c.session->identity().number.toInt();
}

// A strict comparison, as the standard sorts require: names that differ only in case count as
// equal, so a stable sort leaves them in their earlier order.
bool lessText(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// Gives the same -1, 0 or 1 convention for whole and fractional numbers, so callers can test the
// sign: 3 against 7 gives -1.
template <typename T> int compareNumbers(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// For "1,200" and "900" in one currency the text pass gives a negative result, because '1' comes
// before '9', and the value pass turns it into 1. With currencies 2 and 5 the last pass makes it
// -1 whatever the amounts are.
int comparePrice(const ProductRecord& a, const ProductRecord& b)
{
    // three passes, the last decisive one wins: text, value, currency
    int result = QString::compare(a.price, b.price, Qt::CaseInsensitive);
    const auto va = priceValue(a.price), vb = priceValue(b.price);
    // If either price is not a plain number, the text result stands.
    if (va && vb)
        result = compareNumbers(*va, *vb);
    if (a.currency != b.currency)
        result = compareNumbers(a.currency, b.currency);
    return result;
}

// Each action carries its command id as data, which is how runMenu learns what was chosen. The
// caller owns the returned menu.
QMenu* popup(QWidget* parent, const Skin& skin,
             const QList<std::tuple<int, QString, QString>>& items)
{
    auto* menu = new QMenu(parent);
    for (const auto& [id, text, picture] : items) {
        QAction* a = menu->addAction(QIcon(skin.picture(picture)), text);
        a->setData(id);
    }
    return menu;
}

using MenuItems = QList<std::tuple<int, QString, QString>>;

// Shows a popup of `items` at `at`; the chosen command goes to the main window's routing.
void runMenu(QWidget* parent, const ViewContext& ctx, const MenuItems& items, const QPoint& at)
{
    // The menu has a parent as well as this owner; deleting it here takes it off the parent's
    // child list, so menus do not pile up on a long-lived view. The context's skin must be set,
    // since it is dereferenced.
    std::unique_ptr<QMenu> menu(popup(parent, *ctx.skin, items));
    // exec blocks in its own event loop and returns null when the popup is dismissed. The command
    // therefore runs before runMenu returns, while the caller's stored row or column is still in
    // place.
    if (QAction* chosen = menu->exec(at))
        ctx.command(chosen->data().toInt());
}

// The popup items of the given commands, from a table of captions and pictures.
MenuItems menuItems(const QList<int>& ids, const QHash<int, std::pair<QString, QString>>& texts)
{
    // The order comes from ids, not from the hash. An id without an entry in texts gets an empty
    // caption and picture name, so the caller's table has to cover each id it passes.
    MenuItems items;
    for (int id : ids)
        items.append({id, texts[id].first, texts[id].second});
    return items;
}

// The viewport position takes horizontal scrolling into account, so the popup opens under the
// column where it is seen.
QPoint underHeader(QTreeWidget* view, int column)
{
    QHeaderView* h = view->header();
    return h->mapToGlobal(QPoint(h->sectionViewportPosition(column), h->height()));
}

// The hovered cell's whole text as a tool tip when it is wider than its column.
bool showWideCellTip(QTreeWidget* view, QHelpEvent* help)
{
    // The position is relative to the viewport, which is what indexAt expects; the views call this
    // from viewportEvent.
    const QModelIndex idx = view->indexAt(help->pos());
    if (idx.isValid()) {
        const QString text = idx.data().toString();
        // The 12 pixels allow for space around the text: in a column 100 wide, a text of 90 gets a
        // tip (102 > 100) and one of 88 does not.
        if (view->fontMetrics().horizontalAdvance(text) + 12 > view->columnWidth(idx.column())) {
            QToolTip::showText(help->globalPos(), plainToolTip(text), view);
            return true;
        }
    }
    // Without this, the tip of the previous cell could stay up while the pointer is over one that
    // needs none. The event counts as handled either way.
    QToolTip::hideText();
    return true;
}

// The seven things a popup offers for an online fellow, in menu order: View ID, Product List,
// Chat, Whisper, Voice Chat, Send Site, Get Default Site.
const std::pair<QString, QString> kFellowItems[7] = {
    {QStringLiteral(" View ID"), QStringLiteral("POP_MEM1")},
    {QStringLiteral(" Product List"), QStringLiteral("POP_MEM2")},
    {QStringLiteral(" Chat"), QStringLiteral("POP_MEM3")},
    {QStringLiteral(" Whisper"), QStringLiteral("POP_MEM4")},
    {QStringLiteral(" Voice Chat"), QStringLiteral("POP_MEM5")},
    {QStringLiteral(" Send Site"), QStringLiteral("POP_MEM6")},
    {QStringLiteral(" Get Default Site"), QStringLiteral("POP_MEM7")}};

// The index is a position in kFellowItems, so the cases and that table must stay in the same
// order. The views get it by subtracting their first fellow command, 101 for members and 142 for
// products.
void fellowAction(int index, const QString& ip, const QString& nickname, const Identity& own)
{
    if (!isDottedIpv4(ip))
        return; // an address from outside goes into no command line unless it is one
    switch (index) {
    case 0:
        launch(QStringLiteral("Tv_Id"), commandline::viewId(ip, own));
        break;
    case 1:
        launch(QStringLiteral("Tv_Product"), commandline::productList(ip, own));
        break;
    case 2:
        launch(QStringLiteral("Tv_Chat"), commandline::chat(ip, own, nickname));
        break;
    case 3:
        launch(QStringLiteral("Tv_MessagerS"), commandline::whisper(ip, nickname, own));
        break;
    case 4:
        tv::peer::startVoiceCall(ip, nickname, own.nickname);
        break;
    case 5:
        launch(QStringLiteral("Tv_Siter"), ip);
        break;
    case 6:
        showInBrowser(commandline::defaultSite(ip, own));
        break;
    default:
        break;
    }
}

} // namespace

// Reads digits with commas before the dot and at most one dot; anything else, such as a sign, a
// space or a currency letter, gives no value. "1,234.50" gives 1234.5, ".5" gives 0.5, and "5."
// gives 5.
std::optional<double> priceValue(const QString& price)
{
    if (price.isEmpty())
        return std::nullopt;
    double whole = 0, fraction = 0, scale = 1;
    bool afterDot = false, anyDigit = false;
    for (QChar c : price) {
        // Commas are skipped wherever they stand in the whole part. After the dot a comma reaches
        // the digit test below and makes the price invalid, as does a second dot.
        if (c == u',' && !afterDot)
            continue;
        if (c == u'.' && !afterDot) {
            afterDot = true;
            continue;
        }
        // isDigit also accepts digits of other scripts, for which subtracting '0' would give a
        // wrong number, hence the ASCII limit.
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
        anyDigit = true;
        if (afterDot) {
            // The weight shrinks tenfold per digit: for "1.25" the 2 adds 0.2 and the 5 adds 0.05.
            scale /= 10;
            fraction += (c.unicode() - '0') * scale;
        } else {
            whole = whole * 10 + (c.unicode() - '0');
        }
    }
    // Catches texts such as "," or "." that pass the loop without holding a number.
    if (!anyDigit)
        return std::nullopt;
    return whole + fraction;
}

// Country is compared by its number, not by the name shown, so the rows follow the order of the
// country table. Any column other than 0 and 1 sorts by city.
bool lessMember(const MemberRecord& a, const MemberRecord& b, int column)
{
    switch (column) {
    case 0:
        return lessText(a.nickname, b.nickname);
    case 1:
        return a.country.toInt() < b.country.toInt();
    default:
        return lessText(a.city, b.city);
    }
}

bool lessProduct(const ProductRecord& a, const ProductRecord& b, int column)
{
    switch (column) {
    case 0:
        return a.status < b.status;
    case 1:
        return lessText(a.productName, b.productName);
    case 2:
        return lessText(a.ownerNickname, b.ownerNickname);
    case 3:
        // Ranks prices as the keyed compare in sortProducts does; that function handles this
        // column itself, so a change to the price order has to be made in both places.
        return comparePrice(a, b) < 0;
    case 4:
        return lessText(a.date, b.date);
    case 5:
        return a.country < b.country;
    default:
        return lessText(a.city, b.city);
    }
}

// Reorders the records in place and keeps equal ones in their earlier order. Pointers to records
// taken before the call no longer point to the same product afterwards.
void sortProducts(std::vector<ProductRecord>& recs, int column, bool descending)
{
    if (column != 3) {
        std::stable_sort(
            recs.begin(), recs.end(), [&](const ProductRecord& a, const ProductRecord& b) {
                // Descending swaps the arguments instead of negating the result. A negated "less"
                // would be true both ways for equal records, which breaks the strict ordering the
                // sort requires and would lose their earlier order.
                return descending ? lessProduct(b, a, column) : lessProduct(a, b, column);
            });
        return;
    }
    // the price values are read once, not at every comparison
    struct Keyed {
        // Empty when the price is not a plain number; the comparison then falls back to the text.
        std::optional<double> value;
        // Points into recs, which must therefore stay untouched until the sort is done.
        ProductRecord* record;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(recs.size());
    for (ProductRecord& r : recs)
        keyed.push_back({priceValue(r.price), &r});
    // Currency decides first, then value, then text. In one currency "950" comes before "1,000"; a
    // price in currency 1 comes before one in currency 3 whatever the amounts.
    auto compare = [](const Keyed& a, const Keyed& b) {
        if (a.record->currency != b.record->currency)
            return compareNumbers(a.record->currency, b.record->currency);
        if (a.value && b.value)
            return compareNumbers(*a.value, *b.value);
        return QString::compare(a.record->price, b.record->price, Qt::CaseInsensitive);
    };
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        return descending ? compare(b, a) < 0 : compare(a, b) < 0;
    });
    std::vector<ProductRecord> sorted;
    sorted.reserve(recs.size());
    // The records are moved only now because compare reads them through these pointers. Each
    // pointer occurs once, so no record is moved twice.
    for (const Keyed& k : keyed)
        sorted.push_back(std::move(*k.record));
    recs = std::move(sorted);
}

// Any status other than 2, 5 and 6 gets "Prod1", so there are four possible results;
// ProductsView::fill prepares an icon for each of them.
QString statusPicture(int status)
{
    switch (status) {
    case 2:
        return QStringLiteral("Prod2");
    case 5:
        return QStringLiteral("Prod3");
    case 6:
        return QStringLiteral("Prod4");
    default:
        return QStringLiteral("Prod1");
    }
}

// The short name goes into the price cell, the long one below into that cell's tool tip.
QString currencyName(int index)
{
    return QString::fromLatin1(func32_Get_MoneyName(index));
}
QString currencyLongName(int index)
{
    return QString::fromLatin1(func32_Get_MoneyNameL(index));
}

// ---------------------------------------------------------------- members

MembersView::MembersView(ViewContext context, QWidget* parent)
    : GridTree(parent), ctx_(std::move(context))
{
    setObjectName(QStringLiteral("907"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    // Without tracking, move events arrive only while a button is held, and the hover highlight
    // would not follow the pointer.
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHeaderLabels(
        {QStringLiteral("OnLine Tovlets"), QStringLiteral("Country"), QStringLiteral("City")});
    header()->setSectionsClickable(true);
    // The first column is the one that takes the spare width, so the last one must not stretch
    // too.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    const int w = fontMetrics().averageCharWidth() * 15;
    header()->resizeSection(1, w);
    header()->resizeSection(2, w);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // The popup runs a nested event loop, so this handler can be entered again while it is
        // open. A click on the same header then ends here instead of opening a second popup.
        if (sortMenuOpen_ && sortColumn_ == column) {
            sortMenuOpen_ = false;
            return;
        }
        // Stored before the popup opens because handleCommand takes the column from here when 118
        // or 119 comes in.
        sortColumn_ = column;
        sortMenuOpen_ = true;
        runMenu(this, ctx_,
                {{118, QStringLiteral(" Ascending"), QStringLiteral("Sort1")},
                 {119, QStringLiteral(" Descending"), QStringLiteral("Sort2")}},
                underHeader(this, column));
        sortMenuOpen_ = false;
    });
}

// Adds one row per record in record order, so row i is record i; redraw, menuCommands and
// handleCommand rely on this. The old items are deleted, so item pointers must not be kept across
// a call.
void MembersView::fill()
{
    // Painting is held back so the grid is not drawn half built.
    setUpdatesEnabled(false);
    clear();
    const int own = ownNumber(ctx_);
    for (const MemberRecord& m : ctx_.session->members().records()) {
        auto* item =
            new QTreeWidgetItem(this, {m.nickname, countryName(m.country.toInt()), m.city});
        const QColor text = m.number == own ? kOwn : (m.highlighted ? kHighlight : kOther);
        for (int c = 0; c < 3; ++c) {
            item->setForeground(c, text);
            item->setBackground(c, Qt::white);
        }
    }
    setUpdatesEnabled(true);
}

// Removes the rows but not the session's records; a later redraw sees the differing counts and
// fills the grid again.
void MembersView::empty()
{
    clear();
}

void MembersView::redraw()
{
    const auto& recs = ctx_.session->members().records();
    // With equal counts the existing items are updated in place, which is cheaper for a highlight
    // change on a mouse move. Otherwise rows and records no longer pair up and the grid is
    // rebuilt.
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
        const QColor text = m.number == own ? kOwn : (m.highlighted ? kHighlight : kOther);
        // The background needs no update, since fill makes it white for every member.
        for (int c = 0; c < 3; ++c)
            item->setForeground(c, text);
    }
}

// A row outside the list, such as the -1 for "no item", is not the own row.
bool MembersView::isOwnRow(int row) const
{
    const auto& recs = ctx_.session->members().records();
    return row >= 0 && size_t(row) < recs.size() && recs[size_t(row)].number == ownNumber(ctx_);
}

// An empty list means that a click opens no popup, which is so for the own row and for empty
// space.
QList<int> MembersView::menuCommands(int row) const
{
    const auto& recs = ctx_.session->members().records();
    if (row < 0 || size_t(row) >= recs.size() || isOwnRow(row))
        return {};
    return {101, 102, 103, 104, 105, 106, 107};
}

// Marks one row and clears the mark on the others; -1 matches no index and so clears them all.
void MembersView::setHighlight(int row)
{
    auto& recs = ctx_.session->members().mutableRecords();
    bool changed = false;
    for (size_t i = 0; i < recs.size(); ++i) {
        const bool h = int(i) == row;
        changed |= recs[i].highlighted != h;
        recs[i].highlighted = h;
    }
    // This runs on every mouse move, so the grid is touched only when a mark has really changed.
    if (changed)
        redraw();
    // The hand appears over exactly those rows where menuCommands offers something.
    viewport()->setCursor(row >= 0 && !isOwnRow(row) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void MembersView::mouseMoveEvent(QMouseEvent* e)
{
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    setHighlight(item ? indexOfTopLevelItem(item) : -1);
    QTreeWidget::mouseMoveEvent(e);
}

void MembersView::leaveEvent(QEvent* e)
{
    setHighlight(-1);
    QTreeWidget::leaveEvent(e);
}

void MembersView::mousePressEvent(QMouseEvent* e)
{
    // The base class is not called, so the tree's own press handling does not run and any mouse
    // button opens the popup.
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    const int row = item ? indexOfTopLevelItem(item) : -1;
    const QList<int> ids = menuCommands(row);
    if (ids.isEmpty())
        return;
    QHash<int, std::pair<QString, QString>> texts;
    for (int i = 0; i < 7; ++i)
        texts.insert(101 + i, kFellowItems[i]);
    // Must be set before runMenu, because handleCommand uses it to find the member the chosen
    // command is for.
    menuRow_ = row;
    runMenu(this, ctx_, menuItems(ids, texts), e->globalPosition().toPoint());
}

// Returns true when the id belongs to this view, even if there was nothing left to do, and false
// for ids it does not know.
bool MembersView::handleCommand(int id)
{
    if (id == 118 || id == 119) {
        // With no column chosen yet, the sort goes by nickname.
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
    // Command 103 gives index 2, which is Chat.
    fellowAction(id - 101, m.ip, m.nickname, ctx_.session->identity());
    return true;
}

// Sorts the session's own list rather than a copy, because rows and records must keep the same
// order. Since the sort is stable, sorting by city and then by country leaves the cities in order
// within each country.
void MembersView::sortBy(int column, bool descending)
{
    auto& recs = ctx_.session->members().mutableRecords();
    std::stable_sort(recs.begin(), recs.end(), [&](const MemberRecord& a, const MemberRecord& b) {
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

// ---------------------------------------------------------------- products

ProductsView::ProductsView(ViewContext context, QWidget* parent)
    : GridTree(parent), ctx_(std::move(context))
{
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
    const int avg = fontMetrics().averageCharWidth();
    // Four pixels wider than the status icon.
    header()->resizeSection(0, 70);
    header()->resizeSection(2, avg * 10);
    header()->resizeSection(3, avg * 13);
    header()->resizeSection(4, avg * 9);
    for (int c : {5, 6})
        header()->resizeSection(c, avg * 10);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Guards against re-entry from the popup's event loop, as in the members view.
        if (sortMenuOpen_ && sortColumn_ == column) {
            sortMenuOpen_ = false;
            return;
        }
        sortColumn_ = column;
        sortMenuOpen_ = true;
        MenuItems items{{153, QStringLiteral(" Ascending"), QStringLiteral("Sort1")},
                        {154, QStringLiteral(" Descending"), QStringLiteral("Sort2")}};
        // Only the two location columns offer the filter commands.
        if (column == 5 || column == 6) {
            items.append({155, QStringLiteral(" Show all"), QStringLiteral("Sort3")});
            items.append({156, QStringLiteral(" Filter"), QStringLiteral("Sort4")});
        }
        runMenu(this, ctx_, items, underHeader(this, column));
        sortMenuOpen_ = false;
    });
}

// Translates a grid row into a record by counting the visible ones: if the second of three records
// is hidden, row 1 is the third record. A negative row or one past the end gives null. The pointer
// holds only until the list is changed or sorted.
const ProductRecord* ProductsView::recordAt(int row) const
{
    int shown = 0;
    for (const ProductRecord& r : ctx_.session->products().records()) {
        if (!r.visible)
            continue;
        if (shown++ == row)
            return &r;
    }
    return nullptr;
}

ProductRecord* ProductsView::mutableRecordAt(int row)
{
    return const_cast<ProductRecord*>(recordAt(row));
}

void ProductsView::fill()
{
    setUpdatesEnabled(false);
    clear();
    const int own = ownNumber(ctx_);
    // built once per fill: an icon per status picture, a brush per colour
    QHash<QString, QIcon> icons;
    // Status 1 stands for all statuses without a picture of their own, so the lookup below finds
    // an icon for any status.
    for (int st : {1, 2, 5, 6})
        icons.insert(statusPicture(st), QIcon(ctx_.skin->picture(statusPicture(st))));
    const QBrush ownBrush(kOwn), highBrush(kHighlight), otherBrush(kOther), offBrush(kOffline);
    const QBrush onlineBack(kOnlineBack), white(Qt::white);
    QList<QTreeWidgetItem*> items;
    const auto& recs = ctx_.session->products().records();
    items.reserve(qsizetype(recs.size()));
    for (const ProductRecord& r : recs) {
        // Must skip the same records as recordAt, or rows and records would no longer match.
        if (!r.visible)
            continue;
        auto* item = new QTreeWidgetItem(
            QStringList{QString(), r.productName, r.ownerNickname,
                        QStringLiteral("%1 [%2]").arg(r.price, currencyName(r.currency)), r.date,
                        countryName(r.country), r.city});
        item->setIcon(0, icons.value(statusPicture(r.status)));
        // The own product keeps its colour even under the pointer. The background depends only on
        // whether the owner is online.
        const QBrush& text = r.ownerNumber == own ? ownBrush
                             : r.highlighted      ? highBrush
                             : r.online()         ? otherBrush
                                                  : offBrush;
        const QBrush& back = r.online() ? onlineBack : white;
        for (int c = 0; c < 7; ++c) {
            item->setForeground(c, text);
            item->setBackground(c, back);
        }
        items.append(item);
    }
    // The items are created without a parent and handed over in one call, so the tree is not
    // updated for each row. The tree owns them from here on.
    addTopLevelItems(items);
    setUpdatesEnabled(true);
}

void ProductsView::empty()
{
    clear();
}

void ProductsView::redraw()
{
    fill();
}

bool ProductsView::isOwnRow(int row) const
{
    const ProductRecord* r = recordAt(row);
    return r && r->ownerNumber == ownNumber(ctx_);
}

// An online owner gets 141 to 148, which contact the owner's address directly. An offline one gets
// 149 to 152, which work from the owner's number. The "View Product" command, 141 or 149, is there
// only if the product has a page.
QList<int> ProductsView::menuCommands(int row) const
{
    const ProductRecord* r = recordAt(row);
    if (!r || r->ownerNumber == ownNumber(ctx_))
        return {};
    QList<int> ids;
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
    for (ProductRecord& r : recs) {
        // Compares addresses because hidden records make the row differ from the index in recs. A
        // null target matches none and clears every mark.
        const bool h = &r == target;
        changed |= r.highlighted != h;
        r.highlighted = h;
    }
    if (changed)
        redraw();
    viewport()->setCursor(target && !isOwnRow(row) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ProductsView::mouseMoveEvent(QMouseEvent* e)
{
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    // The item is turned into a row number first, since setHighlight may rebuild the grid and
    // delete the item.
    setHighlight(item ? indexOfTopLevelItem(item) : -1);
    QTreeWidget::mouseMoveEvent(e);
}

void ProductsView::leaveEvent(QEvent* e)
{
    setHighlight(-1);
    QTreeWidget::leaveEvent(e);
}

void ProductsView::mousePressEvent(QMouseEvent* e)
{
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    const int row = item ? indexOfTopLevelItem(item) : -1;
    const QList<int> ids = menuCommands(row);
    if (ids.isEmpty())
        return;
    QHash<int, std::pair<QString, QString>> texts{
        {141, {QStringLiteral(" View Product"), QStringLiteral("EDITOR_Hi2")}},
        {149, {QStringLiteral(" View Product"), QStringLiteral("EDITOR_Hi2")}},
        {150, kFellowItems[0]},
        {151, kFellowItems[1]},
        {152, {QStringLiteral(" Send Message"), QStringLiteral("POP_MEM8")}}};
    // Adds 142 to 148 in the order of kFellowItems, which the subtraction in handleCommand relies
    // on.
    for (int i = 0; i < 7; ++i)
        texts.insert(142 + i, kFellowItems[i]);
    menuRow_ = row;
    runMenu(this, ctx_, menuItems(ids, texts), e->globalPosition().toPoint());
}

bool ProductsView::handleCommand(int id)
{
    if (id == 153 || id == 154) {
        // Without a chosen column the sort goes by product name.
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
    // The row is looked up again among the records visible now; if it no longer exists, the
    // command is dropped but still counts as handled.
    const ProductRecord* found = recordAt(menuRow_);
    if (!found)
        return true;
    const ProductRecord r = *found;
    const Identity& own = ctx_.session->identity();
    const ServiceSettings& site = ctx_.session->settings();
    switch (id) {
    case 141:
        // This command does not pass through fellowAction, so the address is checked here.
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
        // Command 144 gives index 2, which is Chat.
        fellowAction(id - 142, r.ownerIp, r.ownerNickname, own);
        break;
    case 149:
        showInBrowser(siteProductPage(site, r.ownerNumber, r.page));
        break;
    case 150:
        // Offline owners are named by number between carets: owner 57 gives "^57^".
        launch(QStringLiteral("Tv_Id"), QStringLiteral("^%1^").arg(r.ownerNumber));
        break;
    case 151:
        showInBrowser(siteProductList(site, r.ownerNumber));
        break;
    case 152:
        // Owner 57 with nickname Ann gives "S57^Ann". The number is filled in first, so a percent
        // sign in the nickname is not taken for a placeholder.
        launch(QStringLiteral("Tv_Answering"),
               QStringLiteral("S%1^%2").arg(r.ownerNumber).arg(r.ownerNickname));
        break;
    default:
        break;
    }
    return true;
}

// Hidden records are sorted too, so they appear in the right place when a filter later shows them.
void ProductsView::sortBy(int column, bool descending)
{
    sortProducts(ctx_.session->products().mutableRecords(), column, descending);
    fill();
}

bool ProductsView::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QModelIndex idx = indexAt(help->pos());
        const ProductRecord* r = idx.isValid() ? recordAt(idx.row()) : nullptr;
        // The price tip appears even if the cell fits, because it holds the currency's long name,
        // which the cell does not show.
        if (r && idx.column() == 3) {
            QToolTip::showText(help->globalPos(),
                               plainToolTip(QStringLiteral("%1 [%2]").arg(
                                   r->price, currencyLongName(r->currency))),
                               this);
            return true;
        }
        // Column 0 has only a picture and no text, so it gets no tip.
        if (r && idx.column() > 0)
            return showWideCellTip(this, help);
        QToolTip::hideText();
        return true;
    }
    return QTreeWidget::viewportEvent(e);
}

void ProductsView::openLocationFilter()
{
    // At most one filter window is open at a time; asking again brings it to the front.
    if (filter_) {
        filter_->raise();
        return;
    }
    auto* w = new LocationFilterWindow(ctx_, this, window());
    // Closing deletes the window, so the next opening builds its tree anew from the current
    // records. The test above relies on filter_ reading as null by then.
    w->setAttribute(Qt::WA_DeleteOnClose);
    filter_ = w;
    w->show();
}

// ---------------------------------------------------------------- location filter

LocationFilterWindow::LocationFilterWindow(ViewContext context, ProductsView* view, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), ctx_(std::move(context)), view_(view)
{
    setObjectName(QStringLiteral("MyMemfileSortClass"));
    setWindowTitle(QStringLiteral("  Location Filter"));
    setMinimumSize(224, 300);
    resize(224, 300);
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);

    // An empty city marks the row of the country itself.
    struct Pair {
        QString country, city;
        bool ticked;
    };
    std::vector<Pair> pairs;
    // Collects each country and each city within it once. Records for France/Paris, France/Lyon
    // and Italy/Rome give five pairs: two countries and three cities. The first record found for a
    // pair decides its tick.
    for (const ProductRecord& r : ctx_.session->products().records()) {
        const QString country = countryName(r.country);
        const bool countryListed = std::any_of(pairs.begin(), pairs.end(), [&](const Pair& p) {
            return p.country == country && p.city.isEmpty();
        });
        if (!countryListed)
            pairs.push_back({country, QString(), r.visible});
        const bool cityListed = std::any_of(pairs.begin(), pairs.end(), [&](const Pair& p) {
            // A record without a city matches the country's own pair, so it adds no blank row.
            return p.country == country && p.city == r.city;
        });
        if (!cityListed)
            pairs.push_back({country, r.city, r.visible});
    }
    // A country's bare name is the beginning of its cities' keys and so sorts before them. The
    // loop below needs this, as it hangs each city under the latest country row.
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        return (a.country + a.city).toLatin1() < (b.country + b.city).toLatin1();
    });
    QTreeWidgetItem* root = nullptr;
    for (const Pair& p : pairs) {
        QTreeWidgetItem* item = nullptr;
        if (p.city.isEmpty() || !root) {
            item = new QTreeWidgetItem(tree_, {p.city.isEmpty() ? p.country : p.city});
            root = p.city.isEmpty() ? item : root;
        } else {
            item = new QTreeWidgetItem(root, {p.city});
        }
        // The names are stored with the item so that itemChanged can tell a city from a country
        // without looking at its place in the tree.
        item->setData(0, Qt::UserRole, p.country);
        item->setData(0, Qt::UserRole + 1, p.city);
        item->setCheckState(0, p.ticked ? Qt::Checked : Qt::Unchecked);
    }
    tree_->expandAll();
    // Connected after the ticks are set; otherwise each one would run itemChanged and refill the
    // products grid during construction.
    connect(tree_, &QTreeWidget::itemChanged, this, &LocationFilterWindow::itemChanged);

    auto* select = new QPushButton(QStringLiteral("Select All"), this);
    auto* deselect = new QPushButton(QStringLiteral("Deselect All"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* b : {select, deselect, close})
        b->setFixedSize(65, 20);
    connect(select, &QPushButton::clicked, this, [this] { setAll(true); });
    connect(deselect, &QPushButton::clicked, this, [this] { setAll(false); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(tree_);
    auto* row = new QHBoxLayout;
    row->addWidget(select);
    row->addWidget(deselect);
    row->addWidget(close);
    layout->addLayout(row);
}

void LocationFilterWindow::setAll(bool on)
{
    // Each setCheckState emits itemChanged; the flag makes that slot return at once, so the
    // records are changed in one pass and the grid is filled once.
    updating_ = true;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        (*it)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    updating_ = false;
    for (ProductRecord& r : ctx_.session->products().mutableRecords())
        r.visible = on;
    view_->fill();
}

// Carries a user's tick over to the records' visible flags. A city row affects its own records, a
// country row all records of that country and the ticks of its cities.
void LocationFilterWindow::itemChanged(QTreeWidgetItem* item)
{
    if (updating_)
        return;
    const bool on = item->checkState(0) == Qt::Checked;
    const QString country = item->data(0, Qt::UserRole).toString();
    const QString city = item->data(0, Qt::UserRole + 1).toString();
    auto& recs = ctx_.session->products().mutableRecords();
    if (!city.isEmpty()) {
        for (ProductRecord& r : recs) {
            // Both names must match, since the same city name can occur in two countries.
            if (countryName(r.country) == country && r.city == city)
                r.visible = on;
        }
    } else {
        // The session's country flags are indexed by number, so the name is looked up first; a
        // result outside the list leaves them unchanged.
        const int index = func32_Get_CountrNameNumByName(country.toLatin1().constData());
        auto& flags = ctx_.session->countryFilter();
        if (index >= 0 && size_t(index) < flags.size())
            flags[size_t(index)] = on;
        // The children's ticks follow without each one triggering this slot; the loop below covers
        // their records.
        updating_ = true;
        for (int i = 0; i < item->childCount(); ++i)
            item->child(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        updating_ = false;
        for (ProductRecord& r : recs) {
            if (countryName(r.country) == country)
                r.visible = on;
        }
    }
    // Shown rows are worked out again from the visible flags, so hidden products disappear and the
    // row numbers shift.
    view_->fill();
}

} // namespace tv::client
