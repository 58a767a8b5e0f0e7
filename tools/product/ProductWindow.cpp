/*
 * Shows a fellow's product list as a sortable table, or a message in its place, on two pages of
 * one stack. refresh() starts the fetch, and its result comes back through onOutcome(), which
 * fills the table or shows the message, then updates the buttons and emits shown(). Each row
 * carries the index of its product in products_, so rows and products_ must be replaced together.
 * Opening a page goes from the current row through that index to an address, which is handed to a
 * replaceable opener function. Without a command line there is no fetch object, and the window
 * stays on its message.
 */
#include "ProductWindow.h"

#include "tv/FlatButton.h"
#include "tv/PlainToolTip.h"
#include "tv/ShowInBrowser.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace tv::product
{

namespace
{

// The order must match the header labels set in the constructor; ColCount has to stay last, as it
// gives the number of columns.
enum Column {
    ColStatus,
    ColProduct,
    ColCategory,
    ColPrice,
    ColLocation,
    ColUpdated,
    ColPage,
    ColCount
};
constexpr int kSortRole = Qt::UserRole + 1;
// Stored in the status column only, whichever column was clicked or sorted.
constexpr int kIndexRole = Qt::UserRole + 2;

// Sorts by a key of its own where the shown text would sort wrongly (status, price, date).
class ProductItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant a = data(c, kSortRole), b = other.data(c, kSortRole);
        // Status, price and date cells carry a sort key; the other columns have none and fall
        // through to a comparison of their texts that ignores case.
        if (a.isValid() && b.isValid())
            return QVariant::compare(a, b) == QPartialOrdering::Less;
        return text(c).compare(other.text(c), Qt::CaseInsensitive) < 0;
    }
};

// "dd/mm/yy" as a number that sorts by date.
int dateKey(const QString& updated)
{
    const QStringList p = updated.split(u'/');
    if (p.size() != 3)
        return 0;
    // "05/03/04" gives 40305 and "31/12/03" gives 31231, so the later date is larger although its
    // text would sort first. A text without exactly two slashes gives 0 and sorts before real
    // dates.
    return p[2].toInt() * 10000 + p[1].toInt() * 100 + p[0].toInt();
}

} // namespace

ProductWindow::ProductWindow(const Skin& skin, std::optional<CommandLine> own, quint16 port,
                             QWidget* parent)
    : QWidget(parent), skin_(skin), own_(std::move(own)), port_(port)
{
    setObjectName(windowClass);
    const QColor background = skin_.colour(SkinBackground);
    const QColor text = skin_.colour(SkinText);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background);
    pal.setColor(QPalette::WindowText, text);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);

    title_ = new QLabel(this);
    QFont big = title_->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title_->setFont(big);
    subtitle_ = new QLabel(this);
    column->addWidget(title_);
    column->addWidget(subtitle_);

    stack_ = new QStackedWidget(this);
    list_ = new QTreeWidget(stack_);
    list_->setColumnCount(ColCount);
    list_->setHeaderLabels({tr("Status"), tr("Product"), tr("Category"), tr("Price"),
                            tr("Location"), tr("Updated"), tr("Page")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAlternatingRowColors(true);
    // Same size as the label drawn in statusPicture(), so that it isn't scaled down.
    list_->setIconSize(QSize(66, 16));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAllColumnsShowFocus(true);
    list_->header()->setStretchLastSection(false);
    // This column takes whatever width the others leave, which is why fill() can make room for
    // long names by widening the window.
    list_->header()->setSectionResizeMode(ColProduct, QHeaderView::Stretch);
    list_->setColumnWidth(ColStatus, 76);
    list_->setColumnWidth(ColCategory, 200);
    list_->setColumnWidth(ColPrice, 84);
    list_->setColumnWidth(ColLocation, 130);
    list_->setColumnWidth(ColUpdated, 66);
    list_->setColumnWidth(ColPage, 50);
    message_ = new QLabel(stack_);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setMargin(24);
    // A label doesn't paint its own background by default; without this the list colour set below
    // would not show.
    message_->setAutoFillBackground(true);
    QPalette mpal = message_->palette();
    mpal.setColor(QPalette::Window, skin_.colour(SkinListBackground));
    message_->setPalette(mpal);
    stack_->addWidget(list_);
    stack_->addWidget(message_);
    column->addWidget(stack_, 1);

    auto* row = new QHBoxLayout;
    status_ = new QLabel(this);
    row->addWidget(status_, 1);
    // Buttons line up in the order of the calls. The status label before them has the stretch,
    // which pushes them to the right edge.
    auto button = [&](const QString& caption, const QString& tip) {
        auto* b = new FlatButton(caption, this);
        b->setBackground(background);
        b->setToolTip(tip);
        b->setMinimumWidth(84);
        row->addWidget(b);
        return b;
    };
    view_ = button(tr("View Page"), tr("Show the selected product's page in the browser"));
    reload_ = button(tr("Reload"), tr("Ask for the product list again"));
    close_ = button(tr("Close"), tr("Close this window"));
    column->addLayout(row);

    opener_ = [](const QString& address) { showInBrowser(address); };
    connect(view_, &QAbstractButton::clicked, this, &ProductWindow::viewSelectedPage);
    connect(reload_, &QAbstractButton::clicked, this, &ProductWindow::refresh);
    connect(close_, &QAbstractButton::clicked, this, &QWidget::close);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &ProductWindow::updateButtons);
    // Activating a row opens its page from any column, while a plain click does so only in the
    // page column. Both rely on the row having become the current one.
    connect(list_, &QTreeWidget::itemActivated, this, [this] { viewSelectedPage(); });
    connect(list_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem*, int column) {
        if (column == ColPage)
            viewSelectedPage();
    });

    if (own_) {
        title_->setText(tr("Product List"));
        subtitle_->setText(tr("Tovlet at %1").arg(own_->ip));
        setWindowTitle(tr(" Product List - %1").arg(own_->ip));
        // fetch_ exists only when own_ has a value, so code that has checked fetch_, or runs on
        // its result, may dereference own_. Nothing is asked yet: the first request waits for
        // refresh().
        fetch_ = new ProductFetch(*own_, port_, this);
        connect(fetch_, &ProductFetch::finished, this, &ProductWindow::onOutcome);
        status_->setText(tr("Ready to ask %1 for the product list").arg(own_->ip));
    } else {
        title_->setText(tr("Product List"));
        setWindowTitle(tr(" Product List"));
        showMessage(tr("No Tovlet to ask: Tv_Product is started from the main window's member "
                       "list with the fellow's address, your nickname and your number."));
        status_->setText(tr("Nothing to show"));
        // Stays off for good: onOutcome() is what enables it again, and without a fetch object
        // that is not connected.
        reload_->setEnabled(false);
    }
    // Comes after both branches because the state of the View button depends on which page of the
    // stack is showing.
    updateButtons();
    resize(860, 420);
}

void ProductWindow::setPageOpener(std::function<void(const QString&)> opener)
{
    opener_ = std::move(opener);
}

void ProductWindow::setLimits(ExchangeLimits limits)
{
    // Replaces the whole set, including the local address, so setLocalAddress() has to be called
    // after this to take effect.
    if (fetch_)
        fetch_->setLimits(limits);
}

void ProductWindow::setLocalAddress(const QHostAddress& address)
{
    if (!fetch_)
        return;
    // Reads the current limits first, so that only the address changes and the other values are
    // kept.
    ExchangeLimits l = fetch_->limits();
    l.localAddress = address;
    fetch_->setLimits(l);
}

bool ProductWindow::showingMessage() const
{
    return stack_->currentWidget() == message_;
}

QString ProductWindow::messageText() const
{
    return message_->text();
}

QString ProductWindow::statusText() const
{
    return status_->text();
}

void ProductWindow::refresh()
{
    if (!fetch_)
        return;
    status_->setText(tr("Asking %1 for the product list ...").arg(own_->ip));
    // Keeps a second request from being started with the button while one is running; onOutcome()
    // enables it again on success and failure alike.
    reload_->setEnabled(false);
    fetch_->start();
}

void ProductWindow::showMessage(const QString& text)
{
    // Rows refer to products_ by index, so both are emptied together. The View button isn't
    // touched here; callers run updateButtons() afterwards.
    list_->clear();
    products_.clear();
    message_->setText(text);
    stack_->setCurrentWidget(message_);
}

void ProductWindow::onOutcome(const FetchOutcome& outcome)
{
    reload_->setEnabled(true);
    if (outcome.outcome != Outcome::Ok) {
        showMessage(outcome.message);
        status_->setText(tr("No product list"));
    } else {
        fill(outcome);
    }
    // Must follow the switch between list and message, since a showing message disables the View
    // button.
    updateButtons();
    emit shown();
}

QPixmap ProductWindow::statusPicture(int status) const
{
    // Skin pictures count from 1: status 0 is "Prod1" and status 3 is "Prod4".
    const QString name = QStringLiteral("Prod%1").arg(status + 1);
    if (skin_.has(name))
        return skin_.picture(name);
    // Without the skin: a small label of the same size.
    static const QColor colours[] = {QColor(40, 90, 170), QColor(30, 130, 60), QColor(120, 60, 150),
                                     QColor(200, 110, 20)};
    QPixmap pm(66, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The mask keeps the index within the four colours, whatever number is passed.
    p.setBrush(colours[status & 3]);
    p.drawRoundedRect(QRectF(0.5, 0.5, 65, 15), 7, 7);
    QFont f = font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // Written with its namespace because the member statusText(), which returns the text of the
    // status line, hides the free function.
    p.drawText(pm.rect(), Qt::AlignCenter, tv::product::statusText(status));
    return pm;
}

void ProductWindow::fill(const FetchOutcome& outcome)
{
    const ProductList& list = outcome.list;
    const QString owner = list.nickname.isEmpty() ? own_->ip : list.nickname;
    title_->setText(tr("%1's Product List").arg(owner));
    setWindowTitle(tr(" Product List - %1").arg(owner));
    products_ = list.products;
    // With sorting on, rows could move while their cells are still being set, and each change in
    // the sorted column could sort again. It is turned back on once all rows are complete.
    list_->setSortingEnabled(false);
    list_->clear();
    // An empty list is a valid answer, but it is shown on the message page; the subtitle and
    // status line are set here because the code below is skipped.
    if (products_.empty()) {
        showMessage(tr("%1 has no products in the list.").arg(owner));
        subtitle_->setText(tr("Tovlet at %1").arg(own_->ip));
        status_->setText(tr("No products"));
        return;
    }
    const QColor grey(127, 127, 127);
    for (size_t i = 0; i < products_.size(); ++i) {
        const Product& p = products_[i];
        auto* item = new ProductItem(list_);
        // The position in products_, not the row number, so it still finds the right product after
        // the user sorts the table.
        item->setData(ColStatus, kIndexRole, int(i));
        QIcon icon(statusPicture(p.status()));
        icon.addPixmap(statusPicture(p.status()), QIcon::Selected); // no tint on the selected row
        item->setIcon(ColStatus, icon);
        item->setData(ColStatus, kSortRole, p.status());
        item->setToolTip(ColStatus, tv::product::statusText(p.status()));
        item->setText(ColProduct, p.name);
        QString tip = p.name;
        if (!p.webSite.isEmpty())
            tip += QStringLiteral("\n") + p.webSite;
        item->setToolTip(ColProduct, tv::plainToolTip(tip));
        item->setText(ColCategory, categoryText(p.category));
        item->setToolTip(ColCategory, tv::plainToolTip(item->text(ColCategory)));
        item->setText(ColPrice, priceText(p));
        item->setTextAlignment(ColPrice, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(ColPrice, tv::plainToolTip(currencyLongName(p)));
        bool ok = false;
        const double amount = p.price.toDouble(&ok);
        // "12.50" sorts as 12.5; an empty price or one that is not a plain number gets -1 and
        // comes before zero. Only the amount counts, the currency is ignored.
        item->setData(ColPrice, kSortRole, ok ? amount : -1.0);
        QString where = outcome.locations.text(p.countryKey, p.cityId);
        item->setText(ColLocation, where.isEmpty() ? QStringLiteral("n/a") : where);
        item->setToolTip(ColLocation, tv::plainToolTip(item->text(ColLocation)));
        item->setText(ColUpdated, p.updated);
        item->setData(ColUpdated, kSortRole, dateKey(p.updated));
        item->setTextAlignment(ColUpdated, Qt::AlignCenter);
        if (p.hasPage()) {
            item->setText(ColPage, tr("View"));
            item->setToolTip(ColPage, tv::plainToolTip(tr("Show %1 in the browser").arg(p.page)));
            QFont f = list_->font();
            f.setUnderline(true);
            item->setFont(ColPage, f);
            item->setForeground(ColPage, QColor(0, 0, 160));
        } else {
            item->setText(ColPage, tr("none"));
            item->setForeground(ColPage, grey);
        }
        item->setTextAlignment(ColPage, Qt::AlignCenter);
    }
    stack_->setCurrentWidget(list_);
    // the short columns show their texts whole; "Product" takes the rest
    for (int c : {int(ColCategory), int(ColPrice), int(ColLocation)}) {
        // The present width is the lower limit, so a column can grow but not shrink. For a price
        // column of 84, contents needing 60 leave it at 84 and contents needing 110 widen it to
        // 110.
        const int least = list_->columnWidth(c);
        list_->resizeColumnToContents(c);
        list_->setColumnWidth(c, std::max(least, list_->columnWidth(c)));
    }
    // and the window grows while the longest name does not fit
    int name = 0;
    for (const Product& p : products_)
        name = std::max(name, list_->fontMetrics().horizontalAdvance(p.name) + 12);
    // Measured after the other columns have their widths. If the longest name needs 300 and the
    // column has 240, the window becomes 60 wider.
    if (const int missing = name - list_->columnWidth(ColProduct); missing > 0)
        resize(width() + missing, height());
    list_->setSortingEnabled(true);
    // Every new list starts sorted by product name, whatever column the user had chosen before.
    list_->sortByColumn(ColProduct, Qt::AscendingOrder);
    // After the sort, so that the row selected is the one shown at the top.
    list_->setCurrentItem(list_->topLevelItem(0));
    const int pages = int(std::count_if(products_.begin(), products_.end(),
                                        [](const Product& p) { return p.hasPage(); }));
    subtitle_->setText(tr("Tovlet at %1").arg(own_->ip));
    const int count = int(products_.size());
    QString status = (count == 1 ? tr("1 product") : tr("%1 products").arg(count)) +
                     QStringLiteral(", ") +
                     (pages == 1 ? tr("1 with a page") : tr("%1 with a page").arg(pages));
    // A successful outcome can still carry a message, which is added to the counts here instead of
    // replacing the list.
    if (!outcome.message.isEmpty())
        status += QStringLiteral(" - ") + outcome.message;
    status_->setText(status);
}

void ProductWindow::updateButtons()
{
    const QTreeWidgetItem* item = list_->currentItem();
    bool page = false;
    if (item && !showingMessage()) {
        const int i = item->data(ColStatus, kIndexRole).toInt();
        // The index is checked against products_ before use, and a product without a page leaves
        // the button disabled.
        page = i >= 0 && i < int(products_.size()) && products_[size_t(i)].hasPage();
    }
    view_->setEnabled(page);
}

void ProductWindow::viewSelectedPage()
{
    const QTreeWidgetItem* item = list_->currentItem();
    // Repeats the checks of updateButtons(), because activating a row or clicking its page cell
    // gets here without passing through the button.
    if (!item || !own_ || showingMessage())
        return;
    const int i = item->data(ColStatus, kIndexRole).toInt();
    if (i < 0 || i >= int(products_.size()) || !products_[size_t(i)].hasPage())
        return;
    const QString address = pageAddress(*own_, products_[size_t(i)].page, port_);
    status_->setText(tr("Opening %1 in the browser").arg(products_[size_t(i)].page));
    // setPageOpener() may have stored an empty function, and calling that would throw; then only
    // the status text changes.
    if (opener_)
        opener_(address);
}

} // namespace tv::product
