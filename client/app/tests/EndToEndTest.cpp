// The main client against the reference service: two simulated users going online,
// meeting, publishing and leaving, with real sockets on loopback addresses of their own.

#include "FakeService.h"
#include "MainWindow.h"
#include "OnlineSession.h"
#include "QtPrinters.h"
#include "ServiceHarness.h"
#include "SimUser.h"
#include "TestRoot.h"
#include "Views.h"
#include "tv/CodePage.h"
#include "tv/TextFile.h"

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

using namespace tv::client;

namespace
{

// The longest wait, in milliseconds, for a state to be reached. The waits return as soon as their
// condition holds, so only a failing run spends all of it.
constexpr int kWait = 10000;

// Each test gets a service of its own, started in SetUp before the test body runs. It is a member
// of the fixture, so it outlives the sessions and windows that a test holds as local variables and
// that talk to it until they are destroyed.
struct EndToEnd : ::testing::Test {
    std::unique_ptr<tvtest::ServiceHarness> service;

    void SetUp() override
    {
        tvtest::ServiceOptions o;
        // The range 200 to 209 must not overlap 210 to 219: the last test of this fixture starts a
        // second harness on those while this one is still running.
        o.secondLo = 200;
        o.secondHi = 209;
        o.ftp = false;
        service = std::make_unique<tvtest::ServiceHarness>(o);
        // A fatal failure here keeps the test body from running, so the tests may use the service
        // without checking it.
        ASSERT_TRUE(service->start()) << service->errorText().toStdString();
    }

    // A registered user with a session bound on the user's own address.
    struct Client {
        // The order of the members matters: they are destroyed from the last to the first, so the
        // session goes before the identity and the user whose root folder and address it was
        // given.
        std::unique_ptr<tvtest::SimUser> user;
        tv::Identity identity;
        std::unique_ptr<OnlineSession> session;
    };
    // Registers the nickname with the service, writes the user's Pron file when content is given,
    // and only then builds the session and starts its listeners. The function returns a value, so
    // it cannot use ASSERT: a failed registration is recorded and the client goes on with an empty
    // identity.
    Client client(const QString& nickname, const QByteArray& pron = {})
    {
        Client c;
        c.user = std::make_unique<tvtest::SimUser>(*service);
        const auto id = c.user->registerAccount(nickname);
        EXPECT_TRUE(id);
        c.identity = id.value_or(tv::Identity{});
        if (!pron.isEmpty())
            tv::writeTextFile(c.user->path("Www/Pron.tvr"), pron);
        // The settings are made for the user's own address and the session works in the user's own
        // root, which keeps two clients in this one process apart.
        c.session = std::make_unique<OnlineSession>(
            c.identity, service->clientSettings(c.user->address()), c.user->root());
        EXPECT_TRUE(c.session->startListeners());
        return c;
    }

    // Puts a product into a category by sending the service one raw line from the owner's address;
    // the owner's session takes no part. For Eve, 31 and "Old lamp" the line is F:^, her number,
    // then ^0^31^2^Eve^Old lamp^12^Haifa^40.00^3^lamp.htm^. The price 40.00 and the currency 3
    // come back in the products view's test.
    void publish(const Client& owner, int category, const QByteArray& product)
    {
        const QByteArray line = "F:^" + tv::toWire(owner.identity.number) + "^0^" +
                                QByteArray::number(category) + "^2^" +
                                tv::toWire(owner.identity.nickname) + "^" + product +
                                "^12^Haifa^40.00^3^lamp.htm^\r\n";
        // A failed ASSERT leaves only this helper, not the test that called it; the test shows the
        // lack later, when it counts the products.
        ASSERT_TRUE(
            service->exchange(service->ports().requestPort, line, 5000, owner.user->address()));
    }

    // Being online is not enough to go on: the request queue must be empty too, or the next step
    // would start while earlier requests are still under way.
    static bool online(Client& c) { return c.session->online() && c.session->requests().idle(); }
};

// Follows one pair of users through Dan's eyes: he is alone, Eve arrives, Eve leaves, Dan moves to
// another category. Each stage starts from the state the one before it waited for, so the stages
// cannot be reordered.
TEST_F(EndToEnd, MembersAndOwnerStatesFollowEachOther)
{
    Client eve = client("Eve", "1\n31\n");
    Client dan = client("Dan");
    publish(eve, 31, "Old lamp");
    publish(eve, 31, "Chair");
    publish(eve, 31, "Table");

    // Dan alone: the list holds Eve's three products, owner offline
    QSignalSpy danProducts(dan.session.get(), &OnlineSession::productsChanged);
    // The spy above has to exist before this call, or a change announced early would be missed and
    // the wait would run out.
    dan.session->chooseCategory(31);
    ASSERT_TRUE(danProducts.wait(kWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return online(dan); }, kWait));
    // This has to be a fatal check: the loop below would pass without testing anything if the list
    // were empty.
    ASSERT_EQ(dan.session->products().records().size(), 3u);
    for (const auto& r : dan.session->products().records())
        EXPECT_EQ(r.marker, '*');
    // The one member is Dan himself; Eve is registered but has not gone online.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dan.session->members().size() == 1; }, kWait));
    EXPECT_FALSE(QFile::exists(dan.user->path("31.txt")));

    // Eve comes online: Dan sees her as a member and her products turn online with her IP
    eve.session->chooseCategory(31);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dan.session->members().size() == 2; }, kWait));
    EXPECT_EQ(dan.session->members().byNumber(eve.identity.number.toInt())->ip,
              eve.user->address());
    // The product marks are waited for apart from the member list, since one can change before the
    // other. An empty list would satisfy all_of as well; the three records asserted earlier are
    // what give this check its weight.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& recs = dan.session->products().records();
            return std::all_of(recs.begin(), recs.end(),
                               [](const ProductRecord& r) { return r.online(); });
        },
        kWait));
    for (const auto& r : dan.session->products().records())
        EXPECT_EQ(r.ownerIp, eve.user->address());
    // Eve must have finished going online, her own member list included, before she is told to
    // leave.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return online(eve) && eve.session->members().size() == 2; }, kWait));

    // Eve leaves: she is gone from Dan's members and her products are offline again
    eve.session->goOffline();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dan.session->members().size() == 1; }, kWait));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& recs = dan.session->products().records();
            return std::none_of(recs.begin(), recs.end(),
                                [](const ProductRecord& r) { return r.online(); });
        },
        kWait));
    EXPECT_FALSE(eve.session->online());

    // Dan changes category: both lists are reloaded for the new one
    dan.session->chooseCategory(40);
    // An empty list proves something only together with the category: nothing was published in 40,
    // and the list has to be empty because 40 was loaded, not because 31 was just cleared.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return online(dan) && dan.session->currentCategory() == "40" &&
                   dan.session->products().records().empty();
        },
        kWait));
    EXPECT_EQ(dan.session->previousCategory(), "31");
    // Dan is again the only member, now of category 40.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dan.session->members().size() == 1; }, kWait));
}

// A refusal must leave the session as it was before the attempt: offline, and with no category
// taken over from the failed choice.
TEST_F(EndToEnd, RefusedPresenceKeepsTheState)
{
    Client dan = client("Dan");
    // The number stays that of a real account and only the nickname is changed, so the refusal
    // comes from the two not matching rather than from an unknown number.
    tv::Identity wrong = dan.identity;
    wrong.nickname = "Mallory"; // not the account's nickname: the presence server refuses
    dan.session->setIdentity(wrong);
    QSignalSpy display(dan.session.get(), &OnlineSession::displayState);
    dan.session->chooseCategory(31);
    ASSERT_TRUE(display.wait(kWait));
    EXPECT_EQ(display.last().at(0).value<OnlineSession::Display>(),
              OnlineSession::Display::Offline);
    EXPECT_FALSE(dan.session->online());
    // The value from before any choice: the 31 that was asked for must not stay behind as the
    // current category.
    EXPECT_EQ(dan.session->currentCategory(), "-1");
}

// The same ending is run for a user without a Pron file and for one with it. Both accounts are
// registered with the same service, hence the two nicknames.
TEST_F(EndToEnd, ClosingWhileOnlineEndsWithAndWithoutProducts)
{
    for (const QByteArray& pron : {QByteArray(), QByteArray("1\n31\n")}) {
        Client dan = client(pron.isEmpty() ? "Dan" : "Dora", pron);
        dan.session->chooseCategory(31);
        ASSERT_TRUE(QTest::qWaitFor([&] { return online(dan); }, kWait));
        QSignalSpy destroyed(dan.session.get(), &OnlineSession::destroyRequested);
        // The closing mark is set before going offline, so that the offline step already knows it
        // has to end with destroyRequested.
        dan.session->setClosing(true);
        dan.session->goOffline();
        ASSERT_TRUE(destroyed.wait(kWait)) << pron.toStdString();
        EXPECT_FALSE(dan.session->online());
    }
}

// A client that is closing must reach its end even when the request server's name cannot be
// resolved; otherwise its window would wait for good.
TEST_F(EndToEnd, UnreachableRequestServerStillEndsAClosingClient)
{
    Client dan = client("Dan", "1\n31\n");
    dan.session->chooseCategory(31);
    ASSERT_TRUE(QTest::qWaitFor([&] { return online(dan); }, kWait));
    // the same client, now told of a request server that does not exist
    tv::ServiceSettings broken = service->clientSettings(dan.user->address());
    // Names under .invalid are reserved and never resolve, so the lookup fails on any network.
    broken.requestHost = "no-such-host.invalid";
    // The first session gives up its listeners before a second one is built for the same user and
    // address.
    dan.session->stopListeners();
    OnlineSession closing(dan.identity, broken, dan.user->root());
    // This session never went online by itself, so it is given the place of one that did: category
    // 31 now, none before it.
    closing.setCategories("31", "-1");
    QSignalSpy destroyed(&closing, &OnlineSession::destroyRequested);
    closing.setClosing(true);
    closing.goOffline();
    // Twice the usual wait, because a failing name lookup can take a while to be reported.
    EXPECT_TRUE(destroyed.wait(20000));
}

// The same path seen through the real window: a product published on the service has to arrive as
// a row with its texts in the right columns, and the user as a row of the members view.
TEST_F(EndToEnd, TheProductsViewShowsTheCategory)
{
    Client eve = client("Eve", "1\n31\n");
    publish(eve, 31, "Old lamp");
    // Only the simulated user is made here, not a Client: MainWindow brings its own session, and a
    // second one would compete for the same address.
    tvtest::SimUser danUser(*service);
    const auto dan = danUser.registerAccount("Dan");
    ASSERT_TRUE(dan);
    // Held until the end of the test. The window is declared after it and is therefore destroyed
    // before the user's activation ends.
    const auto scope = danUser.activate();
    MainWindow window(*dan, service->clientSettings(danUser.address()), tv::Skin());
    window.show();
    window.session().chooseCategory(31);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window.productsView()->topLevelItemCount() == 1; }, kWait));
    EXPECT_EQ(window.productsView()->topLevelItem(0)->text(1), "Old lamp");
    EXPECT_EQ(window.productsView()->topLevelItem(0)->text(2), "Eve");
    EXPECT_EQ(window.productsView()->topLevelItem(0)->text(3), "40.00 [" + currencyName(3) + "]");
    // One row only: Eve owns the product but has no session, so Dan is the sole member.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window.membersView()->topLevelItemCount() == 1; }, kWait));
    EXPECT_EQ(window.membersView()->topLevelItem(0)->text(0), "Dan");
    EXPECT_EQ(window.onlineCaption(), " Go OffLine");
}

} // namespace

namespace
{

// Two small servers count the connections made to them. An offline tick must reach neither; an
// online tick must fetch the notice once, play it in the title and then check for messages once.
TEST(Background, OfflineTickOnlyRefreshesTheTitleOnlineTickRunsTheNotice)
{
    tvtest::TestRoot root;
    QTcpServer notice; // counts the connections made to it
    ASSERT_TRUE(notice.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&notice, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = notice.nextPendingConnection();
        ++connections;
        // The answer is sent once the request has arrived, and the connection is then closed,
        // which marks the end of the notice.
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
            s->readAll();
            s->write("Hi");
            s->disconnectFromHost();
        });
    });
    QTcpServer ftp; // an FTP host that hangs up at once: the message check finds nothing
    ASSERT_TRUE(ftp.listen(QHostAddress::LocalHost));
    int checks = 0;
    QObject::connect(&ftp, &QTcpServer::newConnection, [&] {
        ++checks;
        ftp.nextPendingConnection()->abort();
    });
    tvtest::FakeService svc;
    tv::ServiceSettings settings = svc.settings();
    settings.noticeHost = "127.0.0.1";
    settings.noticePort = notice.serverPort();
    settings.ftpHost = "127.0.0.1";
    settings.ftpPort = ftp.serverPort();
    ASSERT_TRUE(settings.save()); // the FTP library reads the install root's settings
    MainWindow window(tv::Identity{"5120", "Dan", "12", "Haifa"}, settings, tv::Skin());
    window.noticeTick();
    // Nothing can be waited for when nothing should happen, so this gives an unwanted connection
    // time to show up before the counts are read.
    QTest::qWait(300);
    EXPECT_EQ(connections, 0);
    EXPECT_EQ(checks, 0);
    EXPECT_EQ(window.windowTitle(), " Tovera 2001     (My Tovlet Number: 5120)");

    window.session().chooseCategory(31);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.session().online(); }, kWait));
    // Recording starts only now, after going online, so the list holds nothing but the titles set
    // by the tick below.
    QStringList titles;
    QObject::connect(&window, &QWidget::windowTitleChanged, [&](const QString& t) { titles << t; });
    window.noticeTick();
    // "Hi": five blinks, the scrolled titles, then the plain title again (a title equal to
    // the one before it changes nothing, so tick 6 does not show here)
    const QString plain = " Tovera 2001     (My Tovlet Number: 5120)";
    // The title is already the plain one when the tick starts, and the signal comes only on a
    // change, so the plain title in the list means that the notice has run to its end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return titles.contains(plain); }, kWait))
        << titles.join('|').toStdString();
    EXPECT_EQ(connections, 1);
    EXPECT_EQ(titles, (QStringList{"Hi", " ", "Hi", " ", "Hi", "i", plain}));
    // the notice over, the offline messages are checked once, and nothing waits
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return checks == 1 && !window.messageCheckRunning(); }, kWait));
    EXPECT_FALSE(window.newMessage());
    EXPECT_EQ(window.windowTitle(), plain);
}

// Needs a service with its FTP part, which the fixture turns off, and therefore starts a second
// harness next to the fixture's.
TEST_F(EndToEnd, WaitingMessageMarksTheTitleUntilMessagesIsPressed)
{
    tvtest::ServiceOptions o;
    o.secondLo = 210;
    o.secondHi = 219;
    tvtest::ServiceHarness withFtp(o);
    ASSERT_TRUE(withFtp.start()) << withFtp.errorText().toStdString();
    tvtest::SimUser dan(withFtp);
    const auto id = dan.registerAccount("Dan");
    ASSERT_TRUE(id);
    // The waiting message is laid straight into the service's members folder, under the user's
    // number, as the file the check looks for.
    QDir().mkpath(withFtp.membersDir() + "/" + id->number);
    tv::writeBinaryFile(withFtp.membersDir() + "/" + id->number + "/Me.tvm", "1");
    const auto scope = dan.activate();
    MainWindow window(*id, withFtp.clientSettings(dan.address()), tv::Skin());
    window.startMessageCheck();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window.windowTitle().endsWith("** New Message **"); }, 30000));
    EXPECT_EQ(window.windowTitle(),
              " Tovera 2001     (My Tovlet Number: " + id->number + ")      ** New Message **");
    window.command(cmd::Messages); // the messages center is not installed here: only the title
    EXPECT_EQ(window.windowTitle(), " Tovera 2001     (My Tovlet Number: " + id->number + ")");
    EXPECT_FALSE(window.newMessage());
}

} // namespace
