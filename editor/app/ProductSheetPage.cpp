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

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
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

namespace tv::editor
{

using namespace sheetparts;

QWidget* ProductSheet::buildPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Page"));
    auto* grid = new QGridLayout(page);
    title_ = new QLineEdit(page);
    title_->setObjectName(QStringLiteral("title"));
    title_->setMaxLength(255);
    refuseChars(title_);
    setHelpTopic(title_, 230);
    auto* pictureSelect = button(QStringLiteral("Select..."), page, 220);
    pictureSelect->setObjectName(QStringLiteral("pictureSelect"));
    pictureRemove_ = button(QStringLiteral("Remove"), page, 200);
    text_ = new QPlainTextEdit(page);
    text_->setObjectName(QStringLiteral("text"));
    refuseChars(text_);
    setHelpTopic(text_, 225);
    email_ = new QLineEdit(page);
    email_->setObjectName(QStringLiteral("email"));
    email_->setMaxLength(50);
    refuseChars(email_);
    setHelpTopic(email_, 185);
    auto* import = button(QStringLiteral("Import"), page, 190);
    auto* pageSelect = button(QStringLiteral("Select..."), page, 215);
    pageSelect->setObjectName(QStringLiteral("pageSelect"));
    pageRemove_ = button(QStringLiteral("Remove..."), page, 195);
    save_ = button(QStringLiteral("Save"), page, 210);
    auto* saveAs = button(QStringLiteral("Save As..."), page, 205);

    grid->addWidget(caption("Title:", page), 0, 0);
    grid->addWidget(title_, 0, 1, 1, 3);
    grid->addWidget(caption("Picture:", page), 1, 0);
    grid->addWidget(pictureSelect, 1, 1);
    grid->addWidget(pictureRemove_, 1, 2);
    grid->addWidget(caption("Text:", page), 2, 0, Qt::AlignTop);
    grid->addWidget(text_, 2, 1, 1, 3);
    grid->addWidget(caption("E-Mail:", page), 3, 0);
    grid->addWidget(email_, 3, 1, 1, 2);
    grid->addWidget(import, 3, 3);
    auto* files = new QHBoxLayout;
    files->addWidget(caption("Page file:", page));
    files->addWidget(pageSelect);
    files->addWidget(pageRemove_);
    files->addWidget(save_);
    files->addWidget(saveAs);
    files->addStretch();
    grid->addLayout(files, 4, 0, 1, 4);
    grid->setColumnStretch(3, 1);

    // textEdited reports the user's typing but not setText, so filling these two boxes from code
    // does not count as an edit.
    connect(title_, &QLineEdit::textEdited, this, [this] { edited(false); });
    connect(email_, &QLineEdit::textEdited, this, [this] { edited(false); });
    // QPlainTextEdit has no textEdited, and textChanged also fires for setPlainText and clear.
    // That is why code that fills the text sets loading_ around it.
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        // The text keeps to 2048 characters.
        if (text_->toPlainText().size() > 2048) {
            QTextCursor c = text_->textCursor();
            // Without the blocker, setPlainText would emit textChanged and enter this handler
            // again. With 2050 characters the last two are dropped, the caret goes to the end, and
            // edited runs once, below.
            const QSignalBlocker block(text_);
            text_->setPlainText(text_->toPlainText().left(2048));
            c.movePosition(QTextCursor::End);
            text_->setTextCursor(c);
        }
        edited(false);
    });
    connect(pictureSelect, &QAbstractButton::clicked, this, &ProductSheet::selectPicture);
    connect(pictureRemove_, &QAbstractButton::clicked, this, &ProductSheet::removePicture);
    connect(import, &QAbstractButton::clicked, this, &ProductSheet::importEmail);
    connect(pageSelect, &QAbstractButton::clicked, this, &ProductSheet::selectPage);
    connect(pageRemove_, &QAbstractButton::clicked, this, &ProductSheet::removePage);
    connect(save_, &QAbstractButton::clicked, this, &ProductSheet::save);
    connect(saveAs, &QAbstractButton::clicked, this, &ProductSheet::saveAs);
    return page;
}

void ProductSheet::showPageTab()
{
    if (tabs_->currentIndex() != 1) {
        // Callers may come here directly rather than by a click on the tab, so the switch is made
        // without letting tabs_ announce it and start a second round.
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(1);
    }
    // An empty temp_ means the page has not been composed yet: it starts with the product's name
    // as title and no text, address or picture. On later visits the page is kept as it was and
    // just previewed again.
    if (temp_.isEmpty()) {
        if (!ensureTempPage()) {
            // "Failed to create file!": the buttons still say what the product has.
            updatePageButtons();
            return;
        }
        loading_ = true;
        title_->setText(name_->text().trimmed());
        text_->clear();
        email_->clear();
        loading_ = false;
        rec_.picture.clear();
        writeTemp();
    } else {
        owner_.previewFile(temp_);
    }
    updatePageButtons();
    owner_.split()->collapseList();
}

bool ProductSheet::selectPicture()
{
    const QString name = chooseFile(PickKind::Picture);
    if (name.isEmpty())
        return false;
    rec_.picture = name;
    // The command can be called before the Page tab was ever shown, so the temporary page may have
    // to be created first.
    ensureTempPage();
    writeTemp();
    changed_ = true;
    updatePageButtons();
    return true;
}

void ProductSheet::removePicture()
{
    rec_.picture.clear();
    writeTemp();
    // Without a saved page there is nothing in Www that now differs, so this removal alone does
    // not raise the save question.
    if (!pageName_.isEmpty())
        changed_ = true;
    updatePageButtons();
}

bool ProductSheet::askSave()
{
    // Answering No returns true, as the caller may go on and drop the changes. False means that
    // the save was wanted but did not happen, and the caller must stop.
    if (MessageBox::show(this, QStringLiteral("Save the changes made to this page?"),
                         QStringLiteral("Save Product Page"), box::YesNo) != box::IdYes)
        return true;
    return pageName_.isEmpty() ? saveAs() : save();
}

bool ProductSheet::selectPage()
{
    if (changed_ && !askSave())
        return false;
    const QString name = chooseFile(PickKind::Page);
    if (name.isEmpty())
        return false;
    const QString path = owner_.store().wwwDir() + u'/' + name;
    // An empty price is formatted with currency 0 whatever the box shows, so a currency without an
    // amount does not enter the comparison.
    const QString ownPrice =
        priceText(price_->text().trimmed(),
                  price_->text().trimmed().isEmpty() ? 0 : currency_->currentIndex());
    const PageRead read = readProductPage(path);
    // Up to here no field or member has been touched, so an unreadable page leaves the sheet as it
    // was.
    if (read.error != PageReadError::None) {
        MessageBox::show(this, read.message(), QStringLiteral("Error!"));
        return false;
    }
    // Compared before the page's values go into the sheet, while email_ still holds the product's
    // own address. The mask has a bit for each detail in conflict.
    const PageComparison cmp =
        comparePage(read.content, email_->text(), status(), ownPrice, web_->text().trimmed());
    pageName_ = name;
    rec_.picture = cmp.picture;
    loading_ = true;
    title_->setText(read.content.title);
    text_->setPlainText(read.content.text);
    loading_ = false;
    // The temporary page becomes a plain copy of the chosen one, write time included, so it stays
    // valid as long as nothing rewrites it.
    if (ensureTempPage())
        copyKeepingTime(path, temp_);
    changed_ = false;
    if (cmp.mask) {
        ConflictValues mine{status(), email_->text(), ownPrice, web_->text().trimmed()};
        ConflictValues theirs{cmp.status, cmp.email, cmp.priceText, cmp.webSite};
        const QPixmap pictures[4] = {owner_.skin().picture("Prod1"), owner_.skin().picture("Prod2"),
                                     owner_.skin().picture("Prod3"),
                                     owner_.skin().picture("Prod4")};
        const int fromPage = ConflictDialog::choose(this, cmp.mask, mine, theirs, pictures);
        loading_ = true;
        if (fromPage & conflict::Status)
            options_->setCurrentRow(cmp.status);
        if (fromPage & conflict::Email)
            email_->setText(cmp.email);
        if (fromPage & conflict::Price) {
            QString price;
            int currency = 0;
            // A price that cannot be split leaves both boxes alone, and currency 0 leaves the
            // currency box as it is.
            if (splitPriceText(cmp.priceText, &price, &currency)) {
                price_->setText(price);
                if (currency > 0)
                    currency_->setCurrentIndex(currency);
            }
        }
        if (fromPage & conflict::WebSite)
            web_->setText(cmp.webSite);
        loading_ = false;
        // Tests for conflicts not settled in the page's favour. If Status and Email conflict and
        // the user takes Email from the page, Status remains, so the temporary page is rewritten
        // with the product's status and needs saving. This must follow the copy above, which would
        // otherwise overwrite it.
        if ((cmp.mask & ~fromPage) != 0) {
            // The product's own values stay: the page must follow them.
            changed_ = true;
            writeTemp();
        }
    } else {
        email_->setText(read.content.email);
    }
    owner_.previewFile(temp_);
    updatePageButtons();
    return true;
}

void ProductSheet::removePage()
{
    const int answer = MessageBox::show(
        this, QStringLiteral("Should program also delete the Product Page file from disk?"),
        QStringLiteral("Remove Product Page"), box::YesNoCancel | box::DefaultSecond);
    if (answer == box::IdCancel)
        return;
    // Yes deletes the file in Www, while No just detaches it from the product. The path is built
    // from pageName_, so the name is cleared afterwards.
    if (answer == box::IdYes && !pageName_.isEmpty())
        QFile::remove(owner_.store().wwwDir() + u'/' + pageName_);
    pageName_.clear();
    rec_.page.clear();
    rec_.picture.clear();
    loading_ = true;
    title_->setText(name_->text().trimmed());
    text_->clear();
    email_->clear();
    loading_ = false;
    ensureTempPage();
    writeTemp();
    // The sheet is back to a blank page titled with the product's name, so a following selectPage
    // does not ask to save it.
    changed_ = false;
    updatePageButtons();
}

bool ProductSheet::save()
{
    // saveAs sets pageName_ before calling back here, so the two methods do not call each other
    // endlessly.
    if (pageName_.isEmpty())
        return saveAs();
    // The page was never composed in this sheet, so the temporary file is made and written before
    // there is something to copy.
    if (temp_.isEmpty() && !(ensureTempPage() && writeTemp()))
        return false;
    const QString target = owner_.store().wwwDir() + u'/' + pageName_;
    if (!copyKeepingTime(temp_, target)) {
        MessageBox::show(this, cannotWriteText(target), QStringLiteral("Error!"));
        return false;
    }
    // The record takes the name after the copy has succeeded. On failure changed_ also stays as it
    // was, so unsaved edits are still offered for saving.
    rec_.page = pageName_;
    rec_.flags |= flag::PageChanged;
    changed_ = false;
    updatePageButtons();
    return true;
}

bool ProductSheet::saveAs()
{
    const QString name = chooseSaveName();
    if (name.isEmpty())
        return false;
    pageName_ = name;
    return save();
}

void ProductSheet::importEmail()
{
    const auto id = readFile(owner_.store().wwwDir() + QStringLiteral("/Id.tvr"));
    // A file that cannot be read and one without an address end the same way: the box keeps its
    // text.
    const QString email = id ? idFileEmail(*id) : QString();
    if (email.isEmpty())
        return;
    // Cut to the same 50 characters as the box's own limit. setText does not emit textEdited, so
    // the edit is reported by hand.
    email_->setText(email.left(50));
    edited(false);
}

} // namespace tv::editor
