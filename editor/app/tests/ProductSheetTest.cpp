#include "ConflictDialog.h"
#include "EditorTestFixture.h"
#include "LayoutCheck.h"
#include "LocationsDialog.h"
#include "PageFiles.h"
#include "ProductListView.h"
#include "RefusalCheck.h"
#include "Screenshots.h"
#include "SplitPane.h"
#include "tv/CodePage.h"
#include "tv/RefusedChars.h"
#include "tv/TextFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWhatsThis>

#include <Tv_Countries.h>

#include <algorithm>

namespace
{

using namespace tv::editor;
using edtest::EditorFixture;

// Opens the main window before each test body, since a sheet is built on it. Products added by a
// body therefore reach the store after the list was filled.
class Sheet : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(root.path("elsewhere")));
        // No dialog may wait for a user: conflicts keep the product's side unless a test says.
        ConflictDialog::testHook() = [](int) { return 0; };
        open();
    }
    void TearDown() override
    {
        // The hook is static and outlives the test, while a test's own hook may refer to its local
        // variables, as the one that records asked does. Clearing it keeps later tests from
        // calling into them.
        ConflictDialog::testHook() = {};
        EditorFixture::TearDown();
    }
};

// The sheet is given the same price, web site and e-mail address as the page holds, so taking the
// page raises no conflict and leaves it unchanged. The copy in Www gets an underscore for the
// blank, and the product refers to that copy, not to the file in the other folder.
TEST_F(Sheet, APageFromAnotherFolderWithABlankIsCopiedAndReferredToByItsNewName)
{
    const QString source = root.path("elsewhere/brass lamp.htm");
    ASSERT_TRUE(writePage(source));
    ProductSheet::pickHook() = [&](PickKind) { return source; };
    ProductSheet sheet(*window, -1);
    sheet.nameEdit()->setText("Lamp");
    sheet.priceEdit()->setText("45");
    sheet.webEdit()->setText("www.example.org");
    sheet.showPageTab();
    sheet.emailEdit()->setText("mira@example.org");
    ASSERT_TRUE(sheet.selectPage());
    EXPECT_EQ(sheet.pageName(), QStringLiteral("brass_lamp.htm"));
    EXPECT_TRUE(QFile::exists(www("brass_lamp.htm")));
    EXPECT_EQ(sheet.titleEdit()->text(), QStringLiteral("Brass desk lamp"));
    EXPECT_EQ(sheet.textEdit()->toPlainText(),
              QStringLiteral("Solid brass, works fine.\nPick up in Lyon."));
    EXPECT_FALSE(sheet.pageChanged());
    // front() is evaluated only when the check fails, so an empty shown is no problem here.
    EXPECT_TRUE(shown.empty()) << shown.front().text.toStdString();
    sheet.confirm();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(store->list().at(sheet.storedIndex()).page, QStringLiteral("brass_lamp.htm"));
}

TEST_F(Sheet, ATamperedPageIsRefusedAndThePreviousPageStays)
{
    const QString source = root.path("elsewhere/lamp.htm");
    ASSERT_TRUE(writePage(source));
    ASSERT_TRUE(QFile(source).open(QIODevice::ReadWrite));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // setFileTime needs an open file, and the enclosing block closes it again before the sheet
        // reads the page.
        f.setFileTime(QFileInfo(source).lastModified().addSecs(60),
                      QFileDevice::FileModificationTime);
    }
    ProductSheet::pickHook() = [&](PickKind) { return source; };
    ProductSheet sheet(*window, -1);
    sheet.showPageTab();
    EXPECT_FALSE(sheet.selectPage());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text, QStringLiteral("Either this is not a valid Product Page file,\nor "
                                                "it has been tampered with!"));
    EXPECT_TRUE(sheet.pageName().isEmpty());
    EXPECT_FALSE(QFile::exists(www("lamp.htm")));
}

TEST_F(Sheet, SaveAsAppendsHtmlAndRefusesMyPageInAnyCase)
{
    ProductSheet sheet(*window, -1);
    sheet.nameEdit()->setText("Lamp");
    sheet.showPageTab();
    QString typed = www("MYPAGE.HTM");
    // The hook reads typed by reference, so changing the variable later gives the second saveAs
    // another answer.
    ProductSheet::saveHook() = [&] { return typed; };
    EXPECT_FALSE(sheet.saveAs());
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(shown.back().text.startsWith(
        "The file \"MyPage.htm\" is meant to serve as your Homepage!"));
    typed = www("lamp");
    ASSERT_TRUE(sheet.saveAs());
    EXPECT_EQ(sheet.pageName(), QStringLiteral("lamp.html"));
    EXPECT_TRUE(checkPageFile(www("lamp.html"))); // saved with its trailer still valid
    EXPECT_TRUE(sheet.working().flags & flag::PageChanged);
}

TEST_F(Sheet, ThePageBeingComposedIsNeverOfferedNorTaken)
{
    ASSERT_TRUE(writePage(www("lamp.htm")));
    ProductSheet sheet(*window, -1);
    sheet.nameEdit()->setText("Lamp");
    sheet.showPageTab();
    const QString temp = QFileInfo(sheet.tempPage()).fileName();
    ASSERT_TRUE(isTemporaryPage(temp)) << temp.toStdString();
    // The page being composed is a valid page: only its name keeps it out.
    ASSERT_TRUE(checkPageFile(sheet.tempPage()));

    // Both real dialogs list Www without it.
    QStringList listed[2];
    int seen = 0;
    QTimer poll;
    // No pick or save hook is set yet, so selectPage and saveAs run the real file dialogs. Both
    // calls block in a modal loop; this timer fires inside it, notes the names listed and rejects
    // the dialog, which lets the call return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        auto* view = d->findChild<QListView*>("listView");
        if (!view || !view->model() || view->model()->rowCount(view->rootIndex()) < 1)
            return; // the folder is still being read
        QStringList names;
        for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
            names << view->model()->index(r, 0, view->rootIndex()).data().toString();
        // The dialog fills its list in the background. Waiting for lamp.htm makes sure that the
        // temporary page is absent because it was left out and not because the folder was half
        // read.
        if (!names.contains("lamp.htm"))
            return;
        listed[seen++] = names;
        d->reject();
    });
    poll.start(20);
    EXPECT_FALSE(sheet.selectPage());
    EXPECT_FALSE(sheet.saveAs());
    poll.stop();
    ASSERT_EQ(seen, 2);
    for (const QStringList& names : listed)
        EXPECT_FALSE(names.contains(temp)) << names.join(' ').toStdString();

    // Typed by name, it is refused in both.
    ProductSheet::pickHook() = [&](PickKind) { return sheet.tempPage(); };
    EXPECT_FALSE(sheet.selectPage());
    EXPECT_TRUE(sheet.pageName().isEmpty());
    ProductSheet::saveHook() = [&] { return sheet.tempPage(); };
    EXPECT_FALSE(sheet.saveAs());
    EXPECT_TRUE(sheet.pageName().isEmpty());
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(
        shown.back().text.startsWith("The file \"" + temp + "\" is the page being composed"));
}

// The page tab opens even though its temporary page could not be made. The error must not leave
// the buttons in a state that offers actions on a picture or page the product does not have.
TEST_F(Sheet, AfterFailedToCreateFileThePageButtonsFollowTheProduct)
{
    // A Www folder that is not there: the page being composed cannot be created.
    ProductStore lost(root.path("NoSuchWww"), tv::dataDir());
    lost.load("mira", 80, "Lyon");
    EditorWindow w(lost, EditorContext{identity, "tovera.example"}, skin);
    ProductSheet sheet(w, -1);
    sheet.nameEdit()->setText("Lamp");
    sheet.show();
    sheet.showPageTab();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text, "Failed to create file!");
    EXPECT_EQ(shown.back().title, "Fatal Error!");
    // A new product has no picture and no page: nothing to remove or save.
    for (const char* name : {"Remove", "Remove...", "Save"}) {
        auto* b = sheet.findChild<QAbstractButton*>(name);
        ASSERT_TRUE(b) << name;
        EXPECT_FALSE(b->isEnabled()) << name;
    }
    EXPECT_TRUE(tvtest::saveScreenshots(&sheet, "editor-sheet-page-after-error"));
}

TEST_F(Sheet, TheCategoryTreeHidesWhenItLosesTheFocus)
{
    ProductSheet sheet(*window, -1);
    sheet.show();
    sheet.activateWindow();
    // A widget gets the keyboard focus only in an active window, so the focus checks below depend
    // on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    auto* button = sheet.findChild<QAbstractButton*>("categoryButton");
    ASSERT_TRUE(button);
    button->click();
    ASSERT_TRUE(sheet.categoryTree()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.categoryTree()->hasFocus(); }, 2000));
    sheet.nameEdit()->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(sheet.categoryTree()->isVisible());
    EXPECT_TRUE(sheet.priceEdit()->isVisible());
    // A long category name shows its start.
    sheet.setCategory(433);
    // QLineEdit puts the cursor at the end when text is set, which would scroll a long name to its
    // tail; position 0 keeps the beginning in view.
    EXPECT_EQ(sheet.findChild<QLineEdit*>("category")->cursorPosition(), 0);
}

TEST_F(Sheet, TheFolderNoteAlsoFollowsAPathTypedIntoTheDialog)
{
    ProductSheet sheet(*window, -1);
    sheet.showPageTab();
    const QString elsewhere = root.path("elsewhere");
    int step = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        auto* name = d->findChild<QLineEdit*>("fileNameEdit");
        if (!name)
            return;
        // The folder is typed once only; step keeps later ticks from typing it again. They wait
        // until the dialog has really moved there and then reject it, so the note must come from
        // the typed path.
        if (step == 0) {
            name->setText(elsewhere);
            QTest::keyClick(name, Qt::Key_Return); // a folder: the dialog moves there
            step = 1;
        } else if (QDir(d->directory()) == QDir(elsewhere)) {
            d->reject();
        }
    });
    poll.start(20);
    const QString note = pickFolderNote();
    EXPECT_FALSE(sheet.selectPicture());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::any_of(shown.begin(), shown.end(),
                               [&](const edtest::Shown& s) { return s.text == note; });
        },
        3000));
}

TEST_F(Sheet, HasAHelpButtonOfItsOwnAndItsMessagesFitTheirCaptions)
{
    ProductSheet sheet(*window, -1);
    auto* help = sheet.findChild<QAbstractButton*>("contextHelp");
    ASSERT_TRUE(help);
    help->click();
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    // What's This mode belongs to the whole application, so it is left before anything else is
    // shown.
    QWhatsThis::leaveWhatsThisMode();

    // The box is wide enough for its caption in bold, beside the frame's buttons.
    MessageBox box(nullptr, "OK?", "Product List Editor", box::Ok);
    box.adjustSize();
    QFont bold = box.font();
    bold.setBold(true);
    EXPECT_GT(box.width(), QFontMetrics(bold).horizontalAdvance("Product List Editor") + 60);
}

// Answering No drops the composed page but not the product: the sheet is still accepted, and the
// record is stored with an empty page name. Typing into the text is what marks the page as changed
// and so brings up the question.
TEST_F(Sheet, NoToTheSaveQuestionGivesAProductWithoutAPage)
{
    ProductSheet sheet(*window, -1);
    sheet.nameEdit()->setText("Lamp");
    sheet.showPageTab();
    EXPECT_TRUE(QFileInfo(sheet.tempPage()).fileName().startsWith("PE"));
    EXPECT_EQ(window->previewedFile(), sheet.tempPage()); // the preview follows the composed page
    EXPECT_LE(window->split()->sizes()[0], 1);            // the list shrinks for it
    QTest::keyClicks(sheet.textEdit(), "Nearly new");
    EXPECT_TRUE(sheet.pageChanged());
    answers = {box::IdNo};
    sheet.confirm();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Save the changes made to this page?"));
    EXPECT_EQ(shown[0].title, QStringLiteral("Save Product Page"));
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    const ProductRecord& r = store->list().at(sheet.storedIndex());
    EXPECT_EQ(r.name, QStringLiteral("Lamp"));
    EXPECT_TRUE(r.page.isEmpty());
    const QString temp = sheet.tempPage();
    {
        // Building and destroying another sheet must not remove temporary pages that belong to a
        // sheet still open.
        ProductSheet gone(*window, -1);
    }
    EXPECT_TRUE(QFile::exists(temp)); // the first sheet still lives
}

// The mask passed to the hook names the fields that differ, here 9.50 against 12 and the two web
// sites; the mask it returns names those to take from the page. Price alone is returned, so the
// price becomes 12 and the currency goes with it to code 49, while the web site stays the
// product's.
TEST_F(Sheet, TheConflictDialogCanTakeThePagesPrice)
{
    const QString source = www("lamp.htm");
    ASSERT_TRUE(writePage(source, "12", 49));
    int asked = -1;
    ConflictDialog::testHook() = [&](int mask) {
        asked = mask;
        return conflict::Price;
    };
    ProductSheet::pickHook() = [&](PickKind) { return source; };
    ProductSheet sheet(*window, -1);
    sheet.nameEdit()->setText("Lamp");
    sheet.priceEdit()->setText("9.50");
    sheet.webEdit()->setText("www.other.org");
    sheet.showPageTab();
    sheet.emailEdit()->setText("mira@example.org");
    ASSERT_TRUE(sheet.selectPage());
    EXPECT_EQ(asked, conflict::Price | conflict::WebSite);
    EXPECT_EQ(sheet.priceEdit()->text(), QStringLiteral("12"));
    EXPECT_EQ(sheet.currencyBox()->currentText(), tv::fromWire(func32_Get_MoneyName(49)));
    EXPECT_EQ(sheet.webEdit()->text(), QStringLiteral("www.other.org"));
    // The product's web site was kept, so the page must change to follow it.
    EXPECT_TRUE(sheet.pageChanged());
}

// Refused characters are dropped one by one and the rest of the input is kept, whether typed or
// pasted. From the pasted text only Ł and ź are reported, since the code page does have ó.
TEST_F(Sheet, TheNameRefusesWhatTheCodePageCannotHoldAndKeepsTheEuro)
{
    ProductSheet sheet(*window, -1);
    sheet.show();
    tvtest::bring(sheet.nameEdit(), QStringLiteral("Tea set Ł€5"), tvtest::Arrival::Typed);
    EXPECT_EQ(tvtest::refusalShown(sheet.nameEdit()), tv::illegalCharsText(QStringLiteral("Ł")));
    EXPECT_EQ(sheet.nameEdit()->text(), QStringLiteral("Tea set €5"));
    tvtest::bring(sheet.nameEdit(), QStringLiteral(" Łódź"), tvtest::Arrival::Pasted);
    EXPECT_EQ(tvtest::refusalShown(sheet.nameEdit()), tv::illegalCharsText(QStringLiteral("Łź")));
    sheet.nameEdit()->setText(QStringLiteral("Tea set €5"));
    sheet.confirm();
    ASSERT_EQ(sheet.result(), QDialog::Accepted);
    const auto pra = tv::readFile(www(QStringLiteral("Pra.tvr")));
    ASSERT_TRUE(pra);
    // The euro sign is the single byte 0x80 in the file. The literal is split after it because a
    // hex escape takes in all hex digits that follow, so the 5 would otherwise become part of the
    // escape.
    EXPECT_TRUE(pra->contains(QByteArray("^Tea set \x80"
                                         "5^")))
        << pra->toStdString();
}

// Names are compared without regard to case, so LAMP collides with the stored Lamp. The page tab
// is opened first so that the return to tab 0, where the name can be corrected, is visible.
TEST_F(Sheet, ValidationKeepsTheSheetOpenOnTheDetails)
{
    add("Lamp");
    ProductSheet sheet(*window, -1);
    sheet.nameEdit()->setText("LAMP");
    sheet.showPageTab();
    sheet.confirm();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().title, QStringLiteral("Duplicate Product Error"));
    EXPECT_NE(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(sheet.tabs()->currentIndex(), 0);
}

// The check runs while the sheet is being built, before it is shown. Both files are missing, but
// only the page is reported; the picture is cleared from the working copy without a box.
TEST_F(Sheet, AnExistingProductWithAMissingPageLosesIt)
{
    tv::editor::ProductRecord r = store->newProduct();
    r.name = "Lamp";
    r.page = "gone.htm";
    r.picture = "gone.jpg";
    int at = -1;
    ASSERT_FALSE(store->commit(r, -1, &at));
    ProductSheet sheet(*window, at);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              QStringLiteral("Product's Page file not found!\nRemoving from product."));
    EXPECT_TRUE(sheet.working().page.isEmpty());
    EXPECT_TRUE(sheet.working().picture.isEmpty());
}

TEST_F(Sheet, BothTabsAndTheLocationsDialogLookFinished)
{
    ASSERT_TRUE(writePage(www("lamp.htm")));
    tv::editor::ProductRecord r = store->newProduct();
    r.name = "Brass desk lamp";
    r.price = "45";
    r.page = "lamp.htm";
    r.webSite = "www.example.org";
    int at = -1;
    ASSERT_FALSE(store->commit(r, -1, &at));
    ProductSheet sheet(*window, at);
    sheet.show();
    QTest::qWait(50);
    for (QWidget* w : std::initializer_list<QWidget*>{sheet.nameEdit(), sheet.priceEdit(),
                                                      sheet.currencyBox(), sheet.webEdit(),
                                                      sheet.optionsList(), sheet.advertiseBox()})
        EXPECT_TRUE(inside(sheet, w)) << w->objectName().toStdString();
    EXPECT_EQ(sheet.advertiseBox()->text(), QStringLiteral("Advertise this item."));
    saveShot(sheet, "editor-sheet-details.png");
    EXPECT_EQ(tvtest::layoutProblems(&sheet), QStringList());
    EXPECT_EQ(tvtest::layoutProblems(window.get()), QStringList());
    sheet.showPageTab();
    QTest::qWait(50);
    for (QWidget* w :
         std::initializer_list<QWidget*>{sheet.titleEdit(), sheet.textEdit(), sheet.emailEdit()})
        EXPECT_TRUE(inside(sheet, w)) << w->objectName().toStdString();
    saveShot(sheet, "editor-sheet-page.png");
    EXPECT_EQ(tvtest::layoutProblems(&sheet), QStringList());

    // The country has one city from the load, so adding Nice gives the two rows expected below.
    // newCityId returns an optional, which is empty when there is no id to give.
    ASSERT_TRUE(store->locations().addCity(0, *store->newCityId(0), "Nice"));
    LocationsDialog d(window.get(), *store, {0, 0});
    d.show();
    QTest::qWait(50);
    EXPECT_EQ(d.countriesList()->count(), 1);
    EXPECT_EQ(d.citiesList()->count(), 2);
    EXPECT_TRUE(d.countriesList()->item(0)->font().bold()); // the default country
    EXPECT_TRUE(inside(d, d.countriesList()));
    EXPECT_TRUE(inside(d, d.citiesList()));
    saveShot(d, "editor-locations.png");
    EXPECT_EQ(tvtest::layoutProblems(&d), QStringList());
}

// A country just added becomes the current one and has no cities. The blanks around Ghent are
// trimmed, and GHENT then counts as the same city. That refusal returns false and leaves the new
// row in editing, so the next call ends the same edit: the placeholder text "New City" removes the
// row, and one city is left to pick.
TEST_F(Sheet, LocationsDialogAddsRenamesRefusesAndPicks)
{
    LocationsDialog d(window.get(), *store, {0, 0});
    d.addCountries({12});
    ASSERT_EQ(d.countriesList()->count(), 2);
    EXPECT_EQ(d.countriesList()->currentItem()->text(), tv::fromWire(func32_Get_CountrName(12)));
    d.startAddCity();
    EXPECT_TRUE(d.finishCityEdit("  Ghent "));
    d.startAddCity();
    EXPECT_FALSE(d.finishCityEdit("GHENT")); // another city in other case
    EXPECT_EQ(shown.back().text, QStringLiteral("City already exists!"));
    EXPECT_TRUE(d.finishCityEdit("New City")); // cancels the new row
    EXPECT_EQ(d.citiesList()->count(), 1);
    d.citiesList()->setCurrentRow(0);
    d.pick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(store->locations().text(d.location()),
              "Ghent, " + tv::fromWire(func32_Get_CountrName(12)));
    EXPECT_TRUE(d.changed());
}

TEST_F(Sheet, TheSheetOverTheMainWindowOnTheScreen)
{
    // Under a display server (xvfb-run with QT_QPA_PLATFORM=xcb) this is the picture of both
    // top-level windows as the user sees them; offscreen it still checks the placement.
    add("Road bike", "350", 49, true);
    // The product was added straight to the store after the window opened, so the list and the
    // status line have to be refreshed by hand.
    window->list()->fill();
    window->refreshStatus();
    window->move(0, 0);
    ProductSheet sheet(*window, -1);
    sheet.nameEdit()->setText("Brass desk lamp");
    sheet.show();
    sheet.move(window->width() / 3, 80);
    sheet.showPageTab();
    QTest::qWait(300);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(window->previewedFile(), sheet.tempPage());
    // Grabbing window 0 takes the whole screen, with both windows as they overlap, which needs a
    // real display server.
    if (QGuiApplication::platformName() == u"xcb") {
        QDir().mkpath(QStringLiteral(TV_SHOTS_DIR));
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QStringLiteral(TV_SHOTS_DIR "/editor-screen.png"));
    }
}

} // namespace
