/*
 * Tests the main window and its helpers from the outside: commands, clicks, key strokes and bus
 * messages go in, and captions, session state, rows, tool tips and grabbed pixels are read back.
 * Most tests share a fixture that builds a fresh install root, then a fake service, then a shown
 * window wired to that service's settings. The fake service records the presence lines it receives
 * and gives scripted answers, so a test can check both what was sent and how the window copes with
 * the reply. Network and bus effects arrive through the event loop and are waited for, while
 * direct commands are checked at once.
 */
#include "MainWindow.h"
#include "ChatRoom.h"
#include "FakeService.h"
#include "HelpWindow.h"
#include "LayoutCheck.h"
#include "QtPrinters.h"
#include "Screenshots.h"
#include "SmallWindows.h"
#include "TestRoot.h"
#include "Tv_Category.h"
#include "Views.h"
#include "VisitorsWindow.h"
#include "tv/CodePage.h"
#include "tv/FtpJob.h"
#include "tv/ShowInBrowser.h"
#include "tv/TextFile.h"
#include "tv/Winbus.h"
#include <QScreen>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tv::client;

namespace
{

// The number is more than a label: a product line that starts with 5120 is the user's own in these
// tests, and the window title shows it.
const tv::Identity kDan{"5120", "Dan", "12", "Haifa"};

// The members are destroyed in reverse order, so the window goes first, while the service and the
// install root it uses still exist.
struct MainFixture : ::testing::Test {
    tvtest::TestRoot root;
    tvtest::FakeService svc;
    std::unique_ptr<MainWindow> window;
    void SetUp() override
    {
        window = std::make_unique<MainWindow>(kDan, svc.settings(), tv::Skin());
        window->resize(900, 600);
        window->show();
    }
};

TEST_F(MainFixture, TitleAndStartState)
{
    EXPECT_EQ(window->windowTitle(), " Tovera 2001     (My Tovlet Number: 5120)");
    EXPECT_EQ(window->onlineCaption(), " Go OnLine");
    EXPECT_EQ(window->categoryHint(), "<- Click to select a category.");
    EXPECT_FALSE(window->changeCategoryShown());
    EXPECT_GE(window->minimumWidth(), 536);
    // The window takes this bus name when it is built. The program's start looks for the same name
    // to see whether a main client is already running.
    EXPECT_TRUE(tv::winbus::find("TheMain32WClass"));
}

// The caret separates the fields of the lines the client sends, so it must not get into a chat
// text. The typed "2^3=8" leaves "23=8"; insert() then adds a whole string at once, as pasting
// does, and " ^^ok" adds only " ok".
TEST_F(MainFixture, TheChatInputRefusesACaretAsTypedOrPasted)
{
    QTest::keyClicks(window->chatInput(), "2^3=8");
    EXPECT_EQ(window->chatInput()->text(), "23=8");
    window->chatInput()->insert(" ^^ok");
    EXPECT_EQ(window->chatInput()->text(), "23=8 ok");
}

TEST_F(MainFixture, OnlineButtonWithoutCategoryShowsCategories)
{
    window->command(cmd::OnlineButton);
    EXPECT_TRUE(window->categoriesWindow()->isVisible());
    // pressed again while the window is open: it stays open
    window->command(cmd::OnlineButton);
    EXPECT_TRUE(window->categoriesWindow()->isVisible());
    // This command flips the window: it closes an open one here and opens a hidden one in the
    // minimising test. The online button above only ever opens it.
    window->command(cmd::ChangeCategory);
    EXPECT_FALSE(window->categoriesWindow()->isVisible());
}

// Covers the second guard of the program's start: when two windows are built, the one that finds
// the bus name taken has to know it, so that its program can end.
TEST_F(MainFixture, ASecondMainWindowKnowsItIsNotTheSoleInstance)
{
    EXPECT_TRUE(window->soleInstance());
    MainWindow second(kDan, svc.settings(), tv::Skin());
    EXPECT_FALSE(second.soleInstance());
}

// Choosing an entry is enough to go online: it closes the categories window, sets the hint and the
// captions, and sends one presence line.
TEST_F(MainFixture, ChoosingMeetingPlaceGoesOnlineWithId427)
{
    CategoriesWindow* cats = window->categoriesWindow();
    cats->show();
    // Ordinals count the entries of the tree, while the presence line carries the category's id:
    // ordinal 1 is sent as 427.
    cats->activate(cats->itemOfOrdinal(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->session().online(); }, 5000));
    EXPECT_FALSE(cats->isVisible());
    EXPECT_EQ(window->categoryHint(), "Tovera -> Tovera Meeting Place");
    EXPECT_EQ(window->onlineCaption(), " Go OffLine");
    EXPECT_TRUE(window->changeCategoryShown());
    ASSERT_FALSE(svc.presenceLines.isEmpty());
    EXPECT_EQ(svc.presenceLines[0], QByteArray("a:5120^Dan^427^-1^12^Haifa^0^# \r\n"));

    // the last entry of the last root, then a root: nothing but focus
    cats->activate(cats->itemOfOrdinal(433));
    ASSERT_TRUE(QTest::qWaitFor([&] { return svc.presenceLines.size() == 2; }, 5000));
    EXPECT_TRUE(svc.presenceLines[1].startsWith(
        "a:5120^Dan^" + QByteArray::number(func32_Get_OrdToID(433)) + "^427^"));
    cats->activate(cats->tree()->topLevelItem(0));
    // A root must send nothing, so the test allows some time for a third line before it counts
    // again.
    QTest::qWait(100);
    EXPECT_EQ(svc.presenceLines.size(), 2);
}

// Closing an online window does not end it at once: it first sends the offline line, shows a hint
// meanwhile, and reports its end only after the answer.
TEST_F(MainFixture, ClosingWhileOnlineWaitsForTheOfflineAnswer)
{
    window->categoriesWindow()->activate(window->categoriesWindow()->itemOfOrdinal(2));
    // The request queue must be empty as well, so that closing is tested from a settled online
    // state.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->session().online() && window->session().requests().idle(); }, 5000));
    QSignalSpy ended(window.get(), &MainWindow::ended);
    window->close();
    EXPECT_EQ(window->categoryHint(), "Please wait; going OffLine before closing.");
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_TRUE(svc.presenceLines.last().startsWith("d:5120^Dan^"));
}

TEST_F(MainFixture, ClosingEndsWhileThePresenceServerRefusesConnections)
{
    window->categoriesWindow()->activate(window->categoriesWindow()->itemOfOrdinal(2));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->session().online() && window->session().requests().idle(); }, 5000));
    // The server goes away only after the client is online, so it is the offline request that is
    // refused. The window must still end, and must not stay busy.
    svc.presence.close();
    QSignalSpy ended(window.get(), &MainWindow::ended);
    window->close();
    EXPECT_TRUE(ended.wait(5000));
    EXPECT_FALSE(window->busy());
}

// One way for the presence server to fail: the name becomes part of the test's name, the bytes are
// the server's whole answer.
struct SilentRow {
    const char* name;
    QByteArray answer;
};

class BusyState : public MainFixture, public ::testing::WithParamInterface<SilentRow>
{
};

TEST_P(BusyState, EndsWhenThePresenceServerGivesNoUsableAnswer)
{
    svc.presenceAnswers = {GetParam().answer};
    window->categoriesWindow()->activate(window->categoriesWindow()->itemOfOrdinal(2));
    // Checked with no wait in between: the busy state begins within the call itself, before
    // anything comes back from the network.
    EXPECT_TRUE(window->busy());
    // Makes sure that the request really arrived, so the busy state ends because of the useless
    // answer and not because nothing was sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return svc.presenceLines.size() == 1; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->busy(); }, 5000));
    EXPECT_EQ(window->onlineCaption(), " Go OnLine");
    EXPECT_FALSE(window->session().online());
}

// The length in the second row is needed: without it the byte array would stop at the zero byte
// and hold only "Z".
INSTANTIATE_TEST_SUITE_P(Presence, BusyState,
                         ::testing::Values(SilentRow{"SilentServer", QByteArray()},
                                           SilentRow{"UnknownFirstByte", QByteArray("Z\0", 2)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Public voice depends on voice: turning voice off takes public voice with it, turning voice on
// brings both back, and public voice can be switched alone only while voice is on.
TEST_F(MainFixture, VoiceTogglesPublicVoiceToo)
{
    EXPECT_TRUE(window->permission(cmd::Voice));
    EXPECT_TRUE(window->permission(cmd::PublicVoice));
    window->command(cmd::Voice);
    EXPECT_FALSE(window->permission(cmd::Voice));
    EXPECT_FALSE(window->permission(cmd::PublicVoice));
    window->command(cmd::PublicVoice); // cannot be toggled while voice is off
    EXPECT_FALSE(window->permission(cmd::PublicVoice));
    window->command(cmd::Voice);
    // It is on again although its command was given while voice was off: that press must not be
    // remembered.
    EXPECT_TRUE(window->permission(cmd::PublicVoice));
    window->command(cmd::PublicVoice);
    EXPECT_FALSE(window->permission(cmd::PublicVoice));
    EXPECT_TRUE(window->permission(cmd::Voice));
}

TEST_F(MainFixture, GroupsOpenAndCloseAndCommandsArriveOverWinbus)
{
    EXPECT_FALSE(window->groupOpen(3));
    // Posted over the bus, the command arrives through the event loop and has to be waited for;
    // the direct command further down takes effect before it returns.
    ASSERT_TRUE(tv::winbus::postCommand("TheMain32WClass", cmd::GroupIncoming));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->groupOpen(3); }, 3000));
    window->command(cmd::GroupIncoming);
    EXPECT_FALSE(window->groupOpen(3));
}

// The check's finished signal is emitted by hand, so the window's reaction is tested without any
// FTP host.
TEST_F(MainFixture, NewMessageTitleClearedByMessages)
{
    // the check's answer "a message waits" raises the flag and marks the title
    emit window->messageCheck()->finished(1);
    ASSERT_TRUE(window->newMessage());
    EXPECT_EQ(window->windowTitle(),
              " Tovera 2001     (My Tovlet Number: 5120)      ** New Message **");
    // the messages center: not installed in a test root, so starting it fails silently
    window->command(cmd::Messages);
    EXPECT_FALSE(window->newMessage());
    EXPECT_EQ(window->windowTitle(), " Tovera 2001     (My Tovlet Number: 5120)");
}

// The He file's help flag: a missing file is a first run (on, and written so), a file that
// cannot be written counts as on and nothing is written.
TEST(HeFile, FlagFromTheFile)
{
    // One case: what stands on the disk before the call, the flag the call must return, and what
    // must stand there after it.
    struct Row {
        const char* why;
        std::optional<QByteArray> content; // none: no file
        bool dataIsAFile;
        bool flag;
        std::optional<QByteArray> after;
    };
    const Row rows[] = {
        {"first run", std::nullopt, false, true, QByteArray("1\r\n")},
        {"guide turned off", QByteArray("0\r\n"), false, false, QByteArray("0\r\n")},
        {"guide on", QByteArray("1\r\n"), false, true, QByteArray("1\r\n")},
        {"unwritable", std::nullopt, true, true, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // A new root for each row, so that a file written by one case cannot be read by the next.
        tvtest::TestRoot root;
        const QString he = root.path("Data/He.tvr");
        // A plain file in place of the Data folder makes reading and writing He.tvr both fail.
        // Taking away access rights would not do that for a user who may write everywhere.
        if (r.dataIsAFile) {
            QDir(root.path("Data")).removeRecursively();
            tv::writeBinaryFile(root.path("Data"), "a file where the folder should be");
        }
        if (r.content)
            tv::writeBinaryFile(he, *r.content);
        EXPECT_EQ(MainWindow::readHeFlag(true), r.flag);
        // An absent file compares equal only to an empty optional, so the unwritable row also
        // proves that nothing was written.
        EXPECT_EQ(tv::readFile(he), r.after);
    }
}

// Goes round the whole loop: the first read creates the file with the flag on, the help window's
// OK writes the cleared check box into it, and the next read returns off.
TEST(HeFile, FirstRunCreatesItAndHelpWritesTheFlag)
{
    tvtest::TestRoot root;
    const QString he = root.path("Data/He.tvr");
    EXPECT_TRUE(MainWindow::readHeFlag(true));
    EXPECT_EQ(*tv::readFile(he), QByteArray("1\r\n"));
    QWidget parent;
    // The help window belongs to its parent, which removes it at the end of the test if it still
    // exists then.
    auto* help = new HelpWindow(tv::Skin(), true, &parent);
    help->checkBox()->setChecked(false);
    help->ok();
    EXPECT_EQ(*tv::readFile(he), QByteArray("0\r\n"));
    EXPECT_FALSE(MainWindow::readHeFlag(true));
}

TEST(HelpWindow, OkOpensTheHelpPageOfThisRootInTheBrowser)
{
    tvtest::TestRoot root;
    // An endpoint under the browser's own bus name plays a browser that is already running, so the
    // page's address arrives here as a text.
    tv::WinbusEndpoint browser(tv::browser::windowClass);
    ASSERT_TRUE(browser.listen());
    QStringList texts;
    QObject::connect(&browser, &tv::WinbusEndpoint::textSet,
                     [&](int, const QString& text) { texts << text; });
    QWidget parent;
    auto* help = new HelpWindow(tv::Skin(), true, &parent);
    help->checkBox()->setChecked(true);
    help->ok();
    // The address travels over the bus, so it is not there yet when ok() returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !texts.isEmpty(); }, 5000));
    // the real root, not the system's own C:\Tovera
    EXPECT_EQ(texts.front(), QUrl::fromLocalFile(root.root() + "/Help/help11.htm").toString());
}

// The products view sorts by its own rules when its price header is clicked: numbers by
// value within one currency, other prices as text after them.
TEST_F(MainFixture, ProductsViewSortsPricesByValueWhenTheHeaderIsClicked)
{
    // All four share currency 3, so the prices can be compared by value. Sorted as text they would
    // come as 1,200.00, 80.5, 950, ask, which is not the order expected below.
    const QByteArray lines = "77^7^2^Eve^Lamp^12^Haifa^1,200.00^3^x^10.0.0.5^NONE??1/1/01^!\r\n"
                             "78^7^3^Bob^Bike^12^Haifa^950^3^x^10.0.0.6^NONE??1/1/01^!\r\n"
                             "79^7^4^Ann^Desk^12^Haifa^ask^3^x^10.0.0.7^NONE??1/1/01^!\r\n"
                             "80^7^5^Cid^Sofa^12^Haifa^80.5^3^x^10.0.0.8^NONE??1/1/01^!\r\n";
    // Assigning changes the records only; the view gets its rows from the fill() that follows.
    window->session().products().assign(parseProductListFile(lines));
    ProductsView* view = window->productsView();
    view->fill();
    // a click on the price header opens the sort popup; the user picks one of its items
    const auto sortByPrice = [&](int downs) {
        // The key strokes are planned before the click, because the click opens the popup and does
        // not return until the popup is closed again. One step down reaches the first item, two
        // steps the second.
        QTimer::singleShot(100, [downs] {
            QWidget* menu = QApplication::activePopupWidget();
            ASSERT_TRUE(menu);
            for (int i = 0; i < downs; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QHeaderView* header = view->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(3) + header->sectionSize(3) / 2,
                                 header->height() / 2));
        // The popup is closed by now and the rows are sorted, so the names can be read without
        // another wait.
        QStringList names;
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            names << view->topLevelItem(i)->text(1);
        return names;
    };
    // By value 80.5 comes before 950 and 1200, and "ask", which is no number, comes after them.
    EXPECT_EQ(sortByPrice(1), (QStringList{"Sofa", "Bike", "Lamp", "Desk"})); // " Ascending"
    EXPECT_EQ(sortByPrice(2), (QStringList{"Desk", "Lamp", "Bike", "Sofa"})); // " Descending"
}

// Each products row shows its record: the texts, the status picture, and the colours of
// its owner's state; the row under the pointer turns blue and back when the pointer leaves,
// with the same rows (no refill). A record that changes shows its change at the next repaint.
TEST_F(MainFixture, ProductsRowsShowTheirRecordsColoursAndTheRowUnderThePointer)
{
    // One row for each state: "!" at the end makes Eve's product online, "*" makes Bob's offline,
    // and the user's own number 5120 at the start makes the last one Dan's own.
    const QByteArray lines = "77^7^2^Eve^Lamp^12^Haifa^40^3^x^10.0.0.5^NONE??1/1/01^!\r\n"
                             "78^7^5^Bob^Bike^12^Acre^950^3^x^10.0.0.6^NONE??2/1/01^*\r\n"
                             "5120^7^6^Dan^Mine^12^Haifa^40^3^x^10.0.0.7^p.htm??3/1/01^!\r\n";
    window->session().products().assign(parseProductListFile(lines));
    ProductsView* view = window->productsView();
    view->fill();
    ASSERT_EQ(view->topLevelItemCount(), 3);
    // Kept as a pointer so that it can be compared later: a refill would create new items, and the
    // test must notice that.
    const QTreeWidgetItem* eve = view->topLevelItem(0);
    EXPECT_EQ(eve->text(1), "Lamp");
    EXPECT_EQ(eve->text(2), "Eve");
    EXPECT_EQ(eve->text(3), "40 [" + currencyName(3) + "]");
    EXPECT_EQ(eve->text(4), "1/1/01");
    EXPECT_EQ(eve->text(6), "Haifa");
    EXPECT_EQ(view->topLevelItem(1)->text(6), "Acre");
    const tv::Skin skin;
    // Draws the icon at a fixed size and compares it pixel by pixel with the skin's picture, since
    // an icon does not tell which picture it was made from.
    const auto pictureOf = [&](int row) {
        return view->topLevelItem(row)->icon(0).pixmap(66, 16).toImage();
    };
    EXPECT_EQ(pictureOf(0), skin.picture("Prod2").toImage());
    EXPECT_EQ(pictureOf(1), skin.picture("Prod3").toImage());
    EXPECT_EQ(pictureOf(2), skin.picture("Prod4").toImage());
    // One column is enough for each colour: the text colour is read from the owner column and the
    // background from column 5.
    const auto text = [&](int row) { return view->topLevelItem(row)->foreground(2).color(); };
    const auto back = [&](int row) { return view->topLevelItem(row)->background(5).color(); };
    EXPECT_EQ(text(0), QColor(0, 95, 0)); // online
    EXPECT_EQ(back(0), QColor(222, 255, 222));
    EXPECT_EQ(text(1), QColor(127, 127, 127)); // offline
    EXPECT_EQ(back(1), QColor(Qt::white));
    EXPECT_EQ(text(2), QColor(127, 0, 0)); // own
    EXPECT_EQ(back(2), QColor(222, 255, 222));

    const QRect bob = view->visualItemRect(view->topLevelItem(1));
    QTest::mouseMove(view->viewport(), bob.center());
    // The mouse move is handled through the event loop, so the blue is waited for. The leave event
    // below is sent directly and has done its work when the call returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return text(1) == QColor(0, 0, 255); }, 2000));
    EXPECT_EQ(text(0), QColor(0, 95, 0));
    EXPECT_EQ(view->topLevelItem(0), eve); // the same rows
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    EXPECT_EQ(text(1), QColor(127, 127, 127));

    // The number is the owner's, the first field of the line. Only the record changes here and
    // fill() is not called, so the row must take its colours from the record each time it is
    // asked.
    window->session().products().markOnline(78, "10.0.0.9");
    EXPECT_EQ(text(1), QColor(0, 95, 0));
    EXPECT_EQ(back(1), QColor(222, 255, 222));
}

// The third argument is the column, 3 being the price. Two prices that are both numbers are
// compared by value, so 950 comes before 1,200.00 although "1" sorts before "9".
TEST(ProductSort, PriceByValueWithinACurrencyElseText)
{
    ProductRecord a, b;
    a.price = "1,200.00";
    b.price = "950";
    EXPECT_TRUE(lessProduct(b, a, 3));
    EXPECT_FALSE(lessProduct(a, b, 3));
    // Neither price is a number, so the texts decide, without regard to case: "ask" comes before
    // "Best offer", while by character code the capital B would come first.
    a.price = "ask";
    b.price = "Best offer";
    EXPECT_TRUE(lessProduct(a, b, 3));
    // Commas are dropped before the conversion. The whole text has to be a number: a trailing
    // letter or a second point gives no value at all.
    EXPECT_EQ(*priceValue("1,200.50"), 1200.5);
    EXPECT_FALSE(priceValue("12a"));
    EXPECT_FALSE(priceValue("1.2.3"));
}

// The tools take these strings apart by position, so separators, order and endings are fixed. Note
// that whispering names the other user before the own one, while chatting names the own one first.
TEST(Commandlines, ToolCommandLines)
{
    EXPECT_EQ(commandline::viewId("10.0.0.5", kDan), "10.0.0.5^Dan^5120#");
    EXPECT_EQ(commandline::chat("10.0.0.5", kDan, "Eve"), "10.0.0.5^Dan^5120^Eve^");
    EXPECT_EQ(commandline::whisper("10.0.0.5", "Eve", kDan), "10.0.0.5^Eve^Dan^^");
    EXPECT_EQ(commandline::defaultSite("10.0.0.5", kDan),
              "http://10.0.0.5:1360/MyPage.htm^Dan^5120");
    EXPECT_EQ(commandline::viewProduct("10.0.0.5", "lamp.htm", kDan),
              "http://10.0.0.5:1360/lamp.htm^Dan^5120");
}

// The rows keep the order of the lines: 0 is online, 1 is offline, 2 is the user's own. Each owner
// state has its own set of commands, and an own product has no menu.
TEST_F(MainFixture, ProductMenusFollowOwnerStateAndPage)
{
    const QByteArray online = "77^7^2^Eve^Lamp^12^Haifa^40^3^x^10.0.0.5^NONE??1/1/01^!\r\n";
    const QByteArray offline = "77^7^2^Eve^Lamp^12^Haifa^40^3^x^10.0.0.5^NONE??1/1/01^*\r\n";
    const QByteArray own = "5120^7^2^Dan^Mine^12^Haifa^40^3^x^10.0.0.6^p.htm??1/1/01^!\r\n";
    window->session().products().assign(parseProductListFile(online + offline + own));
    window->productsView()->fill();
    EXPECT_EQ(window->productsView()->menuCommands(0),
              (QList<int>{142, 143, 144, 145, 146, 147, 148}));
    EXPECT_EQ(window->productsView()->menuCommands(1), (QList<int>{150, 151, 152}));
    EXPECT_TRUE(window->productsView()->menuCommands(2).isEmpty());
}

// The text a tool tip shows: a tip that looks like markup is laid out as rich text.
QString shownText(const QString& tip)
{
    QTextDocument d;
    if (Qt::mightBeRichText(tip))
        d.setHtml(tip);
    else
        d.setPlainText(tip);
    return d.toPlainText();
}

// Asks for the tip as a resting pointer would, by sending a tool tip event for the middle of the
// cell, and returns the text as the user reads it. An empty string means that no tip is shown.
QString toolTipOf(QTreeWidget* view, int row, int column)
{
    const QRect cell = view->visualRect(view->model()->index(row, column));
    QHelpEvent help(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(view->viewport(), &help);
    // Qt shows the tip in a top-level label with this object name, which is the only handle to it
    // from outside.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* label = qobject_cast<QLabel*>(w);
            label && label->objectName() == "qtooltip_label" && label->isVisible())
            return shownText(label->text());
    return {};
}

// Names and prices come from other users, so markup in them must be shown as typed and not carried
// out.
TEST_F(MainFixture, MarkupInAProductShowsLiterallyInItsToolTips)
{
    // The hundred letters make the name wider than its column, which is what brings up the tip for
    // a wide cell.
    const QString name = "<b>Lamp</b> " + QString(100, u'x');
    const QByteArray line =
        "77^7^2^Eve^" + tv::toWire(name) + "^12^Haifa^<i>40</i>^3^x^10.0.0.5^NONE??1/1/01^!\r\n";
    window->session().products().assign(parseProductListFile(line));
    window->productsView()->fill();
    // The wide-cell tip (the members view shows its cells the same way) and the price tip.
    EXPECT_EQ(toolTipOf(window->productsView(), 0, 1).remove(QChar::LineSeparator).remove(u'\n'),
              name);
    EXPECT_TRUE(toolTipOf(window->productsView(), 0, 3)
                    .remove(QChar::LineSeparator)
                    .remove(u'\n')
                    .startsWith("<i>40</i> ["));
}

} // namespace

namespace
{

// Writes a picture of the main window, online with members, products (grid lines on, as at
// start) and chat room lines, every group open, for a person to look at (build folder,
// screenshots/); the layout check finds clipped LEDs and cut captions.
TEST_F(MainFixture, PictureOfTheMainWindowOnline)
{
    const tv::Skin skin = tv::Skin::loadFrom(tvtest::installedRoot() + "/Tv_Skin.rcc");
    // The fixture's window has to go first: it holds the main window's bus name, and the window
    // built below is to be the only one.
    window.reset();
    // The fake service hands this list out when a category is chosen, so the three products take
    // the ordinary way through the session into the view.
    svc.list = "77^7^2^Eve^Old lamp^75^Paris^40.00^3^x^10.0.0.7^lamp.htm??05/10/00^!\r\n"
               "78^7^5^Bob^Mountain bike^12^Haifa^1,200.00^3^x^10.0.0.8^NONE??01/11/00^*\r\n"
               "5120^7^6^Dan^Guitar^12^Haifa^950^3^x^10.0.0.6^guitar.htm??02/11/00^!\r\n";
    MainWindow w(kDan, svc.settings(), skin);
    w.resize(900, 600);
    w.show();
    // The group commands are consecutive numbers, so the loop opens each group once. They start
    // closed, and a second call would close them again.
    for (int g = cmd::GroupView; g <= cmd::GroupIncoming; ++g)
        w.command(g);
    // the category whose full name is the widest: the hint shows it whole
    int widest = 1;
    // Compares the names by their width in the window's font, not by their number of letters,
    // since the width decides whether the hint is cut off.
    for (int ordinal = 1; ordinal < func32_Get_CatNum(); ++ordinal)
        if (w.fontMetrics().horizontalAdvance(func32_Get_FullName(ordinal)) >
            w.fontMetrics().horizontalAdvance(func32_Get_FullName(widest)))
            widest = ordinal;
    w.categoriesWindow()->activate(w.categoriesWindow()->itemOfOrdinal(widest));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.productsView()->topLevelItemCount() == 3; }, 5000));
    EXPECT_EQ(w.categoryHint(), tv::fromWire(func32_Get_FullName(widest)));
    ASSERT_TRUE(w.changeCategoryShown());
    // Members are put in by hand, and the view has to be told to fill itself afterwards.
    w.session().members().upsert({"Dan", "10.0.0.6", "12", "Haifa", 5120});
    w.session().members().upsert({"Eve", "10.0.0.7", "75", "Paris", 77});
    w.membersView()->fill();
    w.chatRoom().addLine("Eve: who sells a bike?", "10.0.0.7");
    w.chatRoom().addLine("Bob: I do, see my list", "10.0.0.8");
    QTest::qWait(50);
    EXPECT_EQ(w.grab().size(), QSize(900, 600));
    EXPECT_TRUE(tvtest::saveScreenshots(&w, "main-window-online"));
    EXPECT_EQ(tvtest::layoutProblems(&w), QStringList());

    // every LED shows its whole 15 by 15 picture
    int leds = 0;
    // An LED is recognised by its picture of 15 by 15 pixels; a label smaller than that would cut
    // it off.
    for (QLabel* label : w.findChildren<QLabel*>()) {
        if (label->isVisible() && label->pixmap().size() == QSize(15, 15)) {
            ++leds;
            EXPECT_GE(label->width(), 15);
            EXPECT_GE(label->height(), 15);
        }
    }
    EXPECT_EQ(leds, 14); // the online LED and the 13 items' LEDs
}

} // namespace

namespace
{

// An endpoint is set up under the name of each tool window, and each counts what it is sent when
// the main window closes. The tools fall into three kinds: some are asked to close, some are
// destroyed, and the browser gets a command.
TEST_F(MainFixture, ClosingPostsToEveryToolWindow)
{
    struct Tool {
        const char* cls;
        std::unique_ptr<tv::WinbusEndpoint> ep;
        int closes = 0, destroys = 0;
        QList<int> commands;
    };
    // The list is filled completely before the signals are connected below: the handlers keep
    // references to its elements, and a later push_back could move those elsewhere.
    std::vector<Tool> tools;
    for (const char* cls :
         {"RealTimeSpeech32WClass", "MainProd32WClass", "Vekta32MainClass", "QLDXProductEditor",
          "MainSite32WClass", "MainWhisper32WClass", "Main32AddressClass", "MainVekta32WClass",
          "MyAnswering32WClass", "ToveraBrowsr"})
        tools.push_back({cls, std::make_unique<tv::WinbusEndpoint>(cls), 0, 0, {}});
    for (Tool& t : tools) {
        ASSERT_TRUE(t.ep->listen()) << t.cls;
        QObject::connect(t.ep.get(), &tv::WinbusEndpoint::closeRequested, [&t] { ++t.closes; });
        QObject::connect(t.ep.get(), &tv::WinbusEndpoint::destroyRequested, [&t] { ++t.destroys; });
        QObject::connect(t.ep.get(), &tv::WinbusEndpoint::command,
                         [&t](int id) { t.commands << id; });
    }
    QSignalSpy ended(window.get(), &MainWindow::ended);
    window->close(); // offline: ends at once
    // Read directly after close(): an offline window has nothing to wait for and reports its end
    // within the call.
    ASSERT_EQ(ended.count(), 1);
    // The messages to the tools are still on their way at this point; this lets them arrive before
    // they are counted.
    QTest::qWait(300);
    for (const Tool& t : tools) {
        const QString cls = t.cls;
        if (cls == "ToveraBrowsr") {
            EXPECT_TRUE(t.commands.contains(1131));
        } else if (cls == "RealTimeSpeech32WClass" || cls == "MainProd32WClass" ||
                   cls == "Vekta32MainClass") {
            EXPECT_EQ(t.destroys, 1) << t.cls;
        } else {
            EXPECT_EQ(t.closes, 1) << t.cls;
        }
    }
}

// The expected places repeat the whole-number arithmetic of the arrangement. On a screen of 1024
// by 768 the main window is at 51, 38 with 921 by 691 pixels, and the categories window starts at
// 151, 88.
TEST_F(MainFixture, OptionsFlipAndArrangePlacesTheWindows)
{
    EXPECT_TRUE(window->soundOn());
    window->command(cmd::Sound);
    EXPECT_FALSE(window->soundOn());
    window->command(cmd::Sound);
    EXPECT_TRUE(window->soundOn());
    window->command(cmd::Arrange);
    const QRect screen = window->screen()->geometry();
    EXPECT_EQ(window->geometry(), QRect(screen.width() / 20, screen.height() / 20,
                                        9 * screen.width() / 10, 9 * screen.height() / 10));
    EXPECT_EQ(window->categoriesWindow()->geometry(),
              QRect(screen.width() / 20 + 100, screen.height() / 20 + 50, 240, 410));
}

// Minimising hides the side windows except a pinned visitors window, and restoring brings back
// what was hidden. The second round takes the pin out and expects the visitors window to go and
// return like the other.
TEST_F(MainFixture, MinimiseKeepsAPinnedVisitorsWindowAndRestoreShowsWhatItHid)
{
    window->command(cmd::Visitors);
    window->command(cmd::ChangeCategory);
    ASSERT_TRUE(window->visitorsWindow()->isVisible());
    ASSERT_TRUE(window->categoriesWindow()->isVisible());
    window->visitorsWindow()->command(516); // the pin
    ASSERT_TRUE(window->visitorsWindow()->pinned());
    window->setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(window->visitorsWindow()->isVisible());
    EXPECT_FALSE(window->categoriesWindow()->isVisible());
    window->setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(window->categoriesWindow()->isVisible());

    window->visitorsWindow()->command(516); // unpinned: minimising hides it too
    window->setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(window->visitorsWindow()->isVisible());
    window->setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(window->visitorsWindow()->isVisible());
}

} // namespace

namespace
{

// The main client ends an offline-message check held up by a slow FTP host (one that never
// sends its greeting) when the window ends, whether it is closed or only destroyed: the
// check must not go on into the settings and sockets of a program that is already gone.
enum class Ending { Closed, Destroyed };

// Run once for each ending, because a window can be destroyed without ever being closed, and then
// the destructor alone has to stop the check.
class CheckAtTheEnd : public ::testing::TestWithParam<Ending>
{
};

TEST_P(CheckAtTheEnd, LetsGoOfAHostThatHoldsItsGreeting)
{
    tvtest::TestRoot root;
    QTcpServer ftp; // accepts and stays silent
    ASSERT_TRUE(ftp.listen(QHostAddress::LocalHost));
    // Turns null by itself when the socket is deleted, so the last check can accept either a
    // deleted socket or a disconnected one.
    QPointer<QTcpSocket> held;
    QObject::connect(&ftp, &QTcpServer::newConnection, [&] { held = ftp.nextPendingConnection(); });
    tvtest::FakeService svc;
    tv::ServiceSettings settings = svc.settings();
    settings.ftpHost = "127.0.0.1";
    settings.ftpPort = ftp.serverPort();
    ASSERT_TRUE(settings.save()); // the FTP library reads the install root's settings

    auto window = std::make_unique<MainWindow>(kDan, settings, tv::Skin());
    window->startMessageCheck();
    // The check has now connected and is waiting for a greeting that will not come; this is the
    // moment at which the window has to end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !held.isNull(); }, 10000));
    EXPECT_TRUE(window->messageCheckRunning());
    if (GetParam() == Ending::Closed) {
        window->close();
        // Closing must stop the check before it returns; there is no wait here that would give it
        // more time.
        EXPECT_FALSE(window->messageCheckRunning());
        window->startMessageCheck(); // none starts once the window is ending
        EXPECT_FALSE(window->messageCheckRunning());
    }
    // For the closed case this only cleans up; for the destroyed case it is the ending under test.
    window.reset();

    // The check hung up at once rather than waiting out its twenty-second time-out.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return held.isNull() || held->state() != QAbstractSocket::ConnectedState; }, 5000));
}

// Runs both endings under readable names.
INSTANTIATE_TEST_SUITE_P(MainWindow, CheckAtTheEnd,
                         ::testing::Values(Ending::Closed, Ending::Destroyed),
                         [](const auto& info) {
                             return info.param == Ending::Closed ? "Closed" : "Destroyed";
                         });

} // namespace

namespace
{

// Pixels of the grid colour along the bottom line of the first row of a view.
int gridPixelsUnderFirstRow(QTreeWidget* view)
{
    // Lets a repaint that is still pending happen, so that the picture shows the grid as the last
    // command left it.
    QTest::qWait(20);
    const QImage shot = view->viewport()->grab().toImage();
    const QRect row = view->visualItemRect(view->topLevelItem(0));
    int count = 0;
    // Looks only at the row's bottom line, where a horizontal grid line runs. Without the grid a
    // few pixels there may still have that colour, so callers compare the count with a share of
    // the width instead of with zero.
    for (int x = 0; x < shot.width(); ++x)
        count += QColor(shot.pixel(x, row.bottom())) == GridTree::kGridColour;
    return count;
}

// One view with the command that flips its grid lines; members tells which of the two views is
// looked at.
struct GridRow {
    const char* name;
    int command;
    bool members;
};

class GridLines : public MainFixture, public ::testing::WithParamInterface<GridRow>
{
};

TEST_P(GridLines, AreDrawnAtStartAndGoAndComeWithTheirCommand)
{
    window->session().members().upsert({"Eve", "10.0.0.7", "75", "Paris", 77});
    window->membersView()->fill();
    window->session().products().assign(parseProductListFile(
        "77^7^2^Eve^Old lamp^75^Paris^40.00^3^x^10.0.0.7^lamp.htm??05/10/00^!\r\n"));
    window->productsView()->fill();
    // The cast gives both branches a common type; the two views are different classes derived from
    // QTreeWidget.
    QTreeWidget* view = GetParam().members ? static_cast<QTreeWidget*>(window->membersView())
                                           : window->productsView();
    ASSERT_GT(view->topLevelItemCount(), 0);
    // The thresholds below are shares of the width and would mean little in a very narrow view.
    ASSERT_GT(view->viewport()->width(), 40);
    const int width = view->viewport()->width();
    // In a view 400 pixels wide, more than 200 pixels must have the grid colour while the lines
    // are on, and fewer than 100 once they are off. The gap between the two keeps small drawing
    // differences from deciding the test.
    EXPECT_GT(gridPixelsUnderFirstRow(view), width / 2);
    window->command(GetParam().command);
    EXPECT_LT(gridPixelsUnderFirstRow(view), width / 4);
    window->command(GetParam().command);
    EXPECT_GT(gridPixelsUnderFirstRow(view), width / 2);
}

INSTANTIATE_TEST_SUITE_P(Views, GridLines,
                         ::testing::Values(GridRow{"Members", cmd::MembersGrid, true},
                                           GridRow{"Products", cmd::ProductsGrid, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace
{

// Returns the tool tip's own widget, so that its width can be measured, or null when no tip is
// showing.
QWidget* visibleToolTip()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "qtooltip_label" && w->isVisible())
            return w;
    return nullptr;
}

// The tool tip's text without the line breaks it was wrapped at.
QString unwrapped(QString text)
{
    return text.remove(u'\n').remove(QChar::LineSeparator);
}

TEST_F(MainFixture, ToolTipsAreHeldTo150PixelsAndKeepTheirText)
{
    // The groups start closed, and widgets that are not visible are skipped below, so the groups
    // are opened first to bring their items into the test.
    for (int g = cmd::GroupView; g <= cmd::GroupIncoming; ++g)
        window->command(g);
    int tips = 0;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->toolTip().isEmpty() || !widget->isVisible())
            continue;
        // Sent straight to the widget, which spares the test the delay a resting pointer would
        // have.
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(widget, &help);
        QWidget* tip = visibleToolTip();
        ASSERT_TRUE(tip) << widget->toolTip().toStdString();
        EXPECT_LE(tip->width(), 150) << shownText(widget->toolTip()).toStdString();
        // Counted so that the test cannot pass by finding hardly any widgets with a tip.
        ++tips;
    }
    EXPECT_GE(tips, 20); // the group buttons, the items, the online button, the hint, ...
    const QString talk = shownText(window->findChild<tv::FlatButton*>("talk")->toolTip());
    EXPECT_EQ(unwrapped(talk), "Public VoicesPress to speak and release to transmit Voice "
                               "Message to all Online Tovlets in current Category.");

    // a product's long name, markup and all
    const QString name = "<b>Lamp</b> " + QString(90, u'x') + " and  two blanks";
    // Besides the markup, the name holds two blanks in a row. Rich text normally draws such blanks
    // as one, so the tip has to protect them for the comparison below to hold.
    const QByteArray line =
        "77^7^2^Eve^" + tv::toWire(name) + "^12^Haifa^40^3^x^10.0.0.5^NONE??1/1/01^!\r\n";
    window->session().products().assign(parseProductListFile(line));
    window->productsView()->fill();
    EXPECT_EQ(unwrapped(toolTipOf(window->productsView(), 0, 1)), name);
    // The tip must still be showing, because its width is measured next.
    ASSERT_TRUE(visibleToolTip());
    EXPECT_LE(visibleToolTip()->width(), 150);
    // Takes the tip down so that it cannot be mistaken for one belonging to a later test.
    QToolTip::hideText();
}

TEST_F(MainFixture, ChatRoomRowsAreWhiteOnAnyListBackground)
{
    auto* view = window->findChild<QTreeWidget*>("ChatRoomView");
    ASSERT_TRUE(view);
    QPalette p = view->palette();
    // A strong yellow that no theme is likely to use for lists, so that a white row cannot be
    // white by accident.
    p.setColor(QPalette::Base, QColor(200, 200, 0));
    view->setPalette(p);
    window->chatRoom().addLine("Eve: hello", "10.0.0.7");
    ASSERT_EQ(view->topLevelItemCount(), 1);
    QTest::qWait(20);
    const QImage shot = view->viewport()->grab().toImage();
    const QRect row = view->visualItemRect(view->topLevelItem(0));
    // the right end of the row holds no text
    EXPECT_EQ(QColor(shot.pixel(row.right() - 3, row.center().y())), QColor(Qt::white));
    // Twenty pixels below the only row the view is empty and must show the changed colour. This
    // proves that the palette took effect and that the white belongs to the row alone.
    EXPECT_EQ(QColor(shot.pixel(row.right() - 3, row.bottom() + 20)), QColor(200, 200, 0));
}

} // namespace

namespace
{

// The window was built with a default skin, so the colour expected at its edge is the fallback for
// the skin's background.
TEST_F(MainFixture, TheCategoriesWindowStandsOnTheSkinBackground)
{
    CategoriesWindow* cats = window->categoriesWindow();
    cats->show();
    // The window must really be on the screen before it is grabbed, so that its final layout is
    // what gets measured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cats));
    const QImage shot = cats->grab().toImage();
    // the margin around the tree
    EXPECT_EQ(QColor(shot.pixel(0, shot.height() / 2)), tv::skinFallbackColour(tv::SkinBackground));
}

} // namespace
