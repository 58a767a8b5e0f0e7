// Every program of the suite as the others see it: its window answers on winbus by class
// (and title where the suite looks it up so), the command ids of its buttons and menus do
// what their clicks do, and closing the main client ends every tool it may have started.
// The installed programs run as real processes in a test root of their own.

#include "QtPrinters.h"
#include "TestRoot.h"
#include "tv/CodePage.h"
#include "tv/Identity.h"
#include "tv/LoopbackAddress.h"
#include "tv/TextFile.h"
#include "tv/Winbus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

const QStringList kPrograms = {"Tovera",       "Tv_Voice",     "Tv_Id",      "Tv_Address",
                               "Tv_Answering", "Tv_MessagerS", "Tv_Siter",   "Tv_Product",
                               "Tv_Graph1",    "Tv_Graph2",    "Tv_Browser", "Tv_Register",
                               "Tv_Chat",      "Tv_Editor",    "tv-winbus",  "Tv_Skin.rcc"};

// A test root whose programs are the installed ones, so that a program started by another
// (the main client's Tv_Voice, Tv_Id's Tv_Address) is the real one too.
struct Suite : ::testing::Test {
    tvtest::TestRoot root;
    QString address;
    QString sound;
    std::vector<std::unique_ptr<QProcess>> started;

    void SetUp() override
    {
        for (const QString& name : kPrograms) {
            const QString from = tvtest::installedRoot() + u'/' + name;
            if (!QFileInfo::exists(from))
                FAIL() << name.toStdString() << " is not installed in the test root";
            QFile::link(from, root.path(name));
        }
        address = tv::pickLoopbackAddress(231, 239, {1360, 1361, 1389, 1856}, {1355, 1356});
        ASSERT_FALSE(address.isEmpty());
        // a service nobody runs: every exchange fails quietly
        tv::writeTextFile(root.path("Data/Service.ini"),
                          tv::toWire("[Net]\nBindAddress=" + address +
                                     "\n[Hosts]\nPresence=127.230.0.2\nRequest=127.230.0.2\n"
                                     "Notice=127.230.0.2\nFtp=127.230.0.2\n"
                                     "Registration=127.230.0.2\nWebSite=127.230.0.2\n"));
        sound = root.path("sound");
        QDir().mkpath(sound);
        // an address book of one record of three fields
        tv::writeTextFile(root.path("Data/Ad.tvr"), ":Nick^Ann^Lee^\n");
    }

    void TearDown() override
    {
        // what the programs started themselves (Tv_Address from Tv_Id, Tv_Voice from the
        // main client) ends with the test
        for (const char* cls :
             {"Main32AddressClass", "MyAnswering32WClass", "ToveraBrowsr", "MainVekta32WClass"})
            tv::winbus::postCloseAll(cls);
        tv::winbus::postDestroyAll("RealTimeSpeech32WClass");
        for (const char* cls : {"Main32AddressClass", "MyAnswering32WClass", "ToveraBrowsr",
                                "MainVekta32WClass", "RealTimeSpeech32WClass"})
            tv::winbus::waitForWindowGone(cls, 5000);
        for (auto& p : started)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }

    QProcess* start(const QString& program, const QString& commandLine = {})
    {
        started.push_back(tvtest::startInRoot(
            root, program, commandLine,
            {{"QT_QPA_PLATFORM", "offscreen"}, {"TOVERA_AUDIO", "file:" + sound}}));
        return started.back().get();
    }

    void registered() { tv::IdentityStore().write({"5120", "Dan", "12", "Haifa"}); }

    // A fellow's client on the test's address: its web server (port 1360) answers every
    // visitor's line with its ID card, whose web site is a page of `web`.
    QTcpServer idServer, web;
    int visits = 0;
    void fellowServesItsCard()
    {
        ASSERT_TRUE(web.listen(QHostAddress(address), 0));
        ASSERT_TRUE(idServer.listen(QHostAddress(address), 1360));
        const QByteArray card = ":Ann\r\n:Ann\r\n:Lee\r\n:ann@example.com\r\n:http://" +
                                address.toLatin1() + ':' + QByteArray::number(web.serverPort()) +
                                "/MyPage.htm\r\n:\r\n:\r\n:\r\n:\r\n:Main 5\r\n:Haifa\r\n:\r\n:"
                                "\r\n:Israel\r\n:7777\r\n<Info>\r\n";
        QObject::connect(&idServer, &QTcpServer::newConnection, [this, card] {
            while (QTcpSocket* visitor = idServer.nextPendingConnection()) {
                QObject::connect(visitor, &QTcpSocket::readyRead, visitor, [this, visitor, card] {
                    if (!visitor->readAll().contains("\r\n"))
                        return;
                    ++visits;
                    visitor->write(card);
                    visitor->disconnectFromHost();
                });
            }
        });
    }
    // The fellow's incoming chat server (port 1361): takes every call and keeps it open.
    QTcpServer chatServer;
    void fellowTakesChats() { ASSERT_TRUE(chatServer.listen(QHostAddress(address), 1361)); }
    // Whether the browser asked `web` for the card's page.
    bool webPageAsked()
    {
        if (!QTest::qWaitFor([this] { return web.hasPendingConnections(); }, 20000))
            return false;
        QTcpSocket* peer = web.nextPendingConnection();
        QByteArray request;
        const bool whole = QTest::qWaitFor(
            [&] {
                peer->waitForReadyRead(50);
                request += peer->readAll();
                return request.contains("\r\n\r\n");
            },
            5000);
        return whole && request.startsWith("GET /MyPage.htm ");
    }
};

bool ends(QProcess* p, int ms = 10000)
{
    return QTest::qWaitFor([p] { return p->state() == QProcess::NotRunning; }, ms);
}

bool appears(const QString& cls, const QString& title = {})
{
    return tv::winbus::waitForWindow(cls, 15000, title);
}

// ---------------------------------------------------------------- the table

// One program, one window name, one message and what it does.
struct Row {
    const char* name;
    const char* program;
    const char* commandLine;
    const char* cls;
    const char* title;
    bool needsIdentity;
    // What the test posts once the window answers.
    std::function<void(Suite&, const QString& cls, const QString& title)> post;
    // Whether what the click does has happened.
    std::function<bool(Suite&, QProcess*)> happened;
    // What stands ready before the program starts (a stand-in peer).
    std::function<void(Suite&)> before = {};
};
void PrintTo(const Row& r, std::ostream* os)
{
    *os << r.name;
}

void post(int id, const QString& cls, const QString& title)
{
    EXPECT_TRUE(tv::winbus::postCommand(cls, id, title));
}

auto command(int id)
{
    return [id](Suite&, const QString& cls, const QString& title) { post(id, cls, title); };
}

auto closing()
{
    return [](Suite&, const QString& cls, const QString& title) {
        EXPECT_TRUE(tv::winbus::postClose(cls, title));
    };
}

auto destroying()
{
    return [](Suite&, const QString& cls, const QString& title) {
        EXPECT_TRUE(tv::winbus::postDestroy(cls, title));
    };
}

auto programEnds()
{
    return [](Suite&, QProcess* p) { return ends(p); };
}

auto windowAppears(const char* cls, const char* title = "")
{
    return [cls, title](Suite&, QProcess*) { return appears(cls, title); };
}

// For an ID viewer of the stand-in fellow: once the card has been read, posts the id until
// `done` (each post of it does what a click does: a click before the card is in does nothing).
auto onceTheCardIsIn(int id, std::function<bool(Suite&)> done)
{
    return [id, done](Suite& s, const QString& cls, const QString& title) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.visits >= 1; }, 15000));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                post(id, cls, title);
                return done(s);
            },
            20000));
    };
}

auto fellow()
{
    return [](Suite& s) { s.fellowServesItsCard(); };
}

bool bookHoldsTheCard(Suite& s)
{
    return QTest::qWaitFor(
        [&] {
            return tv::readFile(s.root.path("Data/Ad.tvr")).value_or("").contains("^Israel^7777^");
        },
        1000);
}

// For an ID viewer of the FTP host (whose host nobody runs): puts the card where the FTP
// job leaves it and posts 306, then "Add to List", until the book holds the card.
void cardFetchedByFtpIsParsed(Suite& s, const QString& cls, const QString& title)
{
    const QByteArray card = ":Ann\r\n:Ann\r\n:Lee\r\n:\r\n:\r\n:\r\n:\r\n:\r\n:\r\n:Main 5\r\n"
                            ":Haifa\r\n:\r\n:\r\n:Israel\r\n:7777\r\n<Info>\r\n";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !QDir(s.root.path("Data")).entryList({"Id-*"}, QDir::Dirs).isEmpty(); },
        10000));
    const QString work =
        s.root.path("Data/" + QDir(s.root.path("Data")).entryList({"Id-*"}, QDir::Dirs).value(0));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            tv::writeTextFile(work + "/Id.tvr", card);
            post(306, cls, title);
            post(303, cls, title);
            return bookHoldsTheCard(s);
        },
        20000));
}

class ProgramTable : public Suite, public ::testing::WithParamInterface<Row>
{
};

TEST_P(ProgramTable, TheWindowAnswersAndTheCommandDoesWhatItsClickDoes)
{
    const Row& row = GetParam();
    if (row.needsIdentity)
        registered();
    if (row.before)
        row.before(*this);
    // "@fellow" stands for the stand-in fellow's address
    QProcess* p = start(row.program, QString(row.commandLine).replace("@fellow", address));
    ASSERT_TRUE(appears(row.cls, row.title)) << "no window " << row.cls;
    EXPECT_TRUE(appears(row.cls)) << "not found by its class alone";
    row.post(*this, row.cls, row.title);
    EXPECT_TRUE(row.happened(*this, p));
}

// A fellow whose personal web server is this test: the browser's "go" asks it for a page.
bool browserAsksThePage(Suite& s)
{
    QTcpServer fellow;
    if (!fellow.listen(QHostAddress(s.address), 0))
        return false;
    const QString page =
        QStringLiteral("http://%1:%2/MyPage.htm").arg(s.address).arg(fellow.serverPort());
    EXPECT_TRUE(tv::winbus::setText("ToveraBrowsr", 1010, page));
    EXPECT_TRUE(tv::winbus::postCommand("ToveraBrowsr", 1135));
    if (!fellow.waitForNewConnection(10000))
        return false;
    QTcpSocket* peer = fellow.nextPendingConnection();
    QByteArray request;
    const bool whole = QTest::qWaitFor(
        [&] {
            peer->waitForReadyRead(50);
            request += peer->readAll();
            return request.contains("\r\n\r\n");
        },
        5000);
    return whole && request.startsWith("GET /MyPage.htm ");
}

const Row kRows[] = {
    {"IdViewerClose", "Tv_Id", "^1234^", "MainVekta32WClass", "", false, command(305),
     programEnds()},
    {"IdViewerViewListStartsTheAddressBook", "Tv_Id", "^1234^", "MainVekta32WClass", "", false,
     command(304), windowAppears("Main32AddressClass")},
    {"AddressBookQuit", "Tv_Address", "M", "Main32AddressClass", "", false, command(305),
     programEnds()},
    {"AddressBookUpdateWritesTheBook", "Tv_Address", "M", "Main32AddressClass", "", false,
     [](Suite& s, const QString& cls, const QString& title) {
         // a record of three fields is written back with all fifteen
         post(304, cls, title);
         (void)s;
     },
     [](Suite& s, QProcess*) {
         return QTest::qWaitFor(
             [&] { return tv::readFile(s.root.path("Data/Ad.tvr")).value_or("").count('^') == 15; },
             10000);
     }},
    {"BrowserHides", "Tv_Browser", "", "ToveraBrowsr", "", false, command(1132),
     [](Suite&, QProcess*) {
         return QTest::qWaitFor(
             [] { return tv::winbus::isVisible("ToveraBrowsr") == std::optional<bool>(false); },
             5000);
     }},
    {"BrowserGoesToTheAddressSetInto1010", "Tv_Browser", "", "ToveraBrowsr", "", false,
     [](Suite&, const QString&, const QString&) {},
     [](Suite& s, QProcess*) { return browserAsksThePage(s); }},
    {"BrowserCloses", "Tv_Browser", "", "ToveraBrowsr", "", false, command(1131), programEnds()},
    {"RegistrationCancel", "Tv_Register", "", "MainReg32WClass", "", false, command(432),
     programEnds()},
    {"IdStatisticsByTitle", "Tv_Graph1", "Ilist.tvr", "Pondo32WClass", " ID Visitors Statistics",
     false, destroying(), programEnds()},
    {"PagesStatistics", "Tv_Graph2", "H", "Vekta32MainClass", "", false, destroying(),
     programEnds()},
    {"ProductListByItsFellow", "Tv_Product", "127.230.0.9^Dan^5120#", "MainProd32WClass",
     "127.230.0.9", false, destroying(), programEnds()},
    {"Whisper", "Tv_MessagerS", "127.230.0.9^Ann^Dan^^", "MainWhisper32WClass", "", false,
     closing(), programEnds()},
    {"SendSite", "Tv_Siter", "127.230.0.9", "MainSite32WClass", "", false, closing(),
     programEnds()},
    {"MessagesCenter", "Tv_Answering", "A", "MyAnswering32WClass", "", true, closing(),
     programEnds()},
    {"Voice", "Tv_Voice", "", "RealTimeSpeech32WClass", "", false, destroying(), programEnds()},
    {"ChatUnavailableClose", "Tv_Chat", "127.230.0.9^Dan^5120^Ann^", "Main32WClassChat", "", false,
     [](Suite&, const QString&, const QString&) {},
     [](Suite&, QProcess* p) {
         // the fellow refuses the call; "Close" of the unavailable window ends the program
         return QTest::qWaitFor(
             [p] {
                 tv::winbus::postCommand("Main32WClassChat", 307);
                 return ends(p, 200);
             },
             15000);
     }},
    {"IdViewerAddToListStoresTheCard", "Tv_Id", "@fellow^Dan^5120#", "MainVekta32WClass", "", false,
     onceTheCardIsIn(303, bookHoldsTheCard),
     [](Suite& s, QProcess*) {
         const bool holds = bookHoldsTheCard(s);
         EXPECT_TRUE(holds) << tv::readFile(s.root.path("Data/Ad.tvr")).value_or("").toStdString();
         return holds;
     },
     fellow()},
    {"IdViewerImportSiteShowsTheFellowsPage", "Tv_Id", "@fellow^Dan^5120#", "MainVekta32WClass", "",
     false, onceTheCardIsIn(302, [](Suite&) { return appears("ToveraBrowsr"); }),
     [](Suite& s, QProcess*) { return s.webPageAsked(); }, fellow()},
    {"IdViewerFetchAsksTheFellowAgain", "Tv_Id", "@fellow^Dan^5120#", "MainVekta32WClass", "",
     false,
     [](Suite& s, const QString& cls, const QString& title) {
         ASSERT_TRUE(QTest::qWaitFor([&] { return s.visits >= 1; }, 15000));
         post(310, cls, title);
     },
     [](Suite& s, QProcess*) { return QTest::qWaitFor([&] { return s.visits >= 2; }, 10000); },
     fellow()},
    {"BrowserShowsAgain", "Tv_Browser", "", "ToveraBrowsr", "", false,
     [](Suite&, const QString& cls, const QString& title) {
         post(1132, cls, title);
         ASSERT_TRUE(QTest::qWaitFor(
             [] { return tv::winbus::isVisible("ToveraBrowsr") == std::optional<bool>(false); },
             5000));
         post(1133, cls, title);
     },
     [](Suite&, QProcess*) {
         return QTest::qWaitFor(
             [] { return tv::winbus::isVisible("ToveraBrowsr") == std::optional<bool>(true); },
             5000);
     }},
    {"IdStatisticsViewIdStartsTheViewer", "Tv_Graph1", "Ilist.tvr", "Pondo32WClass",
     " ID Visitors Statistics", false, command(149), windowAppears("MainVekta32WClass")},
    {"IdStatisticsSendMessageOpensASendWindow", "Tv_Graph1", "Ilist.tvr", "Pondo32WClass",
     " ID Visitors Statistics", true, command(150), windowAppears("MyAnswering32WClass")},
    {"PagesStatisticsViewIdStartsTheViewer", "Tv_Graph2", "H", "Vekta32MainClass", "", false,
     command(149), windowAppears("MainVekta32WClass")},
    {"PagesStatisticsSendMessageOpensASendWindow", "Tv_Graph2", "H", "Vekta32MainClass", "", true,
     command(150), windowAppears("MyAnswering32WClass")},
    {"SendWindow", "Tv_Answering", "S7777^Ann", "MyAnswering32WClass", "", true, closing(),
     programEnds()},
    {"MainClientMyIdsListStartsTheAddressBook", "Tovera", "", "TheMain32WClass", "", true,
     command(87), windowAppears("Main32AddressClass")},
    {"IdViewerParsesTheCardTheFtpJobFetched", "Tv_Id", "^7777^", "MainVekta32WClass", "", false,
     cardFetchedByFtpIsParsed, [](Suite& s, QProcess*) { return bookHoldsTheCard(s); }},
    {"ChatViewIdAsksTheFellowForItsCard", "Tv_Chat", "@fellow^Dan^5120^Ann^", "Main32WClassChat",
     "", false, command(302),
     [](Suite& s, QProcess*) {
         return appears("MainVekta32WClass") &&
                QTest::qWaitFor([&] { return s.visits >= 1; }, 15000);
     },
     [](Suite& s) {
         s.fellowTakesChats();
         s.fellowServesItsCard();
     }},
};

INSTANTIATE_TEST_SUITE_P(Programs, ProgramTable, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- several at once

TEST_F(Suite, SeveralIdViewersAreAllFoundAndAllClosed)
{
    QProcess* first = start("Tv_Id", "^1^");
    ASSERT_TRUE(appears("MainVekta32WClass"));
    QProcess* second = start("Tv_Id", "^2^");
    QProcess* third = start("Tv_Id", "^3^");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QDir(root.path("Data")).entryList({"Id-*"}, QDir::Dirs).size() == 3; },
        15000));
    // the first goes; the others are still found by their class
    ASSERT_TRUE(tv::winbus::postCommand("MainVekta32WClass", 305));
    ASSERT_TRUE(ends(first));
    EXPECT_TRUE(tv::winbus::find("MainVekta32WClass"));
    EXPECT_EQ(tv::winbus::postCloseAll("MainVekta32WClass"), 2);
    EXPECT_TRUE(ends(second));
    EXPECT_TRUE(ends(third));
    EXPECT_TRUE(QDir(root.path("Data")).entryList({"Id-*"}, QDir::Dirs).isEmpty());
}

TEST_F(Suite, AKilledIdViewerLeavesNoWorkFolderBehindTheNextRun)
{
    QProcess* killed = start("Tv_Id", "^1^");
    ASSERT_TRUE(appears("MainVekta32WClass"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !QDir(root.path("Data")).entryList({"Id-*"}, QDir::Dirs).isEmpty(); }, 10000));
    const QString left = QDir(root.path("Data")).entryList({"Id-*"}, QDir::Dirs).value(0);
    killed->kill();
    ASSERT_TRUE(ends(killed));
    ASSERT_TRUE(QFileInfo::exists(root.path("Data/" + left)));
    start("Tv_Id", "^2^");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !QFileInfo::exists(root.path("Data/" + left)); }, 10000));
}

TEST_F(Suite, ASecondStartOfTheAddressBookEndsAndLeavesTheFirst)
{
    QProcess* first = start("Tv_Address", "M");
    ASSERT_TRUE(appears("Main32AddressClass"));
    QProcess* second = start("Tv_Address", "I");
    ASSERT_TRUE(ends(second));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(tv::winbus::isVisible("Main32AddressClass"), std::optional<bool>(true));
}

// ---------------------------------------------------------------- the main client's end

TEST_F(Suite, ClosingTheMainClientEndsEveryToolItMayHaveStarted)
{
    registered();
    tv::writeTextFile(root.path("Data/He.tvr"), "0\n"); // no help window
    tv::writeTextFile(root.path("Data/Ad.tvr"), "");
    QProcess* main = start("Tovera");
    ASSERT_TRUE(appears("TheMain32WClass"));
    // the main client starts the voice program itself
    ASSERT_TRUE(appears("RealTimeSpeech32WClass"));
    struct Tool {
        const char* program;
        const char* commandLine;
        const char* cls;
        const char* title;
    };
    const Tool tools[] = {
        {"Tv_Id", "^1^", "MainVekta32WClass", ""},
        {"Tv_Id", "^2^", "MainVekta32WClass", ""},
        {"Tv_Address", "M", "Main32AddressClass", ""},
        // a send window first (found by class while it is the only one), then the center
        {"Tv_Answering", "S7777^Ann", "MyAnswering32WClass", ""},
        {"Tv_Answering", "A", "MyAnswering32WClass", ""},
        {"Tv_MessagerS", "127.230.0.9^Ann^Dan^^", "MainWhisper32WClass", ""},
        {"Tv_Siter", "127.230.0.9", "MainSite32WClass", ""},
        {"Tv_Product", "127.230.0.9^Dan^5120#", "MainProd32WClass", "127.230.0.9"},
        {"Tv_Product", "127.230.0.8^Dan^5120#", "MainProd32WClass", "127.230.0.8"},
        {"Tv_Graph1", "Ilist.tvr", "Pondo32WClass", " ID Visitors Statistics"},
        {"Tv_Graph1", "Plist.tvr", "Pondo32WClass", " Product List Visitors Statistics"},
        {"Tv_Graph2", "H", "Vekta32MainClass", ""},
        {"Tv_Browser", "", "ToveraBrowsr", ""},
    };
    std::vector<QProcess*> running;
    for (const Tool& t : tools) {
        running.push_back(start(t.program, t.commandLine));
        ASSERT_TRUE(appears(t.cls, t.title)) << t.program << " " << t.commandLine;
    }
    // the center holds its class name beside the send window
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return tv::winbus::isVisible("MyAnswering32WClass").has_value(); }, 15000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QDir(root.path("Data")).entryList({"Id-*"}, QDir::Dirs).size() == 2; },
        10000));

    ASSERT_TRUE(tv::winbus::postClose("TheMain32WClass")); // offline: ends at once
    ASSERT_TRUE(ends(main, 15000));
    // the voice program had ended before its main client
    EXPECT_FALSE(tv::winbus::find("RealTimeSpeech32WClass"));
    for (std::size_t i = 0; i < running.size(); ++i)
        EXPECT_TRUE(ends(running[i])) << tools[i].program << " " << tools[i].commandLine;
    EXPECT_TRUE(QDir(root.path("Data")).entryList({"Id-*"}, QDir::Dirs).isEmpty());
}

TEST_F(Suite, TheVoiceProgramEndsWhenItsMainClientIsKilled)
{
    registered();
    tv::writeTextFile(root.path("Data/He.tvr"), "0\n");
    QProcess* main = start("Tovera");
    ASSERT_TRUE(appears("TheMain32WClass"));
    ASSERT_TRUE(appears("RealTimeSpeech32WClass"));
    main->kill();
    ASSERT_TRUE(ends(main));
    EXPECT_TRUE(QTest::qWaitFor([] { return !tv::winbus::find("RealTimeSpeech32WClass"); }, 10000));
}

} // namespace
