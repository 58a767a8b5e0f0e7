/*
 * Edits one product in a dialog with a details tab and a page tab. The controls and the copy rec_
 * hold the edits, and the product goes to the store only when confirm() commits it. While a page
 * is being composed, each relevant edit rewrites a temporary page file and sends it to the owner's
 * preview; the destructor deletes that file. Both tabs have to be built before the record is
 * filled in, and the record before its page is loaded, since loading starts from the page name
 * taken from the record. Three members steer the edits: loading_ mutes changes made by the code,
 * temp_ tells whether a page is being composed, and changed_ whether it has to be saved.
 */
#include "ProductSheet.h"
#include "ProductSheetParts.h"
#include "tv/CodePage.h"

#include "ConflictDialog.h"
#include "EditorWindow.h"
#include "HelpTopics.h"
#include "LocationsDialog.h"
#include "MessageBox.h"
#include "ProductPage.h"
#include "ProductStore.h"
#include "SplitPane.h"

#include "tv/FlatButton.h"
#include "tv/RefusedChars.h"
#include "tv/TextFile.h"

#include <Tv_Category.h>
#include <Tv_Countries.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWhatsThis>

namespace tv::editor
{

namespace sheetparts
{

const QString kEditorTitle = QString::fromLatin1(text::kEditorTitle);

// The caption also becomes the object name, so callers that need another name or a smaller minimum
// size set it afterwards.
FlatButton* button(const QString& caption, QWidget* parent, int topic)
{
    auto* b = new FlatButton(caption, parent);
    b->setObjectName(caption);
    b->setMinimumSize(75, 23);
    setHelpTopic(b, topic);
    return b;
}

QLabel* caption(const char* text, QWidget* parent)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setStyleSheet(QStringLiteral("color: rgb(0,0,127);"));
    return l;
}

// Copies into a ".part" file first and puts it in the place of the target only when it is
// complete, so a failed copy leaves the target untouched. Returns false when the copy or the final
// rename fails; failing to set the time does not count.
bool copyKeepingTime(const QString& from, const QString& to)
{
    const QString part = to + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a leftover from an earlier run would make it fail.
    QFile::remove(part);
    if (!QFile::copy(from, part))
        return false;
    {
        // The file has to be open for its time to be set, and the block closes it before the
        // rename.
        QFile f(part);
        if (f.open(QIODevice::ReadWrite))
            f.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime);
    }
    // QFile::rename does not replace an existing file either.
    QFile::remove(to);
    if (!QFile::rename(part, to)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

} // namespace sheetparts

using namespace sheetparts;

ProductSheet::ProductSheet(EditorWindow& owner, int record)
    : QDialog(&owner), owner_(owner), record_(record)
{
    ProductStore& store = owner_.store();
    // An index outside the list means a new product. It is normalised to -1, which confirm() later
    // passes on to the store.
    const bool existing = record_ >= 0 && record_ < store.list().count();
    if (!existing)
        record_ = -1;
    rec_ = existing ? store.list().at(record_) : store.newProduct();
    setObjectName(QStringLiteral("ProductSheet"));
    setWindowTitle(existing ? rec_.name : QStringLiteral("New Product"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    setHelpTopic(this, 165);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, owner_.skin().colour(SkinBackground));
    setPalette(pal);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->addTab(buildDetails(), QStringLiteral("Details"));
    tabs_->addTab(buildPage(), QStringLiteral("Page"));
    // The "?" of the frame is up to the window manager, which may not draw it: the sheet
    // has a button of its own that turns the pointer into the help pointer.
    auto* help = button(QStringLiteral("?"), this, 165);
    help->setObjectName(QStringLiteral("contextHelp"));
    help->setMinimumSize(23, 23);
    help->setToolTip(QStringLiteral("What's This?"));
    connect(help, &QAbstractButton::clicked, this, [] { QWhatsThis::enterWhatsThisMode(); });
    auto* ok = button(QStringLiteral("OK"), this, 165);
    auto* cancel = button(QStringLiteral("Cancel"), this, 165);
    connect(ok, &QAbstractButton::clicked, this, &ProductSheet::confirm);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(help);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(row);

    fillFromRecord();
    if (existing)
        loadExistingPage();
    // Connected last, so building and filling the tabs cannot trigger a tab switch. Index 1 is the
    // page tab, following the order of the addTab calls.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            showPageTab();
        else
            showDetailsTab();
    });
    resize(520, 470);
}

ProductSheet::~ProductSheet()
{
    // Reached on OK, Cancel and closing by the frame alike, so the temporary page does not outlive
    // the sheet. The name is empty when none was created.
    if (!temp_.isEmpty())
        QFile::remove(temp_);
}

QWidget* ProductSheet::buildDetails()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Details"));
    auto* grid = new QGridLayout(page);
    name_ = new QLineEdit(page);
    name_->setObjectName(QStringLiteral("name"));
    name_->setMaxLength(limit::Name);
    refuseChars(name_);
    setHelpTopic(name_, 145);
    category_ = new QLineEdit(page);
    category_->setReadOnly(true);
    category_->setObjectName(QStringLiteral("category"));
    setHelpTopic(category_, 105);
    auto* catButton = button(QStringLiteral("..."), page, 110);
    categoryButton_ = catButton;
    // Its face is the skin's picture 108; the dots stand in without a skin.
    if (const QPixmap face = owner_.skin().picture(QStringLiteral("108")); !face.isNull()) {
        catButton->setText(QString());
        catButton->setPicture(face);
    }
    catButton->setObjectName(QStringLiteral("categoryButton"));
    catButton->setMinimumSize(23, 23);
    location_ = new QLineEdit(page);
    location_->setReadOnly(true);
    location_->setObjectName(QStringLiteral("location"));
    setHelpTopic(location_, 125);
    auto* pickButton = button(QStringLiteral("Pick"), page, 135);
    options_ = new QListWidget(page);
    options_->setObjectName(QStringLiteral("options"));
    options_->setIconSize(QSize(66, 16));
    options_->setFixedHeight(4 * 20 + 6);
    setHelpTopic(options_, 130);
    const char* statuses[4] = {"To buy", "For sale", "Buy or swap", "Sale or swap"};
    // The row number is the status value itself: fillFromRecord() selects the row by status and
    // status() reads it back. The pictures count from 1, so row 0 shows Prod1 and row 3 shows
    // Prod4.
    for (int s = 0; s < 4; ++s) {
        auto* item = new QListWidgetItem(
            QIcon(owner_.skin().picture(QStringLiteral("Prod%1").arg(s + 1))), QString(), options_);
        item->setToolTip(QString::fromLatin1(statuses[s]));
    }
    price_ = new QLineEdit(page);
    price_->setObjectName(QStringLiteral("price"));
    price_->setMaxLength(limit::Price);
    refuseChars(price_);
    setHelpTopic(price_, 140);
    currency_ = new QComboBox(page);
    currency_->setObjectName(QStringLiteral("currency"));
    setHelpTopic(currency_, 235);
    // Items are added in the library's order, because the index in the box is the currency number
    // that goes into the record.
    for (int i = 0; i < func32_Get_MoneyNameNum(); ++i) {
        currency_->addItem(tv::fromWire(func32_Get_MoneyName(i)));
        currency_->setItemData(i, tv::fromWire(func32_Get_MoneyNameL(i)), Qt::ToolTipRole);
    }
    web_ = new QLineEdit(page);
    web_->setObjectName(QStringLiteral("webSite"));
    web_->setMaxLength(limit::WebSite);
    refuseChars(web_);
    setHelpTopic(web_, 155);
    auto* go = button(QStringLiteral("Go"), page, 120);
    advertise_ = new QCheckBox(QStringLiteral("Advertise this item."), page);
    advertise_->setObjectName(QStringLiteral("advertise"));
    setHelpTopic(advertise_, 150);
    auto* picture = new QLabel(page);
    picture->setPixmap(owner_.skin().picture(QStringLiteral("FLG_ATTN3")));
    setHelpTopic(picture, 160);

    grid->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(caption("Product Name:", page), 0, 1);
    grid->addWidget(name_, 0, 2, 1, 3);
    grid->addWidget(caption("Category:", page), 1, 1);
    grid->addWidget(category_, 1, 2, 1, 2);
    grid->addWidget(catButton, 1, 4);
    auto* locCaption = caption("Location:", page);
    grid->addWidget(locCaption, 2, 1);
    grid->addWidget(location_, 2, 2, 1, 2);
    grid->addWidget(pickButton, 2, 4);
    auto* optCaption = caption("Options:", page);
    grid->addWidget(optCaption, 3, 1, Qt::AlignTop);
    grid->addWidget(options_, 3, 2, 1, 3);
    auto* priceCaption = caption("Price:", page);
    grid->addWidget(priceCaption, 4, 1);
    grid->addWidget(price_, 4, 2);
    grid->addWidget(currency_, 4, 3, 1, 2);
    auto* webCaption = caption("Web Site:", page);
    grid->addWidget(webCaption, 5, 1);
    grid->addWidget(web_, 5, 2, 1, 2);
    grid->addWidget(go, 5, 4);
    grid->addWidget(advertise_, 6, 2, 1, 3);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(2, 1);

    // The category tree lies over the controls below the category while it is shown.
    tree_ = new QTreeWidget(page);
    tree_->setObjectName(QStringLiteral("categoryTree"));
    tree_->setHeaderHidden(true);
    tree_->installEventFilter(this);
    setHelpTopic(tree_, 115);
    // Category ordinals start at 1 and run on through all roots, including those left out of the
    // tree. If the first root has 5 categories and is left out, the next root's first category is
    // still 1 + 5 = 6. That is why the count is added outside the condition.
    int ordinal = 1;
    for (int root = 0; root < func32_Get_RootNum(); ++root) {
        const int n = func32_Get_CatNum(root);
        if (func32_Get_IsNotReadOnly(root)) {
            auto* r = new QTreeWidgetItem(tree_, {tv::fromWire(func32_Get_RootName(root))});
            r->setIcon(0, owner_.skin().icon(QStringLiteral("IDR_CAT1")));
            // Marks a root, so that a double click on it picks nothing and toggleTree() never
            // takes it for a category.
            r->setData(0, Qt::UserRole, -1);
            for (int i = 0; i < n; ++i) {
                auto* e = new QTreeWidgetItem(r, {tv::fromWire(func32_Get_CatName(ordinal + i))});
                e->setIcon(0, owner_.skin().icon(QStringLiteral("IDR_CAT2")));
                e->setData(0, Qt::UserRole, ordinal + i);
            }
        }
        ordinal += n;
    }
    // Shares the grid cells of rows 2 to 7 with the controls already placed there, so either the
    // tree or those controls may be visible, not both.
    grid->addWidget(tree_, 2, 1, 6, 4);
    tree_->hide();
    // The widgets hidden while the tree is shown. A control added to the rows under the tree
    // belongs in this list too, or it would show together with the tree.
    underTree_ = {locCaption, location_, pickButton, optCaption, options_, priceCaption,
                  price_,     currency_, webCaption, web_,       go,       advertise_};

    connect(catButton, &QAbstractButton::clicked, this, &ProductSheet::toggleTree);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const int ordinal = item->data(0, Qt::UserRole).toInt();
        if (ordinal > 0)
            setCategory(func32_Get_OrdToID(ordinal));
    });
    connect(pickButton, &QAbstractButton::clicked, this, &ProductSheet::pickLocation);
    connect(go, &QAbstractButton::clicked, this, &ProductSheet::goWebSite);
    // Only fields that writeTemp() puts on the page are connected; name, category, location and
    // the advertise box do not appear there. textEdited reports typing alone, but the list and the
    // currency box also signal changes made by code, which edited() ignores while loading_ is set.
    connect(price_, &QLineEdit::textEdited, this, [this] { edited(true); });
    connect(web_, &QLineEdit::textEdited, this, [this] { edited(true); });
    connect(options_, &QListWidget::currentRowChanged, this, [this] { edited(true); });
    connect(currency_, &QComboBox::currentIndexChanged, this, [this] { edited(true); });
    return page;
}

void ProductSheet::fillFromRecord()
{
    loading_ = true;
    name_->setText(rec_.name);
    category_->setText(tv::fromWire(func32_Get_FullName(func32_Get_IDToOrd(rec_.category))));
    category_->setCursorPosition(0); // a long name shows its start
    location_->setText(owner_.store().locations().text({rec_.countryKey, rec_.cityId}));
    options_->setCurrentRow(rec_.status());
    // A product without a price is stored with currency 0, as confirm() does, so that pair says
    // nothing about the currency and the preset for new products is shown. A currency of 0 with a
    // price is kept.
    price_->setText(rec_.price);
    currency_->setCurrentIndex(rec_.price.isEmpty() && rec_.currency == 0 ? kNewProductCurrency
                                                                          : int(rec_.currency));
    web_->setText(rec_.webSite);
    advertise_->setChecked(rec_.advertised());
    // At the limit the box stays usable only for a product that is already advertised, so that it
    // can still be withdrawn.
    advertise_->setEnabled(rec_.advertised() ||
                           owner_.store().list().advertisedCount() < limit::MaxAdvertised);
    pageName_ = rec_.page;
    loading_ = false;
}

// Reads the product's page into the controls and starts a temporary copy of it. A page that is
// gone or cannot be read is dropped from rec_ and pageName_, with a message; the store learns of
// it only if the sheet is confirmed.
void ProductSheet::loadExistingPage()
{
    if (pageName_.isEmpty())
        return;
    const QString path = owner_.store().wwwDir() + u'/' + pageName_;
    if (!QFileInfo::exists(path)) {
        rec_.page.clear();
        rec_.picture.clear();
        pageName_.clear();
        MessageBox::show(this,
                         QStringLiteral("Product's Page file not found!\nRemoving from product."),
                         kEditorTitle);
        return;
    }
    const PageRead read = readProductPage(path);
    if (read.error != PageReadError::None) {
        MessageBox::show(this, read.message(), QStringLiteral("Error!"));
        rec_.page.clear();
        rec_.picture.clear();
        pageName_.clear();
        MessageBox::show(this, QStringLiteral("Product's Page has been removed!"), kEditorTitle);
        return;
    }
    // Setting the texts must not count as editing, or the temporary page would be rewritten and
    // the page marked as changed before the user touched it.
    loading_ = true;
    title_->setText(read.content.title);
    text_->setPlainText(read.content.text);
    email_->setText(read.content.email);
    loading_ = false;
    // Edits and the preview work on this copy, so they leave the product's own page file alone.
    if (ensureTempPage())
        copyKeepingTime(path, temp_);
    changed_ = false;
}

// Creates the temporary page at most once per sheet; later calls find the name set. On failure the
// user is told, temp_ stays empty and the next call tries again.
bool ProductSheet::ensureTempPage()
{
    if (!temp_.isEmpty())
        return true;
    QTemporaryFile f(owner_.store().wwwDir() + u'/' + QString::fromUtf8(kTemporaryPageTemplate));
    // The file has to outlive this local object; the sheet's destructor removes it instead.
    f.setAutoRemove(false);
    if (!f.open()) {
        MessageBox::show(this, QStringLiteral("Failed to create file!"),
                         QStringLiteral("Fatal Error!"));
        return false;
    }
    temp_ = f.fileName();
    return true;
}

int ProductSheet::status() const
{
    // The list reports -1 when no row is current, which is no valid status, so it becomes 0.
    return std::max(0, options_->currentRow());
}

// Composes the page from the controls, not from the stored record, so the preview shows what is
// typed. The picture comes from rec_, and the user's number, nickname and host from the owner's
// context. Returns false when there is no temporary page or writing failed.
bool ProductSheet::writeTemp()
{
    if (temp_.isEmpty())
        return false;
    PageFields f;
    f.status = options_->currentRow();
    f.price = price_->text().trimmed();
    // The same rule as in confirm(): without a price the currency is 0, whatever the box shows.
    f.currency = f.price.isEmpty() ? 0 : currency_->currentIndex();
    f.webSite = web_->text().trimmed();
    f.title = title_->text();
    // The edit control separates lines with a single "\n", while the page gets "\r\n".
    f.text = text_->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    f.email = email_->text();
    f.picture = rec_.picture;
    f.number = owner_.context().identity.number;
    f.nickname = owner_.context().identity.nickname;
    f.webSiteHost = owner_.context().webSiteHost;
    // Written beside the temporary page first: a failure leaves the page as it was.
    const QString next = temp_ + QStringLiteral(".new");
    // The comma expression removes the old page only after the new one has been written, and then
    // lets the rename alone decide, since QFile::rename does not replace a file.
    if (!writeProductPage(next, f) || (QFile::remove(temp_), !QFile::rename(next, temp_))) {
        QFile::remove(next);
        MessageBox::show(this, cannotWriteText(temp_), QStringLiteral("Error!"));
        return false;
    }
    owner_.previewFile(temp_);
    return true;
}

// Called after each change, with detailsField true for a field of the details tab. Such a field
// matters only once a temporary page exists, and then the page is rewritten for the preview.
void ProductSheet::edited(bool detailsField)
{
    if (loading_)
        return;
    if (detailsField && temp_.isEmpty())
        return; // nothing composed yet
    if (!temp_.isEmpty())
        writeTemp();
    // A page field always makes the page unsaved. A details field does so only when the page has a
    // name: a new price makes a named page out of date, but on a page never saved it gives no
    // reason to ask about saving.
    if (!detailsField || !pageName_.isEmpty())
        changed_ = true;
    updatePageButtons();
}

void ProductSheet::updatePageButtons()
{
    pictureRemove_->setEnabled(!rec_.picture.isEmpty());
    pageRemove_->setEnabled(!pageName_.isEmpty());
    save_->setEnabled(!pageName_.isEmpty() && changed_);
}

void ProductSheet::showDetailsTab()
{
    if (tabs_->currentIndex() != 0) {
        // Switching the tab would emit currentChanged and call this method again. The check above
        // skips the switch when the call comes from that signal, while confirm() may call from the
        // page tab.
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(0);
    }
    owner_.split()->restore();
}

// Changes rec_ and the shown name only; edited() is not called because the page does not carry the
// category.
void ProductSheet::setCategory(int id)
{
    rec_.category = id;
    category_->setText(tv::fromWire(func32_Get_FullName(func32_Get_IDToOrd(id))));
    category_->setCursorPosition(0);
    tree_->hide();
    for (QWidget* w : underTree_)
        w->show();
}

bool ProductSheet::eventFilter(QObject* watched, QEvent* event)
{
    // The tree hides when the focus goes elsewhere in the sheet; to the category button
    // it does not, since that button's click hides it.
    if (watched == tree_ && event->type() == QEvent::FocusOut && tree_->isVisible()) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        QWidget* now = QApplication::focusWidget();
        // Opening a popup or switching to another window also takes the focus away, but the user
        // will come back to the tree. If the category button's focus hid it, the click that
        // follows would find it hidden and open it again.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
            now != categoryButton_)
            setCategoryTreeShown(false);
    }
    return QDialog::eventFilter(watched, event);
}

void ProductSheet::setCategoryTreeShown(bool show)
{
    for (QWidget* w : underTree_)
        w->setVisible(!show);
    tree_->setVisible(show);
}

void ProductSheet::toggleTree()
{
    const bool show = tree_->isHidden();
    setCategoryTreeShown(show);
    // The tree has to be visible before it can take the focus, and it needs the focus because
    // losing it is what closes it. If the category belongs to a root left out of the tree, no item
    // matches and the current one stays.
    if (show) {
        const int ordinal = func32_Get_IDToOrd(rec_.category);
        for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
            if ((*it)->data(0, Qt::UserRole).toInt() == ordinal) {
                tree_->setCurrentItem(*it);
                tree_->scrollToItem(*it);
            }
        }
        tree_->setFocus();
    }
}

void ProductSheet::pickLocation()
{
    // The result is taken over even when the dialog was just closed, because the product's
    // location may have been deleted there and replaced by the default.
    const Location at = LocationsDialog::run(this, owner_.store(), {rec_.countryKey, rec_.cityId});
    rec_.countryKey = at.countryKey;
    rec_.cityId = at.cityId;
    location_->setText(owner_.store().locations().text(at));
}

void ProductSheet::goWebSite()
{
    const QString site = web_->text().trimmed();
    if (site.isEmpty())
        return;
    const qsizetype at = site.indexOf(QStringLiteral("http://"));
    const QString address = at >= 0 ? site.mid(at) : QStringLiteral("http://") + site;
    if (!QDesktopServices::openUrl(QUrl(address)))
        MessageBox::show(this, QStringLiteral("Failed to launch web browser"), kEditorTitle);
}

void ProductSheet::confirm()
{
    // The page is dealt with before the record, so that the record can refer to a file that
    // exists. When save() or askSave() returns false the sheet stays open and nothing is
    // committed.
    if (changed_) {
        if (!pageName_.isEmpty()) {
            if (!save())
                return;
        } else if (!askSave()) {
            return;
        }
    }
    // Works on a copy, so a refused commit leaves rec_ as it was and the user can correct the
    // field and try again.
    ProductRecord r = rec_;
    r.name = name_->text().trimmed();
    r.price = price_->text().trimmed();
    r.webSite = web_->text().trimmed();
    r.setStatus(status());
    if (advertise_->isChecked())
        r.flags |= flag::Advertised;
    else
        r.flags &= ~(flag::Advertised | flag::PublishBits);
    r.currency = r.price.isEmpty() ? 0u : quint32(currency_->currentIndex());
    // A page whose file has disappeared is not recorded, and its picture goes with it. With an
    // empty pageName_ the test looks at the directory itself, but the result is an empty name
    // either way.
    r.page = QFileInfo::exists(owner_.store().wwwDir() + u'/' + pageName_) ? pageName_ : QString();
    if (r.page.isEmpty())
        r.picture.clear();
    // A returned problem means the product was refused. The sheet then shows the message, turns to
    // the details tab and focuses the field concerned, the name for all fields but price and web
    // site, and stays open.
    if (auto problem = owner_.store().commit(r, record_, &stored_)) {
        MessageBox::show(this, problem->message, problem->title);
        showDetailsTab();
        switch (problem->field) {
        case ProductField::Price:
            price_->setFocus();
            break;
        case ProductField::WebSite:
            web_->setFocus();
            break;
        default:
            name_->setFocus();
            break;
        }
        return;
    }
    accept();
}

} // namespace tv::editor
