// The main window's paths seen from outside: the chat input, the permission toggles and their
// LEDs, the chat room at an exchange, the members view's popup and sort, the category hint's
// blinking and what closing posts to the title-addressed windows.
#include "Background.h"
#include "FakeService.h"
#include "MainWindow.h"
#include "SmallWindows.h"
#include "TestRoot.h"
#include "Views.h"
#ifdef TV_WINBUS_PEER
#include "WinbusPeer.h"
#endif
#include "tv/FlatButton.h"
#include "tv/LoopbackAddress.h"
#include "tv/Skin.h"
#include "tv/Winbus.h"

#include "ChatRoom.h"
#include "ChatServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tv::client;

namespace
{

// The number 5120 is also what makes a row of the members view the user's own.
const tv::Identity kDan{"5120", "Dan", "12", "Haifa"};

// Starts each test with a shown window that is still offline. The root, service and skin are
// declared before the window and so outlive it.
struct MainPaths : ::testing::Test {
    tvtest::TestRoot root;
    tvtest::FakeService svc;
    tv::Skin skin = tv::Skin::loadFrom(tvtest::installedRoot() + "/Tv_Skin.rcc");
    std::unique_ptr<MainWindow> window;
    void SetUp() override
    {
        // A loopback address of this test's own for the window's fixed ports, so tests run
        // side by side.
        tv::ServiceSettings settings = svc.settings();
        settings.bindAddress =
            tv::pickLoopbackAddress(176, 177, {1360, 1361}, {1349, 1355, 1356, 1357});
        ASSERT_FALSE(settings.bindAddress.isEmpty());
        window = std::make_unique<MainWindow>(kDan, settings, skin);
        window->resize(900, 600);
        window->show();
        // Later tests send real mouse and key events, which need the window on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Goes online in the Meeting Place and waits until the exchange is over.
    void goOnline()
    {
        // Activating a category goes online through the same path as a user's choice. The wait
        // also asks for an idle queue, because requests may still run after the session has become
        // online.
        window->categoriesWindow()->activate(window->categoriesWindow()->itemOfOrdinal(1));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window->session().online() && window->session().requests().idle(); },
            5000));
    }
};

// ---------------------------------------------------------------- the chat input

struct EnterRow {
    // One case of the Enter key: whether a member is listed beforehand, and whether the typed text
    // must then still be in the input.
    const char* name;
    bool withMember;
    bool kept;
};
// Makes the test framework print the row's name in its messages instead of the raw bytes of the
// struct.
void PrintTo(const EnterRow& r, std::ostream* os)
{
    *os << r.name;
}

class ChatInputEnter : public MainPaths, public ::testing::WithParamInterface<EnterRow>
{
};

// Enter needs someone to send to. With an empty members list the text stays for another try and no
// line is added to the room; with a member listed the input is emptied.
TEST_P(ChatInputEnter, SendsToTheMembersListedOrKeepsTheText)
{
    // The member's address is the local machine, so the line sent to it goes nowhere else.
    if (GetParam().withMember)
        window->session().members().upsert({"Eve", "127.0.0.1", "75", "Paris", 77});
    QLineEdit* input = window->chatInput();
    input->setFocus();
    // Typed as key events rather than set as text, so that the window's own handling of Enter
    // runs.
    QTest::keyClicks(input, "hello room");
    QTest::keyClick(input, Qt::Key_Return);
    if (GetParam().kept) {
        EXPECT_EQ(input->text(), "hello room");
        EXPECT_EQ(window->chatRoom().lines().size(), 0);
    } else {
        EXPECT_EQ(input->text(), QString());
    }
}

// The last argument turns the row's name into the test's name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(MainWindow, ChatInputEnter,
                         ::testing::Values(EnterRow{"NoMembersKeepsTheText", false, true},
                                           EnterRow{"AMemberListedTakesTheLine", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- permissions and LEDs

struct ToggleRow {
    // Joins a command with a function that reads the state from the listening object itself. The
    // test can thus compare the window's idea of a permission with what is really in force.
    const char* name;
    int command;
    bool (*enabled)(MainWindow&);
};
void PrintTo(const ToggleRow& r, std::ostream* os)
{
    *os << r.name;
}

class PermissionToggle : public MainPaths, public ::testing::WithParamInterface<ToggleRow>
{
protected:
    QImage led()
    {
        // The label's object name is built from the command's number, so command 82 would look for
        // "Led82". A missing label gives a null image, which differs from both LED pictures.
        auto* label = window->findChild<QLabel*>(QStringLiteral("Led%1").arg(GetParam().command));
        return label ? label->pixmap().toImage() : QImage();
    }
    QImage picture(const char* name) { return skin.picture(QString::fromLatin1(name)).toImage(); }
};

// Checks three things at each step, because the window's flag, the listener and the LED could
// drift apart. The second command proves that the way back works too.
TEST_P(PermissionToggle, FlipsTheListenerAndItsLed)
{
    const QImage yes = picture("Led_YesPermision"), no = picture("Led_NoPermision");
    // Without these two checks a missing skin would make both pictures null, and comparing the LED
    // with them would tell nothing.
    ASSERT_FALSE(yes.isNull());
    ASSERT_NE(yes, no);
    EXPECT_TRUE(window->permission(GetParam().command));
    EXPECT_TRUE(GetParam().enabled(*window));
    EXPECT_EQ(led(), yes);

    window->command(GetParam().command);
    EXPECT_FALSE(window->permission(GetParam().command));
    EXPECT_FALSE(GetParam().enabled(*window));
    EXPECT_EQ(led(), no);

    window->command(GetParam().command);
    EXPECT_TRUE(window->permission(GetParam().command));
    EXPECT_TRUE(GetParam().enabled(*window));
    EXPECT_EQ(led(), yes);
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, PermissionToggle,
    ::testing::Values(ToggleRow{"Chats82", cmd::Chats,
                                [](MainWindow& w) { return w.chatServer().chatsEnabled(); }},
                      ToggleRow{"Sites89", cmd::Sites,
                                [](MainWindow& w) { return w.chatRoom().sitesEnabled(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the chat room

TEST_F(MainPaths, AnExchangeEmptiesTheChatRoom)
{
    // Fills the room before going online, so that the emptying can be told from a room that never
    // held anything.
    window->chatRoom().addLine("Eve> before", "10.0.0.7");
    window->chatRoom().addLine("Bob> also before", "10.0.0.8");
    ASSERT_EQ(window->chatRoom().lines().size(), 2);
    goOnline();
    EXPECT_EQ(window->chatRoom().lines().size(), 0);
    // Lines that come after the exchange stay.
    window->chatRoom().addLine("Eve> after", "10.0.0.7");
    EXPECT_EQ(window->chatRoom().lines().size(), 1);
}

// ---------------------------------------------------------------- the members view

// Picks the popup's item `downs` rows down once the popup is open.
void pickFromPopup(int downs)
{
    // Has to be armed before the click that opens the popup, since that click does not return
    // while the popup is open. The first Down selects the first item, so downs counts from 1.
    QTimer::singleShot(100, [downs] {
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_TRUE(menu);
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
}

// Reads the texts from top to bottom as the view shows them now, so it must be called again after
// each sort.
QStringList column(QTreeWidget* view, int c)
{
    QStringList out;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        out << view->topLevelItem(i)->text(c);
    return out;
}

// Covers both kinds of row: the user's own, which must open nothing, and another member's, whose
// popup starts a program with that member's data.
TEST_F(MainPaths, AFellowsRowOpensThePopupAndItsItemStartsTheTool)
{
    // A stand-in Tv_Chat in the install root that notes the command line it was given.
    const QString program = root.path("Tv_Chat");
    const QString noted = root.path("Tv_Chat.args");
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes to a ".part" file and then renames it. The final name therefore
        // appears only with its full content, and waiting for the file to exist is enough.
        f.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.args.part\" && mv \"$0.args.part\" "
                "\"$0.args\"\n");
        // Closed before it is used: the content has to be on disk, and a file still open for
        // writing cannot be executed.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Number 5120 is the window's own identity, so this row is the user's own and the next one is
    // a fellow's.
    window->session().members().upsert({"Dan", "10.0.0.1", "12", "Haifa", 5120});
    window->session().members().upsert({"Eve", "10.0.0.7", "75", "Paris", 77});
    MembersView* view = window->membersView();
    view->fill();
    ASSERT_EQ(view->topLevelItemCount(), 2);

    // The user's own row offers nothing. A popup would run its own loop inside the click,
    // where the probe finds it.
    bool popupOnOwnRow = false;
    // Set to zero so that it fires as soon as a popup's loop runs. If no popup opens, the click
    // returns and the probe is stopped before it can catch anything later.
    QTimer probe;
    probe.setSingleShot(true);
    QObject::connect(&probe, &QTimer::timeout, [&popupOnOwnRow] {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            popupOnOwnRow = true;
            // Ends the popup's loop; otherwise the click would not return and the test would hang
            // instead of failing.
            menu->close();
        }
    });
    probe.start(0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualItemRect(view->topLevelItem(0)).center());
    probe.stop();
    EXPECT_FALSE(popupOnOwnRow);

    // A fellow's row: the seven items; " Chat" (third) starts Tv_Chat with the fellow.
    QStringList captions;
    // The captions are read while the menu is open, as the items may no longer exist once the
    // click has returned.
    QTimer::singleShot(100, [&captions] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        for (QAction* a : menu->actions())
            captions << a->text();
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualItemRect(view->topLevelItem(1)).center());
    EXPECT_EQ(captions, (QStringList{" View ID", " Product List", " Chat", " Whisper",
                                     " Voice Chat", " Send Site", " Get Default Site"}));
    // The program runs as a process of its own, so its note appears some time after the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(noted); }, 5000));
    QFile args(noted);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // The order is the fellow's address, the user's own nickname and number, then the fellow's
    // nickname.
    EXPECT_EQ(args.readAll(), "10.0.0.7^Dan^5120^Eve^");
}

// The values are chosen so that the right comparison and a plain text comparison give different
// orders in each column.
TEST_F(MainPaths, MembersSortFromTheHeaderPopup)
{
    // Country indexes 9, 75 and 100: as numbers 9 < 75 < 100, as text "100" < "75" < "9".
    window->session().members().upsert({"bob", "10.0.0.2", "100", "Zurich", 2});
    window->session().members().upsert({"Ann", "10.0.0.3", "9", "athens", 3});
    window->session().members().upsert({"Cid", "10.0.0.4", "75", "Berlin", 4});
    MembersView* view = window->membersView();
    view->fill();
    const auto nicknames = [&] { return column(view, 0); };

    // Clicks the middle of the column's header. The pick is armed first, because the popup blocks
    // inside the click.
    const auto click = [&](int c, int downs) {
        pickFromPopup(downs);
        QHeaderView* header = view->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                                 header->height() / 2));
    };
    // With case regarded, "bob" would come last, after "Cid".
    click(0, 1); // " Ascending": nicknames without regard to case
    EXPECT_EQ(nicknames(), (QStringList{"Ann", "bob", "Cid"}));
    click(0, 2); // " Descending"
    EXPECT_EQ(nicknames(), (QStringList{"Cid", "bob", "Ann"}));
    // The indexes 9, 75 and 100 belong to Ann, Cid and bob. Sorted as text the result would be
    // bob, Cid, Ann.
    click(1, 1); // country index as a number
    EXPECT_EQ(nicknames(), (QStringList{"Ann", "Cid", "bob"}));
    // The cities are athens, Berlin and Zurich; with case regarded, athens would come last. The
    // order equals the one before, so the descending click that follows shows that this column is
    // the one sorted.
    click(2, 1); // city without regard to case
    EXPECT_EQ(nicknames(), (QStringList{"Ann", "Cid", "bob"}));
    click(2, 2);
    EXPECT_EQ(nicknames(), (QStringList{"bob", "Cid", "Ann"}));
}

// ---------------------------------------------------------------- the category hint

TEST_F(MainPaths, TheHintTimerBlinksTheCategoryHintThenLeavesItStill)
{
    // The hint moves by getting leading spaces: two, then four. The test must see both and then
    // the unindented text for good.
    const QString still = "<- Click to select a category.";
    ASSERT_EQ(window->categoryHint(), still);
    QStringList seen;
    QElapsedTimer sinceChange;
    sinceChange.start();
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        // Stores a caption only when it differs from the last one, so the list holds changes and
        // not samples. The clock restarts with it and tells how long the current caption has
        // stood.
        if (seen.isEmpty() || seen.last() != window->categoryHint()) {
            seen << window->categoryHint();
            sinceChange.restart();
        }
    });
    sampler.start(10);
    window->startBackground();
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.contains("    " + still); }, 5000));
    EXPECT_TRUE(seen.contains("  " + still));
    // After its seventeen ticks the hint stands still.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return seen.last() == still && sinceChange.elapsed() > 4 * kHintBlinkTickMs; },
        10000))
        << seen.join(u'|').toStdString();
    // A lower bound and not an exact count, because the sampler can miss a change when the machine
    // is busy.
    EXPECT_GE(seen.size(), 9);
}

// ---------------------------------------------------------------- closing

#ifdef TV_WINBUS_PEER
TEST_F(MainPaths, ClosingPostsToTheOtherProgramsInTheirOrder)
{
    // Every post of the closing as it leaves this process, whether or not a window takes it.
    QStringList posted;
    // Called in this process for each post, so it also shows posts that no window receives. Each
    // is noted as "kind class [title]", with empty brackets when there is no title.
    tv::winbus::setPostObserver(
        [&](const QString& cls, const QString& title, const tv::winbus::Message& m) {
            posted << QStringLiteral("%1 %2 [%3]").arg(int(m.kind)).arg(cls, title);
        });
    // The observer refers to the local list and the window outlives this function, so it has to be
    // removed before the list goes, also when an assertion ends the test early.
    const auto stop = qScopeGuard([] { tv::winbus::setPostObserver({}); });
    // Tools are closed only if they are there, so one has to be running for the last expected
    // entry to appear.
    tvtest::WinbusPeer siter({"--class", "MainSite32WClass", "--stay"});
    ASSERT_TRUE(siter.waitReady());

    QSignalSpy ended(window.get(), &MainWindow::ended);
    window->close(); // offline: ends at once
    ASSERT_EQ(ended.count(), 1);
    using K = tv::winbus::Kind;
    // Builds the same text form as the observer, so the two lists can be compared directly.
    const auto line = [](K kind, const char* cls, const char* title = "") {
        return QStringLiteral("%1 %2 [%3]")
            .arg(int(kind))
            .arg(QLatin1String(cls), QLatin1String(title));
    };
    // The voice program first; the browser is asked to close, the product list, ID and both
    // statistics windows are destroyed, the statistics ones by their titles; then the tools
    // that are there are closed.
    const QStringList expected = {
        line(K::Destroy, "RealTimeSpeech32WClass"),
        line(K::Command, "ToveraBrowsr"),
        line(K::Destroy, "MainProd32WClass"),
        line(K::Destroy, "Vekta32MainClass"),
        line(K::Destroy, "Pondo32WClass", " ID Visitors Statistics"),
        line(K::Destroy, "Pondo32WClass", " Product List Visitors Statistics"),
        line(K::Close, "MainSite32WClass"),
    };
    // Other posts may come before the closing, so the comparison starts at the voice program's
    // entry. From there the expected entries must follow with nothing between them; posts after
    // them are ignored.
    const qsizetype first = posted.indexOf(expected.first());
    ASSERT_GE(first, 0) << posted.join(u'\n').toStdString();
    EXPECT_EQ(posted.mid(first, expected.size()), expected) << posted.join(u'\n').toStdString();
}

// Three windows share one class here, so only the title can tell which of them the closing may
// destroy.
TEST_F(MainPaths, ClosingDestroysBothStatisticsWindowsByTheirTitles)
{
    const QString cls = QStringLiteral("Pondo32WClass");
    tvtest::WinbusPeer ids({"--class", cls, "--title", " ID Visitors Statistics", "--stay"});
    tvtest::WinbusPeer products(
        {"--class", cls, "--title", " Product List Visitors Statistics", "--stay"});
    // The control case: same class, but a title the closing does not address.
    tvtest::WinbusPeer other({"--class", cls, "--title", " Other Statistics", "--stay"});
    // A tool that is closed rather than destroyed.
    tvtest::WinbusPeer siter({"--class", "MainSite32WClass", "--stay"});
    ASSERT_TRUE(ids.waitReady());
    ASSERT_TRUE(products.waitReady());
    ASSERT_TRUE(other.waitReady());
    ASSERT_TRUE(siter.waitReady());

    QSignalSpy ended(window.get(), &MainWindow::ended);
    window->close(); // offline: ends at once
    ASSERT_EQ(ended.count(), 1);
    ASSERT_TRUE(ids.waitReceived(1));
    ASSERT_TRUE(products.waitReceived(1));
    ASSERT_TRUE(siter.waitReceived(1));
    EXPECT_EQ(ids.received(), QStringList{"destroy"});
    EXPECT_EQ(products.received(), QStringList{"destroy"});
    EXPECT_EQ(siter.received(), QStringList{"close"});
    // The window of another title is not the main client's to end: a command posted to it
    // now arrives after anything the closing sent it.
    ASSERT_TRUE(tv::winbus::postCommand(cls, 7, " Other Statistics"));
    // One message is enough to wait for: a wrongly sent destroy would have arrived first, and the
    // list would not be the single command.
    ASSERT_TRUE(other.waitReceived(1));
    EXPECT_EQ(other.received(), QStringList{"command 7"});
}
#endif

// ---------------------------------------------------------------- sound

// Notes what the window asks of its player.
class RecordingPlayer : public SoundPlayer
{
public:
    // The window takes ownership of the player, so the log is shared: the test keeps its own hold
    // on it and can read what was noted.
    explicit RecordingPlayer(std::shared_ptr<QStringList> log) : log_(std::move(log)) {}
    void play(Sound s) override { *log_ << (s == Sound::Hover ? "play hover" : "play busy"); }
    void stop(Sound s) override { *log_ << (s == Sound::Hover ? "stop hover" : "stop busy"); }
    void beep() override { *log_ << "beep"; }

private:
    std::shared_ptr<QStringList> log_;
};

// Each cause runs twice in one test, first with sound on and then with it off, so it has to work
// from the state its first run leaves behind.
struct SoundRow {
    const char* name;
    void (*cause)(MainPaths&);
    const char* played;
};
void PrintTo(const SoundRow& r, std::ostream* os)
{
    *os << r.name;
}

class SoundOption : public MainPaths, public ::testing::WithParamInterface<SoundRow>
{
protected:
    // The base must run first, since it creates the window that the player is given to.
    void SetUp() override
    {
        MainPaths::SetUp();
        window->setSoundPlayer(std::make_unique<RecordingPlayer>(log));
    }
    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
};

// The first half proves that the cause really makes its sound; without it, the silence in the
// second half would mean nothing.
TEST_P(SoundOption, PlaysWhenOnAndNothingWhenOff)
{
    GetParam().cause(*this);
    EXPECT_TRUE(log->contains(GetParam().played)) << log->join(u',').toStdString();
    // Emptied so that the sounds of the first run do not count against the second.
    log->clear();
    window->command(cmd::Sound);
    ASSERT_FALSE(window->soundOn());
    GetParam().cause(*this);
    // Only the starting of sounds is forbidden; a "stop" entry may still be noted while sound is
    // off.
    EXPECT_FALSE(log->contains("play hover") || log->contains("play busy") || log->contains("beep"))
        << log->join(u',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, SoundOption,
    ::testing::Values(
        SoundRow{"HoverOverALeftItem",
                 [](MainPaths& t) {
                     // The same command at the end of this cause switches the group back, so the
                     // second run finds the item shown again and not hidden.
                     t.window->command(cmd::GroupIncoming); // shows " Chats" and " Sites"
                     tv::FlatButton* item = nullptr;
                     for (tv::FlatButton* b : t.window->findChildren<tv::FlatButton*>())
                         if (b->text() == " Chats")
                             item = b;
                     ASSERT_TRUE(item);
                     const QPointF at(item->width() / 2.0, item->height() / 2.0);
                     // Made by hand so that the test does not depend on where the real pointer is.
                     // It is delivered directly, so any sound is noted before the next statement.
                     QEnterEvent enter(at, item->mapTo(t.window.get(), at), item->mapToGlobal(at));
                     QCoreApplication::sendEvent(item, &enter);
                     t.window->command(cmd::GroupIncoming);
                 },
                 "play hover"},
        SoundRow{"BusyDuringAnExchange",
                 [](MainPaths& t) {
                     // Going online and going offline are both exchanges. The first run does the
                     // one and the second the other, so neither needs a reset in between.
                     const bool wasOnline = t.window->session().online();
                     if (wasOnline)
                         t.window->command(cmd::OnlineButton);
                     else
                         t.goOnline();
                     ASSERT_TRUE(QTest::qWaitFor(
                         [&] {
                             // Waits for the change of state and for the end of the busy state, so
                             // that the next step does not fall into a running exchange.
                             return t.window->session().online() != wasOnline && !t.window->busy();
                         },
                         5000));
                 },
                 "play busy"},
        SoundRow{"BeepOfAnAnnouncement", [](MainPaths& t) { emit t.window->session().beep(); },
                 "beep"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainPaths, TurningSoundOffStopsTheBusyLoop)
{
    auto log = std::make_shared<QStringList>();
    window->setSoundPlayer(std::make_unique<RecordingPlayer>(log));
    // Keeps the exchange open for the whole test. The stop that is noted below can then come only
    // from the sound option, not from the exchange ending.
    svc.presenceAnswers = {QByteArray()}; // the exchange waits on a silent server
    window->categoriesWindow()->activate(window->categoriesWindow()->itemOfOrdinal(1));
    ASSERT_TRUE(window->busy());
    // Compared as a whole list: the loop is started once and nothing has stopped it yet.
    ASSERT_EQ(*log, QStringList{"play busy"});
    window->command(cmd::Sound);
    EXPECT_EQ(*log, (QStringList{"play busy", "stop busy"}));
}

} // namespace
