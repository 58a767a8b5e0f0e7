// tovera-service --demo against the main client's engine: a newcomer goes online in a demo
// category, meets the demo members and their products, fetches a product page, its picture
// and an ID card from a demo member's own web server, chats privately with one, hears the
// public chat room, and sees them all leave when the service stops.

#include "ChatWire.h"
#include "DemoCast.h"
#include "IdFile.h"
#include "OnlineSession.h"
#include "PeerDatagrams.h"
#include "ProductFetch.h"
#include "QtPrinters.h"
#include "ServiceHarness.h"
#include "SimUser.h"
#include "tv/CodePage.h"
#include "tv/LoopbackAddress.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QImage>
#include <QNetworkProxy>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

using namespace tv::client;

namespace
{

constexpr int kWait = 20000;

// One request on a fresh connection from `from`; everything the server sends until it closes.
QByteArray fetch(const QString& host, quint16 port, const QByteArray& request, const QString& from)
{
    // Waits with the socket's blocking calls, which works because the service runs as a process of
    // its own. The result is empty when the address cannot be bound or the connection fails.
    QTcpSocket s;
    s.setProxy(QNetworkProxy::NoProxy);
    // The servers see the visitor under this address, so the request looks as if it came from the
    // newcomer's machine.
    if (!s.bind(QHostAddress(from), 0))
        return {};
    s.connectToHost(QHostAddress(host), port);
    if (!s.waitForConnected(5000))
        return {};
    s.write(request);
    QByteArray answer;
    const QDeadlineTimer deadline(5000);
    while (s.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        s.waitForReadyRead(50);
        answer += s.readAll();
    }
    return answer + s.readAll();
}

// Members are destroyed in reverse order: the session goes first, then the user that was made from
// the service, and the service last. Keep the service declared first.
struct DemoEndToEnd : ::testing::Test {
    std::unique_ptr<tvtest::ServiceHarness> service;
    std::unique_ptr<tvtest::SimUser> user;
    tv::Identity identity;
    std::unique_ptr<OnlineSession> session;
    int meetingPlace =
        tvs::demo::categoryId(QStringLiteral("Tovera"), QStringLiteral("Tovera Meeting Place"));

    // Starts a service with the demo crowd, registers one account and opens the newcomer's
    // listeners, but stays offline until goOnline. A failed assertion here keeps the test body
    // from running.
    void SetUp() override
    {
        tvtest::ServiceOptions o;
        o.secondLo = 250;
        o.secondHi = 254;
        o.ftp = false;
        o.demo = true;
        // An interval of 300 milliseconds lets the chat room test hear a line well within kWait.
        o.extraArguments = {QStringLiteral("--demo-room-interval"), QStringLiteral("300")};
        o.program = QStringLiteral(TVS_SERVICE_PROGRAM);
        service = std::make_unique<tvtest::ServiceHarness>(o);
        ASSERT_TRUE(service->start(40000)) << service->errorText().toStdString();
        user = std::make_unique<tvtest::SimUser>(*service);
        const auto id = user->registerAccount(QStringLiteral("Newcomer"));
        ASSERT_TRUE(id);
        identity = *id;
        session = std::make_unique<OnlineSession>(
            identity, service->clientSettings(user->address()), user->root());
        ASSERT_TRUE(session->startListeners());
    }

    // Online in the meeting place with its four demo members and their eight products.
    void goOnline()
    {
        ASSERT_GT(meetingPlace, 0);
        session->chooseCategory(meetingPlace);
        // The counts are exact: the newcomer and four demo members make five, and a ninth product
        // would fail the wait just as a missing one would. Being listed is not enough, as a
        // product's record can also be offline.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto& products = session->products().records();
                return session->online() && session->members().size() == 5 &&
                       products.size() == 8 &&
                       std::all_of(products.begin(), products.end(),
                                   [](const ProductRecord& r) { return r.online(); });
            },
            kWait))
            << "members " << session->members().size() << ", products "
            << session->products().records().size();
    }

    // Null when nobody in the list has the nickname. The pointer leads into the session's own
    // records, so it must not be kept past a new session.
    const MemberRecord* member(const QString& nickname) const
    {
        for (const auto& m : session->members().records())
            if (m.nickname == nickname)
                return &m;
        return nullptr;
    }
};

// Takes its addresses and the page name from the member and product lists, as a client would, so
// it also proves that the lists lead to a working server. The log check must stay below the
// requests that leave the newcomer's name behind.
TEST_F(DemoEndToEnd, NewcomerMeetsTheCrowdFetchesPageAndCardAndChats)
{
    goOnline();
    const MemberRecord* marla = member(QStringLiteral("Marla"));
    ASSERT_TRUE(marla);
    EXPECT_NE(marla->ip, user->address());
    EXPECT_TRUE(member(QStringLiteral("Odrin")) && member(QStringLiteral("Tessaly")) &&
                member(QStringLiteral("Keoni")));
    EXPECT_FALSE(member(QStringLiteral("Rafe"))) << "a member of another category";

    // Marla's tea set, served by her own web server at the address the list gives
    const ProductRecord* teaSet = nullptr;
    for (const auto& r : session->products().records())
        if (r.productName == QLatin1String("Hand-painted tea set"))
            teaSet = &r;
    ASSERT_TRUE(teaSet);
    EXPECT_EQ(teaSet->ownerNickname, QStringLiteral("Marla"));
    EXPECT_EQ(teaSet->ownerIp, marla->ip);
    ASSERT_TRUE(teaSet->hasPage());
    // The visitor's nickname and number ride behind the page name, split by carets. The requests
    // for the card and the list start with TVR or TVP and carry the same two fields.
    const QByteArray page =
        fetch(teaSet->ownerIp, 1360,
              "GET /" + tv::toWire(teaSet->page) + '^' + tv::toWire(identity.nickname) + '^' +
                  tv::toWire(identity.number) + " HTTP/1.0\r\n\r\n",
              user->address());
    EXPECT_TRUE(page.contains("Hand-painted tea set")) << page.left(300).toStdString();
    EXPECT_TRUE(page.contains("<img src=\"handpaintedteaset.png\"")) << page.toStdString();
    // Asks for the very name the page gave in its img tag. The expected size is that of
    // kPictureWidth and kPictureHeight.
    const QImage picture = QImage::fromData(fetch(
        teaSet->ownerIp, 1360, "GET /handpaintedteaset.png HTTP/1.0\r\n\r\n", user->address()));
    EXPECT_EQ(picture.size(), QSize(200, 150));
    EXPECT_FALSE(
        QImage::fromData(fetch(teaSet->ownerIp, 1360, "GET /Data/forsale_big.jpg HTTP/1.0\r\n\r\n",
                               user->address()))
            .isNull());

    // Her ID card, as Tv_Id asks for it
    const QByteArray card =
        fetch(marla->ip, 1360,
              "TVR," + tv::toWire(identity.nickname) + '^' + tv::toWire(identity.number) + "\r\n",
              user->address());
    const IdCard id = parseIdFile(card);
    EXPECT_EQ(id[IdField::Nickname], QStringLiteral("Marla"));
    EXPECT_EQ(id[IdField::Last], QStringLiteral("Quintey"));
    EXPECT_EQ(id[IdField::Number], QString::number(marla->number));
    EXPECT_EQ(id[IdField::Country], QStringLiteral("Portugal"));

    // Her product list, as Tv_Product asks for it
    const QByteArray list =
        fetch(marla->ip, 1360,
              "TVP," + tv::toWire(identity.nickname) + '^' + tv::toWire(identity.number) + "\r\n",
              user->address());
    // The carets on both sides make the name match a whole field and not a part of a longer one.
    EXPECT_TRUE(list.contains("^Hand-painted tea set^") && list.contains("^Oak wall clock^"))
        << list.toStdString();

    // ... and as Tv_Product shows it, with each product's city and country from her
    // locations file
    tv::product::ProductFetch products({marla->ip, identity.nickname, identity.number});
    // Empty until the finished signal arrives, so the wait below can tell a fetch still running
    // from one that ended with an outcome other than Ok.
    std::optional<tv::product::FetchOutcome> fetched;
    QObject::connect(&products, &tv::product::ProductFetch::finished,
                     [&](const tv::product::FetchOutcome& o) { fetched = o; });
    products.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetched.has_value(); }, kWait));
    const tv::product::FetchOutcome& outcome = *fetched;
    ASSERT_EQ(outcome.outcome, tv::product::Outcome::Ok) << outcome.message.toStdString();
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(outcome.list.products.empty());
    for (const tv::product::Product& p : outcome.list.products)
        EXPECT_EQ(outcome.locations.text(p.countryKey, p.cityId),
                  QStringLiteral("Lisbon, Portugal"))
            << p.name.toStdString();

    // Her folder on the FTP host, as the service web site shows it to a visitor
    const QByteArray site =
        fetch(service->address(), service->ports().webSitePort,
              "GET /Tovlets/" + QByteArray::number(marla->number) + "/ HTTP/1.0\r\n\r\n",
              user->address());
    EXPECT_TRUE(site.contains("Hand-painted tea set")) << site.left(400).toStdString();
    EXPECT_TRUE(QFile::exists(service->membersDir() + u'/' + QString::number(marla->number) +
                              QStringLiteral("/Id.tvr")));

    // The visits were logged in her Data folder, by name
    const QString logs = service->dataDir() + QStringLiteral("/demo/Marla/Data/");
    // The logs are written by another process, so they are polled until both hold the name.
    // Opening the files anew in each round reads their present contents.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QFile h(logs + QStringLiteral("Hlist.tvr")), i(logs + QStringLiteral("Ilist.tvr"));
            return h.open(QIODevice::ReadOnly) && h.readAll().contains("^Newcomer^") &&
                   i.open(QIODevice::ReadOnly) && i.readAll().contains("^Newcomer^");
        },
        kWait));

    // A private chat as Tv_Chat speaks it: the name, a typed line; a line comes back
    QTcpSocket chat;
    chat.setProxy(QNetworkProxy::NoProxy);
    ASSERT_TRUE(chat.bind(QHostAddress(user->address()), 0));
    chat.connectToHost(QHostAddress(marla->ip), tv::chat::kChatPort);
    ASSERT_TRUE(chat.waitForConnected(5000));
    // The nickname goes first, then the line one character at a time, ending in a carriage return
    // as the answer does.
    QByteArray typed = tv::chat::namePairs(identity.nickname);
    for (char c : QByteArray("Is the tea set still there?\r"))
        typed += tv::chat::characterPair(c);
    chat.write(typed);
    tv::chat::UnitReader reader;
    QString answer;
    bool ended = false;
    const QDeadlineTimer deadline(kWait);
    // Waits of 50 milliseconds let the deadline and the connection be checked between reads. The
    // loop ends at the answer's carriage return, at the deadline or when the connection is lost,
    // and the assertion on ended tells the first from the others.
    while (!ended && !deadline.hasExpired() && chat.state() == QAbstractSocket::ConnectedState) {
        chat.waitForReadyRead(50);
        reader.feed(chat.readAll());
        tv::chat::ChatUnit unit;
        while (!ended && reader.next(&unit)) {
            ASSERT_EQ(unit.kind, tv::chat::ChatUnit::Character);
            if (unit.ch == 13)
                ended = true;
            else
                answer += QLatin1Char(unit.ch);
        }
    }
    ASSERT_TRUE(ended) << answer.toStdString();
    EXPECT_TRUE(answer.startsWith(QStringLiteral("Hello Newcomer!"))) << answer.toStdString();
}

TEST_F(DemoEndToEnd, CrowdSpeaksInTheRoomAndLeavesWhenTheServiceStops)
{
    QUdpSocket room;
    // Bound before going online, so lines sent while goOnline still waits are queued for the read
    // below.
    ASSERT_TRUE(room.bind(QHostAddress(user->address()), tv::peer::kChatRoomPort));
    goOnline();

    // A line of the public chat room from one of the four
    ASSERT_TRUE(room.waitForReadyRead(kWait));
    QByteArray datagram(tv::peer::kChatRoomReadMax, '\0');
    QHostAddress sender;
    datagram.truncate(room.readDatagram(datagram.data(), datagram.size(), &sender));
    const auto line = tv::peer::parseChatRoomDatagram(datagram);
    ASSERT_TRUE(line) << datagram.toStdString();
    // From a line such as "Marla> Good morning" this takes Marla, the part before the first "> ".
    const QString speaker = line->section(QStringLiteral("> "), 0, 0);
    const MemberRecord* who = member(speaker);
    ASSERT_TRUE(who) << line->toStdString();
    // A member's lines must leave from the address the list gives for that member, not from one
    // shared by the crowd.
    EXPECT_EQ(sender.toString(), who->ip);

    // They go offline through the servers before the service ends
    ASSERT_TRUE(service->stop());
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->members().size() == 1; }, kWait))
        << session->members().size();
    const auto& products = session->products().records();
    EXPECT_TRUE(std::none_of(products.begin(), products.end(),
                             [](const ProductRecord& r) { return r.online(); }));
}

// The same members come back, with exactly the products they offer now.
TEST_F(DemoEndToEnd, CrowdKeepsItsAccountsFromOneRunToTheNext)
{
    goOnline();
    // Copied as a number, because the session that owns the record is replaced below.
    const int marla = member(QStringLiteral("Marla"))->number;
    // A product of an earlier cast, still on the service
    ASSERT_TRUE(service->exchange(service->ports().requestPort,
                                  "F:^" + QByteArray::number(marla) + "^0^" +
                                      QByteArray::number(meetingPlace) +
                                      "^2^Marla^Old kettle^137^Lisbon^5^51^NONE^\r\n"));
    ASSERT_TRUE(service->stop());
    ASSERT_TRUE(service->start(40000)) << service->errorText().toStdString();
    session = std::make_unique<OnlineSession>(identity, service->clientSettings(user->address()),
                                              user->root());
    // Listens only after the assignment has destroyed the old session, which used the same
    // address.
    ASSERT_TRUE(session->startListeners());
    // Also checks the kettle: goOnline waits for exactly eight products, so a leftover ninth would
    // make it time out.
    goOnline();
    // The same number means that Marla came back to her old account and was not registered anew.
    EXPECT_EQ(member(QStringLiteral("Marla"))->number, marla);
}

} // namespace

namespace
{

TEST(DemoCommandLine, NoDemoAfterDemoLeavesTheCrowdOut)
{
    tvtest::ServiceOptions o;
    o.secondLo = 250;
    o.secondHi = 254;
    o.ftp = false;
    o.demo = true;
    o.extraArguments = {QStringLiteral("--no-demo")};
    o.program = QStringLiteral(TVS_SERVICE_PROGRAM);
    tvtest::ServiceHarness service(o);
    ASSERT_TRUE(service.start()) << service.errorText().toStdString();
    const int meeting =
        tvs::demo::categoryId(QStringLiteral("Tovera"), QStringLiteral("Tovera Meeting Place"));
    const auto list =
        service.exchange(service.ports().requestPort, "G:" + QByteArray::number(meeting) + "\r\n");
    // No reply and an empty reply differ: the first fails here, the second is what a category
    // without members is expected to give.
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, QByteArray());
    EXPECT_FALSE(QFileInfo::exists(service.dataDir() + QStringLiteral("/demo")));
}

TEST(DemoCommandLine, RoomIntervalBelowFiftyMillisecondsIsRefused)
{
    QTemporaryDir data;
    const QString address = tv::pickLoopbackAddress(250, 254, {1359, 1321, 1354, 1351}, {});
    QProcess service;
    service.start(QStringLiteral(TVS_SERVICE_PROGRAM),
                  {QStringLiteral("--bind"), address, QStringLiteral("--data"), data.path(),
                   QStringLiteral("--no-ftp"), QStringLiteral("--demo"),
                   QStringLiteral("--demo-room-interval"), QStringLiteral("10")});
    // A service that accepted the interval would go on running, so finishing by itself is already
    // part of the check.
    ASSERT_TRUE(service.waitForFinished(20000));
    EXPECT_EQ(service.exitCode(), 2);
    // The message has to name the option, so a refusal for another reason does not pass.
    EXPECT_TRUE(service.readAllStandardError().contains("--demo-room-interval"));
}

} // namespace
