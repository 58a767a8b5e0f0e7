/*
 * Shows the store's products as sortable, coloured rows and turns clicks, double clicks, keys and
 * the context menu into signals that carry store indexes. A row holds only its index, and sorting
 * and painting read the record from the store, so fill() has to run again whenever records are
 * added, removed or reordered. The view changes no record itself: a click on a check box is undone
 * and passed on as a request, and updateRecord() paints the outcome. Two members guard this path:
 * filling_ marks changes made by the code, and generation_ voids requests queued before a refill.
 */
#include "ProductListView.h"
#include "tv/CodePage.h"

#include "ProductStore.h"

#include <Tv_Category.h>
#include <Tv_Countries.h>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

namespace tv::editor
{

namespace
{

constexpr int kStateWidth = 66;
// Relative widths of the columns, 370 in all. The state column has no share because its width is
// fixed by its picture and check box.
constexpr int kShares[ColumnCount] = {0, 70, 120, 30, 50, 50, 50};

QString categoryText(int id)
{
    return tv::fromWire(func32_Get_FullName(func32_Get_IDToOrd(id)));
}

QString priceCell(const ProductRecord& r)
{
    return r.price + u' ' + tv::fromWire(func32_Get_MoneyName(int(r.currency)));
}

QString cellText(const ProductRecord& r, int column, const ProductStore& store)
{
    switch (column) {
    case NameCol:
        return r.name;
    case CategoryCol:
        return categoryText(r.category);
    case PriceCol:
        return priceCell(r);
    case LocationCol:
        return store.locations().text({r.countryKey, r.cityId});
    case PageCol:
        return r.page;
    case WebCol:
        return r.webSite;
    default:
        return {};
    }
}

// Compares through the store instead of its own texts, so prices can sort as numbers. The other
// item is cast without a check, which holds as long as fill() is the one place that adds rows and
// adds nothing but this type. A row outside a tree has no sort column and compares by name.
class Row : public QTreeWidgetItem
{
public:
    Row(const ProductStore& store, int record) : store_(store), record_(record) {}
    int record() const { return record_; }
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : NameCol;
        const auto& o = static_cast<const Row&>(other);
        const auto& list = store_.list();
        return compareProducts(list.at(record_), list.at(o.record_), column, store_) < 0;
    }

private:
    const ProductStore& store_;
    int record_;
};

} // namespace

// Commas count as separators only before the dot, and a second dot is an invalid character.
// "1,250.50" gives whole 1250 and fraction 5 * 0.1 + 0 * 0.01, so 1250.5; "1.2.3" gives -1 and
// sorts below every valid price. An empty text gives 0.
double priceValue(const QString& price)
{
    double whole = 0, fraction = 0, scale = 0.1;
    bool afterDot = false;
    for (const QChar c : price) {
        if (c == u',' && !afterDot)
            continue;
        if (c == u'.' && !afterDot) {
            afterDot = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return -1;
        if (afterDot) {
            fraction += (c.unicode() - '0') * scale;
            scale /= 10;
        } else {
            whole = whole * 10 + (c.unicode() - '0');
        }
    }
    return whole + fraction;
}

// Amounts are compared only within one currency; prices in different currencies are ordered by
// currency name, which keeps each currency together. The state column orders by the whole flags
// number, and the remaining columns by the text the cell shows, ignoring case.
int compareProducts(const ProductRecord& a, const ProductRecord& b, int column,
                    const ProductStore& store)
{
    switch (column) {
    case StateCol:
        return a.flags < b.flags ? -1 : a.flags > b.flags ? 1 : 0;
    case PriceCol:
        if (a.currency == b.currency) {
            const double x = priceValue(a.price), y = priceValue(b.price);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        return QString::compare(tv::fromWire(func32_Get_MoneyName(int(a.currency))),
                                tv::fromWire(func32_Get_MoneyName(int(b.currency))),
                                Qt::CaseInsensitive);
    default:
        return QString::compare(cellText(a, column, store), cellText(b, column, store),
                                Qt::CaseInsensitive);
    }
}

ProductListView::ProductListView(ProductStore& store, const QPixmap (&statusPictures)[4],
                                 QWidget* parent)
    : QTreeWidget(parent), store_(store)
{
    for (int i = 0; i < 4; ++i)
        pictures_[i] = statusPictures[i];
    setObjectName(QStringLiteral("productList"));
    setColumnCount(ColumnCount);
    setHeaderLabels({"State", "Name", "Category", "Price", "Location", "Page", "Web Site"});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setIconSize(QSize(66, 16));
    // White background and black text; the selection stays readable when the window is
    // not active too.
    QPalette pal = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Base, Qt::white);
        pal.setColor(group, QPalette::Text, Qt::black);
        pal.setColor(group, QPalette::Highlight, QColor(0, 0, 128));
        pal.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(pal);
    header()->setStretchLastSection(false);
    // Another header sorts ascending first; the same header again reverses.
    for (int c = 0; c < ColumnCount; ++c)
        headerItem()->setData(c, Qt::InitialSortOrderRole, int(Qt::AscendingOrder));
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    setSortingEnabled(true);
    sortByColumn(NameCol, Qt::AscendingOrder);

    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Painting a row sets its check state and texts, which also emits itemChanged. Without
        // filling_ each repaint would look like a click, and the setCheckState below would call
        // this handler again.
        if (filling_ || column != StateCol)
            return;
        const int record = recordOf(item);
        if (record < 0)
            return;
        // The box shows the record, not the click. The click is still being delivered by
        // the view (its delegate is below us on the stack), so the toggle, which may ask
        // questions and repaints the row, runs once the event has returned.
        const bool advertised = store_.list().at(record).advertised();
        filling_ = true;
        item->setCheckState(StateCol, advertised ? Qt::Checked : Qt::Unchecked);
        filling_ = false;
        const quint64 generation = generation_;
        QMetaObject::invokeMethod(
            this,
            [this, record, generation] {
                // A refill meanwhile renumbered the rows: that click is void.
                if (generation == generation_ && record < store_.list().count())
                    emit toggleRequested(record);
            },
            Qt::QueuedConnection);
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        if (selectedItems().size() == 1)
            emit activatedRecord(recordOf(item));
    });
}

// Callers set filling_ around this, since it changes the check state. The record's status indexes
// the four pictures, so it has to lie in 0 to 3.
void ProductListView::paintRow(QTreeWidgetItem* item, const ProductRecord& r)
{
    item->setIcon(StateCol, pictures_[r.status()]);
    item->setCheckState(StateCol, r.advertised() ? Qt::Checked : Qt::Unchecked);
    for (int c = NameCol; c < ColumnCount; ++c) {
        const QString text = cellText(r, c, store_);
        item->setText(c, text);
        item->setToolTip(c, text);
    }
    // Left empty for a product that is not advertised, which takes away colours from an earlier
    // state. Advertised rows are red while any of the publish bits is set and green otherwise.
    QBrush fg, bg;
    if (r.advertised()) {
        if (r.flags & flag::PublishBits) {
            fg = QColor(128, 0, 0);
            bg = QColor(255, 225, 225);
        } else {
            fg = QColor(0, 94, 47);
            bg = QColor(223, 255, 223);
        }
    }
    for (int c = 0; c < ColumnCount; ++c) {
        item->setForeground(c, fg);
        item->setBackground(c, bg);
    }
}

void ProductListView::updateRecord(int record)
{
    if (record < 0 || record >= store_.list().count())
        return;
    QTreeWidgetItem* item = itemOf(record);
    if (!item)
        return;
    filling_ = true;
    paintRow(item, store_.list().at(record));
    filling_ = false;
}

void ProductListView::fill(int select)
{
    // Done before the rows go, so a toggle still waiting in the event loop finds another number
    // and does nothing.
    ++generation_;
    filling_ = true;
    // Read before sorting is switched off, to be put back at the end. With sorting on, rows would
    // be moved while they are still being added.
    const int column = sortColumn();
    const Qt::SortOrder order = header()->sortIndicatorOrder();
    setSortingEnabled(false);
    clear();
    QTreeWidgetItem* chosen = nullptr;
    for (int i = 0; i < store_.list().count(); ++i) {
        auto* item = new Row(store_, i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        paintRow(item, store_.list().at(i));
        addTopLevelItem(item);
        if (i == select)
            chosen = item;
    }
    setSortingEnabled(true);
    sortByColumn(column < 0 ? NameCol : column, order);
    filling_ = false;
    if (chosen) {
        setCurrentItem(chosen);
        scrollToItem(chosen);
    }
}

void ProductListView::sortBy(int column, Qt::SortOrder order)
{
    sortByColumn(column, order);
}

int ProductListView::recordOf(QTreeWidgetItem* item) const
{
    return item ? static_cast<Row*>(item)->record() : -1;
}

// The current row can be unselected, for example after Ctrl+click has taken it out of the
// selection; that counts as none.
int ProductListView::currentRecord() const
{
    QTreeWidgetItem* item = currentItem();
    return item && item->isSelected() ? recordOf(item) : -1;
}

QList<int> ProductListView::selectedRecords() const
{
    QList<int> out;
    for (QTreeWidgetItem* item : selectedItems())
        out << recordOf(item);
    return out;
}

// Searches by stored index, because after sorting a row's position says nothing about its record.
QTreeWidgetItem* ProductListView::itemOf(int record) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (recordOf(topLevelItem(i)) == record)
            return topLevelItem(i);
    return nullptr;
}

void ProductListView::spreadColumns()
{
    const int check = style()->pixelMetric(QStyle::PM_IndicatorWidth) + 8;
    const int state = kStateWidth + check;
    const int rest = viewport()->width() - state;
    int shares = 0;
    for (int c = NameCol; c < ColumnCount; ++c)
        shares += kShares[c];
    setColumnWidth(StateCol, state);
    if (rest < shares)
        return; // too narrow for the proportions: left as they are
    // Integer division rounds down, and the last column takes what is left over. With rest = 500
    // the columns get 94, 162, 40, 67 and 67, together 430, and the web site column gets 70
    // instead of 67, so no gap remains.
    int used = 0;
    for (int c = NameCol; c < WebCol; ++c) {
        const int w = rest * kShares[c] / shares;
        setColumnWidth(c, w);
        used += w;
    }
    setColumnWidth(WebCol, rest - used);
}

void ProductListView::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    // Runs on every resize, so column widths dragged by the user last only until the next one,
    // unless the view is too narrow to be spread.
    spreadColumns();
}

void ProductListView::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeWidgetItem* item = itemAt(viewport()->mapFromGlobal(event->globalPos()));
    // A right click on an unselected row selects that row alone, while one inside a selection of
    // several rows keeps it, so the menu can act on all of them.
    if (item && !item->isSelected())
        setCurrentItem(item);
    emit contextMenuAt(event->globalPos(), item != nullptr);
}

void ProductListView::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        selectedItems().size() == 1) {
        emit activatedRecord(currentRecord());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

} // namespace tv::editor
