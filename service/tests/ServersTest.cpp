// Every server of tovera-service driven over real sockets, the way the suite's programs talk
// to it; datagrams are caught by UDP sockets on other loopback addresses.
#include "PostgresServer.h"
#include "ServiceHarness.h"
#include "tv/CodePage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <cctype>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>

using tvtest::ServiceHarness;
using tvtest::ServiceOptions;

namespace
{

// Starts the service program for each test and talks to it over TCP, while Client objects collect
// the datagrams it sends back. A typical test registers clients with newClient(), brings them
// online with goOnline(), and waits for the datagram text it expects. Several requests get an
// empty answer whether they were accepted or ignored, so their effect is read from datagrams or
// from the product list. To show that something was not sent, a test first waits for a later event
// and then looks at what has arrived. This is the limit in milliseconds for such waits and for
// socket steps.
constexpr int kWait = 5000;

// One simulated client: its address, its identity, and the datagrams that reach it.
struct Client {
    QString address;
    qint64 number = 0;
    QByteArray nickname;
    // The first socket hears arrivals, departures and the close message, the second the online
    // state of product owners.
    QUdpSocket members, owners;
    QByteArrayList memberDatagrams, ownerDatagrams;
    // Filled by both sockets in order of arrival, so an entry has no fixed link to a position in
    // either datagram list.
    QList<QHostAddress> senders;

    // The two port numbers are fixed, so clients living at the same time need different loopback
    // addresses. False means that one of the ports could not be bound.
    bool listen(const QString& addr)
    {
        address = addr;
        if (!members.bind(QHostAddress(addr), 1357) || !owners.bind(QHostAddress(addr), 1349))
            return false;
        // The handlers capture this, so a Client must stay where it was created; newClient()
        // therefore hands it out by pointer.
        QObject::connect(&members, &QUdpSocket::readyRead,
                         [this] { drain(members, memberDatagrams); });
        QObject::connect(&owners, &QUdpSocket::readyRead,
                         [this] { drain(owners, ownerDatagrams); });
        return true;
    }
    void drain(QUdpSocket& s, QByteArrayList& into)
    {
        // One readyRead can stand for several datagrams, and Qt does not signal again while one is
        // left unread, so the loop empties the socket.
        while (s.hasPendingDatagrams()) {
            QByteArray d(int(s.pendingDatagramSize()), '\0');
            QHostAddress from;
            s.readDatagram(d.data(), d.size(), &from);
            senders.append(from);
            into.append(d);
        }
    }
    bool waitMember(const QByteArray& d)
    {
        // qWaitFor keeps the event loop running, which is what lets the readyRead handlers fill
        // the list. A datagram that came in earlier counts at once.
        return QTest::qWaitFor([&] { return memberDatagrams.contains(d); }, kWait);
    }
    bool waitOwner(const QByteArray& d)
    {
        return QTest::qWaitFor([&] { return ownerDatagrams.contains(d); }, kWait);
    }
    QByteArray n() const { return QByteArray::number(number); }
};

enum class Engine { Sqlite, Postgres };
void PrintTo(Engine e, std::ostream* os)
{
    *os << (e == Engine::Sqlite ? "SQLite" : "PostgreSQL");
}
std::string engineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

// A new database of its own on the test run's PostgreSQL server, as a --db address.
QString newPostgresDatabase()
{
    QString error;
    tvtest::PostgresServer* server = tvtest::PostgresServer::shared(&error);
    if (!server) {
        ADD_FAILURE() << "no PostgreSQL test server: " << error.toStdString();
        return {};
    }
    const auto url = server->createDatabase(&error);
    if (!url)
        ADD_FAILURE() << "no test database: " << error.toStdString();
    return url.value_or(QString());
}

// The service on one engine, and the way its clients talk to it. Helpers talk to service_
// unless told which front-end (`via`) to use.
class ServersBase : public ::testing::Test
{
protected:
    virtual Engine engine() const = 0;
    void SetUp() override { startService(false); }
    void TearDown() override
    {
        for (ServiceHarness* s : {service_.get(), second_.get()})
            if (s && s->running()) {
                EXPECT_TRUE(s->stop()) << "the service did not end cleanly on SIGTERM";
            }
    }

    ServiceOptions options(bool ftp) const
    {
        ServiceOptions o;
        o.program = QStringLiteral(TVS_SERVICE_PROGRAM);
        o.ftp = ftp;
        o.idleTimeoutMs = 600;
        o.noticeText = QStringLiteral("Tovera notice of the day");
        return o;
    }
    void startService(bool ftp)
    {
        ServiceOptions o = options(ftp);
        if (engine() == Engine::Postgres) {
            o.database = newPostgresDatabase();
            ASSERT_FALSE(o.database.isEmpty());
        }
        service_ = std::make_unique<ServiceHarness>(o);
        ASSERT_TRUE(service_->start()) << service_->errorText().toStdString();
    }
    ServiceHarness& at(ServiceHarness* via) { return via ? *via : *service_; }

    // A registered client listening on an address of its own in the service's range.
    std::unique_ptr<Client> newClient(const QByteArray& nickname, ServiceHarness* via = nullptr)
    {
        auto c = std::make_unique<Client>();
        const int second = at(via).address().split(u'.')[1].toInt();
        const QString addr = tvtest::pickLoopbackAddress(second, second, {}, {1357, 1349});
        EXPECT_TRUE(c->listen(addr));
        const auto number = at(via).registerUser(tv::fromWire(nickname), "pw1234");
        EXPECT_TRUE(number.has_value());
        c->number = number.value_or(0);
        c->nickname = nickname;
        return c;
    }

    QByteArray send(quint16 port, const QByteArray& line, const Client* from = nullptr,
                    ServiceHarness* via = nullptr)
    {
        const auto a = at(via).exchange(port, line, kWait, from ? from->address : QString());
        EXPECT_TRUE(a.has_value());
        return a.value_or(QByteArray());
    }
    QByteArray presence(const QByteArray& line, const Client* from = nullptr,
                        ServiceHarness* via = nullptr)
    {
        return send(at(via).ports().presencePort, line, from, via);
    }
    QByteArray request(const QByteArray& line, const Client* from = nullptr,
                       ServiceHarness* via = nullptr)
    {
        return send(at(via).ports().requestPort, line, from, via);
    }

    static QByteArray pronText(const QList<int>& pron)
    {
        QByteArray t = QByteArray::number(pron.size()) + '^';
        for (int id : pron)
            t += QByteArray::number(id) + '^';
        return t;
    }
    // The main client's way online: "a:" to the presence server, then "A:".
    void goOnline(Client& c, int category, int previous = -1, const QList<int>& pron = {},
                  ServiceHarness* via = nullptr)
    {
        const QByteArray a = "a:" + c.n() + '^' + c.nickname + '^' + QByteArray::number(category) +
                             '^' + QByteArray::number(previous) + "^12^Haifa^" + pronText(pron) +
                             "# \r\n";
        ASSERT_EQ(presence(a, &c, via).left(1), "O");
        QByteArray reg = "A:" + c.n() + '^' + c.nickname + '^' + QByteArray::number(category) +
                         "^12^" + tv::toWire(c.address) + '^';
        reg += pron.isEmpty() ? QByteArray("0") : pronText(pron);
        EXPECT_EQ(request(reg + "\r\n", &c, via), "");
    }
    void goOffline(Client& c, int category, const QList<int>& pron = {},
                   ServiceHarness* via = nullptr)
    {
        const QByteArray d = "d:" + c.n() + '^' + c.nickname + '^' + QByteArray::number(category) +
                             '^' + pronText(pron) + "# \r\n";
        ASSERT_EQ(presence(d, &c, via).left(1), "O");
    }
    void publish(Client& c, int category, const QByteArray& name, const QByteArray& price = "40.00",
                 ServiceHarness* via = nullptr)
    {
        QByteArray line = "F:^" + c.n() + "^0^" + QByteArray::number(category) + "^2^" +
                          c.nickname + '^' + name + "^12^Haifa^" + price + "^3^lamp.htm^\r\n";
        line.append(QByteArray(550 - line.size(), '\0'));
        EXPECT_EQ(request(line, nullptr, via), "") << "product sends get no answer";
    }
    QByteArray ip(const Client& c) const { return tv::toWire(c.address); }
    QByteArray announce(const Client& c) const
    {
        return ":A" + c.n() + '^' + c.nickname + '^' + ip(c) + "^12^Haifa^";
    }

    std::unique_ptr<ServiceHarness> service_;
    std::unique_ptr<ServiceHarness> second_; // a second front-end, where a test starts one
};

// The servers' tests, run against each engine.
class Servers : public ServersBase, public ::testing::WithParamInterface<Engine>
{
protected:
    Engine engine() const override { return GetParam(); }
};
INSTANTIATE_TEST_SUITE_P(Engines, Servers, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         engineName);

// --- presence server ----------------------------------------------------------------------

struct PresenceRow {
    const char* note;
    const char* line; // %N the account's number
    char answer;
};
void PrintTo(const PresenceRow& r, std::ostream* os)
{
    *os << r.note;
}

class PresenceAnswers : public ServersBase,
                        public ::testing::WithParamInterface<std::tuple<Engine, PresenceRow>>
{
protected:
    Engine engine() const override { return std::get<0>(GetParam()); }
    const PresenceRow& row() const { return std::get<1>(GetParam()); }
};

TEST_P(PresenceAnswers, FirstByteTellsAcceptedOrRefused)
{
    auto c = newClient("Dan");
    QByteArray line = row().line;
    line.replace("%N", c->n());
    const QByteArray answer = presence(line, c.get());
    ASSERT_GE(answer.size(), 2) << "the presence server answers two bytes";
    EXPECT_EQ(answer[0], row().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PresenceAnswers,
    ::testing::Combine(
        ::testing::Values(Engine::Sqlite, Engine::Postgres),
        ::testing::Values(
            PresenceRow{"the account going online", "a:%N^Dan^31^-1^12^Haifa^0^# \r\n", 'O'},
            PresenceRow{"going online with published categories",
                        "a:%N^Dan^31^-1^12^Haifa^2^31^40^# \r\n", 'O'},
            PresenceRow{"going offline", "d:%N^Dan^31^0^# \r\n", 'O'},
            PresenceRow{"nickname of someone else", "a:%N^Eve^31^-1^12^Haifa^0^# \r\n", 'K'},
            PresenceRow{"number nobody registered", "a:99999^Dan^31^-1^12^Haifa^0^# \r\n", 'K'},
            PresenceRow{"category 0 is not a category of the catalogue",
                        "a:%N^Dan^0^-1^12^Haifa^0^# \r\n", 'K'},
            PresenceRow{"count without its ids", "a:%N^Dan^31^-1^12^Haifa^3^31^# \r\n", 'K'},
            PresenceRow{"binary garbage with a line end", "\x01\x02\xff\xfe^^#\n", 'K'})),
    [](const ::testing::TestParamInfo<std::tuple<Engine, PresenceRow>>& info) {
        std::string name = std::get<0>(info.param) == Engine::Sqlite ? "Sqlite_" : "Postgres_";
        for (const char* c = std::get<1>(info.param).note; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// --- member announcements and owner state -------------------------------------------------

TEST_P(Servers, NewcomerAndMembersHearOfEachOther)
{
    auto dan = newClient("Dan");
    auto eve = newClient("Eve");
    goOnline(*dan, 31);
    ASSERT_TRUE(dan->waitMember(announce(*dan))) << "the newcomer hears of itself too";
    goOnline(*eve, 31);
    EXPECT_TRUE(eve->waitMember(announce(*dan))) << "the newcomer hears of who is there";
    EXPECT_TRUE(eve->waitMember(announce(*eve)));
    EXPECT_TRUE(dan->waitMember(announce(*eve)));
    EXPECT_EQ(eve->memberDatagrams.indexOf(announce(*dan)), 0)
        << "members already there come first";
    for (const QHostAddress& from : dan->senders)
        EXPECT_EQ(from, QHostAddress(service_->address())) << "datagrams come from the service";
}

TEST_P(Servers, MembersOfAnotherCategoryHearNothing)
{
    auto dan = newClient("Dan");
    auto eve = newClient("Eve");
    goOnline(*dan, 31);
    goOnline(*eve, 40);
    ASSERT_TRUE(eve->waitMember(announce(*eve)));
    goOnline(*eve, 31, 40); // the later change proves the earlier arrival was not announced
    ASSERT_TRUE(dan->waitMember(announce(*eve)));
    EXPECT_EQ(dan->memberDatagrams.count(announce(*eve)), 1);
}

TEST_P(Servers, OwnerStateReachesWhoeverSeesTheOwnersProducts)
{
    auto dan = newClient("Dan");
    auto eve = newClient("Eve");
    publish(*dan, 31, "Old lamp");
    goOnline(*eve, 31);
    const QByteArray offlineList = request("G:31\r\n", eve.get());
    EXPECT_TRUE(offlineList.endsWith("^*\r\n")) << offlineList.toStdString();

    goOnline(*dan, 40, -1, {31});
    EXPECT_TRUE(eve->waitOwner(":N" + dan->n() + '^' + ip(*dan) + '^'));
    const QByteArray list = request("G:31\r\n", eve.get());
    const QDate today = QDateTime::currentDateTimeUtc().date();
    EXPECT_EQ(list, dan->n() + "^0^2^Dan^Old lamp^12^Haifa^40.00^3^x^" + ip(*dan) + "^lamp.htm??" +
                        tv::toWire(today.toString("dd/MM/yy")) + "^!\r\n");

    goOffline(*dan, 40, {31});
    EXPECT_TRUE(eve->waitOwner(":F" + dan->n() + '^'));
    EXPECT_TRUE(request("G:31\r\n").endsWith("^*\r\n"));
    EXPECT_FALSE(eve->memberDatagrams.contains(":D" + dan->n() + '^'))
        << "Dan was never listed in 31";
}

TEST_P(Servers, DeregistrationCountsOnlyFromTheMembersOwnAddress)
{
    auto dan = newClient("Dan");
    auto eve = newClient("Eve");
    auto mallory = newClient("Mal");
    publish(*dan, 31, "Old lamp");
    goOnline(*dan, 31, -1, {31});
    goOnline(*eve, 31);
    ASSERT_TRUE(dan->waitMember(announce(*eve)));

    const QByteArray e = "E:" + dan->n() + "^Dan^31^12^127.0.0.1^1^31^\r\n";
    EXPECT_EQ(request(e, mallory.get()), "");
    goOnline(*mallory, 31); // its announcement marks the point after the forged line
    ASSERT_TRUE(eve->waitMember(announce(*mallory)));
    EXPECT_FALSE(eve->memberDatagrams.contains(":D" + dan->n() + '^'));

    EXPECT_EQ(request(e, dan.get()), "") << "deregistration gets no answer";
    EXPECT_TRUE(eve->waitMember(":D" + dan->n() + '^'));
    EXPECT_TRUE(eve->waitOwner(":F" + dan->n() + '^'));
}

TEST_P(Servers, RegistrationWithoutAcceptedPresenceIsIgnored)
{
    auto dan = newClient("Dan");
    auto eve = newClient("Eve");
    goOnline(*eve, 31);
    EXPECT_EQ(request("A:" + dan->n() + "^Dan^31^12^" + ip(*dan) + "^0\r\n", dan.get()), "");
    goOnline(*dan, 31);
    ASSERT_TRUE(eve->waitMember(announce(*dan)));
    EXPECT_EQ(eve->memberDatagrams.count(announce(*dan)), 1);
}

TEST_P(Servers, CategoryChangeLeavesTheOldCategory)
{
    auto dan = newClient("Dan");
    auto eve = newClient("Eve");
    goOnline(*dan, 31);
    goOnline(*eve, 31);
    ASSERT_TRUE(eve->waitMember(announce(*dan)));
    goOnline(*dan, 40, 31);
    EXPECT_TRUE(eve->waitMember(":D" + dan->n() + '^'));
    EXPECT_FALSE(eve->ownerDatagrams.contains(":F" + dan->n() + '^'))
        << "the owner stays online while changing category";
}

// --- products -----------------------------------------------------------------------------

TEST_P(Servers, ProductSendReplacesAndWithdrawalRemoves)
{
    auto dan = newClient("Dan");
    publish(*dan, 31, "Old lamp", "40.00");
    publish(*dan, 31, "Old lamp", "35.00");
    publish(*dan, 31, "Chair", "NONE");
    QByteArrayList lines = request("G:31\r\n").split('\n');
    lines.removeAll("");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("^Old lamp^12^Haifa^35.00^")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("^Chair^"));

    QByteArray h = "H:" + dan->n() + "^31^Old lamp^ \r\n";
    h.append(QByteArray(500 - h.size(), '\0'));
    EXPECT_EQ(request(h), "") << "withdrawals get no answer";
    lines = request("G:31\r\n").split('\n');
    lines.removeAll("");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("^Chair^"));
}

TEST_P(Servers, ProductSendWithAnotherNicknameIsNotStored)
{
    auto dan = newClient("Dan");
    QByteArray line = "F:^" + dan->n() + "^0^31^2^Eve^Fake^12^Haifa^1^3^NONE^\r\n";
    EXPECT_EQ(request(line), "");
    EXPECT_EQ(request("G:31\r\n"), "");
}

// --- registration server ------------------------------------------------------------------

TEST_P(Servers, RegistrationGivesNumbersAndChecksPasswords)
{
    const quint16 port = service_->ports().registrationPort;
    const QByteArray first = send(port, ":pw-unique-9^Dan Smith!^dan@example.org^12^Tel Aviv^");
    bool ok = false;
    const qint64 number = first.toLongLong(&ok);
    ASSERT_TRUE(ok && number > 0) << first.toStdString();
    const QByteArray second = send(port, ":pw2^Eve^eve@example.org^7^Rome^");
    EXPECT_EQ(second.toLongLong(), number + 1);

    const QByteArray n = QByteArray::number(number);
    EXPECT_EQ(send(port, ">" + n + "^pw-unique-9^" + QByteArray(1, '\0')),
              "^Dan-Smith-^12^Tel Aviv^");
    EXPECT_EQ(send(port, ">" + n + "^wrong^" + QByteArray(1, '\0')), ">");
    EXPECT_EQ(send(port, ">9999999^pw-unique-9^" + QByteArray(1, '\0')), ">");
    EXPECT_EQ(send(port, ":pw^Dan^e^300^Rome^"), "") << "a country past the table is refused";

    // The password is nowhere in the service's files.
    for (const QString& f : QDir(service_->dataDir()).entryList(QDir::Files)) {
        QFile file(service_->dataDir() + u'/' + f);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("pw-unique-9")) << f.toStdString();
    }
}

// --- notice host and web site -------------------------------------------------------------

TEST_P(Servers, NoticeHostAnswersItsText)
{
    EXPECT_EQ(send(service_->ports().noticePort, "GET Ms.txt \r\n"), "Tovera notice of the day");
    EXPECT_EQ(send(service_->ports().noticePort, "GET other.txt \r\n"), "");
}

TEST_P(Servers, WebSiteServesPagesAndMemberFoldersOnly)
{
    const quint16 port = service_->ports().webSitePort;
    QDir().mkpath(service_->membersDir() + "/1001");
    QFile page(service_->membersDir() + "/1001/lamp.htm");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html>lamp page</html>");
    page.close();

    const QByteArray firewall = send(port, "GET /firewall.htm HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(firewall.startsWith("HTTP/1.0 200 ")) << firewall.toStdString();
    for (const char* path : {"/", "/search.htm", "/frame_about.htm", "/frame_faq.htm",
                             "/teenzone.htm", "/zumble.htm", "/download.htm"})
        EXPECT_TRUE(
            send(port, QByteArray("GET ") + path + " HTTP/1.0\r\n\r\n").startsWith("HTTP/1.0 200 "))
            << path;
    const QByteArray member = send(port, "GET /Tovlets/1001/lamp.htm HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(member.startsWith("HTTP/1.0 200 "));
    EXPECT_TRUE(member.endsWith("<html>lamp page</html>"));
    EXPECT_TRUE(
        send(port, "GET /fenno/1001/LAMP.htm HTTP/1.0\r\n\r\n").endsWith("lamp page</html>"));
    EXPECT_TRUE(send(port, "GET /Tovlets/1001/../../service.ini HTTP/1.0\r\n\r\n")
                    .startsWith("HTTP/1.0 403 "));
    EXPECT_TRUE(send(port, "GET /service.ini HTTP/1.0\r\n\r\n").startsWith("HTTP/1.0 404 "));
}

// --- bad input ----------------------------------------------------------------------------

TEST_P(Servers, SilentClientIsClosedWhileOthersAreServed)
{
    QTcpSocket silent;
    silent.connectToHost(QHostAddress(service_->address()), service_->ports().presencePort);
    ASSERT_TRUE(silent.waitForConnected(kWait));
    EXPECT_EQ(send(service_->ports().noticePort, "GET Ms.txt \r\n"), "Tovera notice of the day");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return silent.state() == QAbstractSocket::UnconnectedState; }, kWait))
        << "a client that sends nothing is timed out";
}

TEST_P(Servers, OverLongLineIsCutOffAndTheServerGoesOn)
{
    auto dan = newClient("Dan");
    const QByteArray flood(100000, 'a');
    EXPECT_EQ(send(service_->ports().presencePort, flood), "");
    EXPECT_EQ(send(service_->ports().requestPort, flood), "");
    EXPECT_EQ(send(service_->ports().registrationPort, ":" + flood), "");
    EXPECT_EQ(presence("a:" + dan->n() + "^Dan^31^-1^12^Haifa^0^# \r\n").left(1), "O");
}

TEST_P(Servers, ManyGarbageConnectionsAtOnceDoNotStopTheService)
{
    std::vector<std::unique_ptr<QTcpSocket>> garbage;
    for (int i = 0; i < 100; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress(service_->address()), service_->ports().requestPort);
        s->write(QByteArray(50, char(0x80 + i % 100)));
        garbage.push_back(std::move(s));
    }
    EXPECT_EQ(send(service_->ports().noticePort, "GET Ms.txt \r\n"), "Tovera notice of the day");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(garbage.begin(), garbage.end(), [](const auto& s) {
                return s->state() == QAbstractSocket::UnconnectedState;
            });
        },
        kWait))
        << "the service closes every one of them";
}

// --- restart, remote close, FTP host ------------------------------------------------------

TEST_P(Servers, RestartKeepsAccountsAndProductsButNotPresence)
{
    auto dan = newClient("Dan");
    publish(*dan, 31, "Old lamp");
    goOnline(*dan, 31, -1, {31});
    ASSERT_TRUE(request("G:31\r\n").endsWith("^!\r\n"));
    ASSERT_TRUE(service_->stop());
    ASSERT_TRUE(service_->start()) << service_->errorText().toStdString();
    EXPECT_TRUE(request("G:31\r\n").endsWith("^*\r\n")) << "nobody is online after a restart";
    EXPECT_EQ(presence("a:" + dan->n() + "^Dan^31^-1^12^Haifa^0^# \r\n").left(1), "O");
}

TEST_P(Servers, SendCloseReachesEveryOnlineClientFromTheServiceAddress)
{
    auto dan = newClient("Dan");
    auto eve = newClient("Eve");
    goOnline(*dan, 31);
    goOnline(*eve, 40);
    ASSERT_TRUE(eve->waitMember(announce(*eve)));
    dan->senders.clear();
    ASSERT_EQ(service_->sendClose(), 0);
    const QByteArray close =
        ":E" + tv::toWire(service_->closeWord()) + '^' + tv::toWire(service_->closeCode()) + '^';
    EXPECT_TRUE(dan->waitMember(close));
    EXPECT_TRUE(eve->waitMember(close));
    ASSERT_FALSE(dan->senders.isEmpty());
    EXPECT_EQ(dan->senders.last(), QHostAddress(service_->address()));
    EXPECT_EQ(service_->closeWord().size(), 7);
    EXPECT_EQ(service_->closeCode().size(), 5);
}

// An FTP reply: the last line of a reply whose code is followed by a blank.
QByteArray ftpReply(QTcpSocket& s)
{
    QByteArray all;
    // A line may already be buffered from the last read, for instance when "150" and "226" arrive
    // together, so the buffer is tried before waiting.
    while (s.canReadLine() || s.waitForReadyRead(kWait)) {
        while (s.canReadLine()) {
            const QByteArray line = s.readLine();
            all += line;
            // In a reply of several lines the earlier ones have "-" after the code, as in "220-".
            // The length test keeps a short line from being read past its end.
            if (line.size() >= 4 && line[3] == ' ')
                return line.left(3);
        }
    }
    // On a timeout or a closed connection the text gathered so far is returned; it holds no final
    // reply line and so matches none of the expected codes.
    return all;
}

TEST_P(Servers, FtpHostTakesTheSharedAccountInActiveMode)
{
    ASSERT_TRUE(service_->stop());
    startService(true);
    const QString clientAddr =
        tvtest::pickLoopbackAddress(service_->address().split(u'.')[1].toInt(),
                                    service_->address().split(u'.')[1].toInt(), {}, {});
    QTcpSocket c;
    ASSERT_TRUE(c.bind(QHostAddress(clientAddr), 0));
    c.connectToHost(QHostAddress(service_->address()), service_->ports().ftpPort);
    ASSERT_TRUE(c.waitForConnected(kWait));
    ASSERT_EQ(ftpReply(c), "220");
    c.write("USER Tovlets\r\n");
    ASSERT_EQ(ftpReply(c), "331");
    c.write("PASS wrong\r\n");
    EXPECT_EQ(ftpReply(c), "530");
    c.write("USER Tovlets\r\n");
    ASSERT_EQ(ftpReply(c), "331");
    c.write("PASS " + tv::toWire(service_->ftpPassword()) + "\r\n");
    ASSERT_EQ(ftpReply(c), "230");
    c.write("MKD 1001\r\n");
    ASSERT_EQ(ftpReply(c), "257");
    c.write("CWD 1001\r\n");
    ASSERT_EQ(ftpReply(c), "250");
    c.write("TYPE I\r\n");
    ASSERT_EQ(ftpReply(c), "200");

    QTcpServer data;
    ASSERT_TRUE(data.listen(QHostAddress(clientAddr), 0));
    const quint16 p = data.serverPort();
    QByteArray port = "PORT " + clientAddr.toLatin1().replace('.', ',') + ',' +
                      QByteArray::number(p / 256) + ',' + QByteArray::number(p % 256) + "\r\n";
    c.write(port);
    ASSERT_EQ(ftpReply(c), "200");
    c.write("STOR Id.tvr\r\n");
    ASSERT_TRUE(c.waitForBytesWritten(kWait));
    ASSERT_TRUE(data.waitForNewConnection(kWait));
    QTcpSocket* d = data.nextPendingConnection();
    d->write(":Dan\r\n<Info>");
    d->disconnectFromHost();
    if (d->state() != QAbstractSocket::UnconnectedState)
        d->waitForDisconnected(kWait);
    const QByteArray r1 = ftpReply(c);
    const QByteArray r2 = r1 == "150" || r1 == "125" ? ftpReply(c) : r1;
    EXPECT_EQ(r2, "226") << r1.toStdString();
    c.write("QUIT\r\n");

    QFile stored(service_->membersDir() + "/1001/Id.tvr");
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored.exists() && stored.size() == 12; }, kWait));
    const QByteArray viaWeb =
        send(service_->ports().webSitePort, "GET /Tovlets/1001/Id.tvr HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(viaWeb.endsWith(":Dan\r\n<Info>")) << "the web site shows the FTP host's folder";
}

// The host's loop keeps every conversation: one client's finished active transfer, then its
// QUIT, must not take from the loop a connection opened meanwhile (which is handed the
// descriptor number that the transfer's data connection had).
TEST_P(Servers, FtpHostGoesOnAnsweringOthersAfterAnActiveTransfer)
{
    ASSERT_TRUE(service_->stop());
    startService(true);
    const QString clientAddr =
        tvtest::pickLoopbackAddress(service_->address().split(u'.')[1].toInt(),
                                    service_->address().split(u'.')[1].toInt(), {}, {});
    const auto open = [&](QTcpSocket& c) {
        ASSERT_TRUE(c.bind(QHostAddress(clientAddr), 0));
        c.connectToHost(QHostAddress(service_->address()), service_->ports().ftpPort);
        ASSERT_TRUE(c.waitForConnected(kWait));
        ASSERT_EQ(ftpReply(c), "220");
        c.write("USER Tovlets\r\n");
        ASSERT_EQ(ftpReply(c), "331");
    };
    QTcpSocket a;
    open(a);
    a.write("PASS " + tv::toWire(service_->ftpPassword()) + "\r\n");
    ASSERT_EQ(ftpReply(a), "230");
    QTcpServer data;
    ASSERT_TRUE(data.listen(QHostAddress(clientAddr), 0));
    const quint16 p = data.serverPort();
    a.write("PORT " + clientAddr.toLatin1().replace('.', ',') + ',' + QByteArray::number(p / 256) +
            ',' + QByteArray::number(p % 256) + "\r\n");
    ASSERT_EQ(ftpReply(a), "200");
    ASSERT_TRUE(data.waitForNewConnection(kWait));
    QTcpSocket* d = data.nextPendingConnection();
    a.write("STOR Me.tvm\r\n");
    const QByteArray r1 = ftpReply(a);
    ASSERT_TRUE(r1 == "150" || r1 == "125") << r1.toStdString();
    d->write("1");
    d->disconnectFromHost();
    if (d->state() != QAbstractSocket::UnconnectedState)
        d->waitForDisconnected(kWait);
    ASSERT_EQ(ftpReply(a), "226");

    QTcpSocket b;
    open(b);
    a.write("QUIT\r\n");
    ASSERT_EQ(ftpReply(a), "221");
    b.write("PASS " + tv::toWire(service_->ftpPassword()) + "\r\n");
    EXPECT_EQ(ftpReply(b), "230") << "the second conversation was dropped from the host's loop";
    b.write("NOOP\r\n");
    EXPECT_EQ(ftpReply(b), "200");
}

// --- several front-ends over one PostgreSQL store ------------------------------------------

// Two front-ends on two loopback addresses, one PostgreSQL database and one members folder;
// the second runs with the first one's service.ini (ports and secrets), as a deployment
// copies it.
class FrontEnds : public ServersBase
{
protected:
    Engine engine() const override { return Engine::Postgres; }
    void SetUp() override
    {
        ServiceOptions o = options(false);
        o.database = newPostgresDatabase();
        ASSERT_FALSE(o.database.isEmpty());
        o.membersDir = shared_.filePath(QStringLiteral("members"));
        service_ = std::make_unique<ServiceHarness>(o);
        ASSERT_TRUE(service_->start()) << service_->errorText().toStdString();
        second_ = std::make_unique<ServiceHarness>(o);
        ASSERT_NE(second_->address(), service_->address());
        ASSERT_TRUE(QDir().mkpath(second_->dataDir()));
        ASSERT_TRUE(QFile::copy(service_->dataDir() + QStringLiteral("/service.ini"),
                                second_->dataDir() + QStringLiteral("/service.ini")));
        ASSERT_TRUE(second_->start()) << second_->errorText().toStdString();
    }
    ServiceHarness* a() { return service_.get(); }
    ServiceHarness* b() { return second_.get(); }

    QTemporaryDir shared_;
};

TEST_F(FrontEnds, MembersOnEitherFrontEndHearOfEachOtherAndShareProducts)
{
    auto dan = newClient("Dan", a());
    auto eve = newClient("Eve", b());
    publish(*dan, 31, "Old lamp", "40.00", a());
    goOnline(*dan, 31, -1, {31}, a());
    ASSERT_TRUE(dan->waitMember(announce(*dan)));
    goOnline(*eve, 31, -1, {}, b());
    EXPECT_TRUE(eve->waitMember(announce(*dan))) << "the newcomer hears of who is there";
    EXPECT_TRUE(dan->waitMember(announce(*eve))) << "through the other front-end";
    EXPECT_EQ(dan->senders.last(), QHostAddress(b()->address()))
        << "the front-end that handled the change sends its datagrams";

    const QByteArray list = request("G:31\r\n", eve.get(), b());
    EXPECT_TRUE(list.startsWith(dan->n() + "^0^2^Dan^Old lamp^")) << list.toStdString();
    EXPECT_TRUE(list.endsWith("^" + ip(*dan) + "^lamp.htm??" +
                              QDateTime::currentDateTimeUtc().toString("dd/MM/yy").toLatin1() +
                              "^!\r\n"))
        << "the owner is online through the other front-end: " << list.toStdString();

    // One members folder: either web site shows it.
    QDir().mkpath(service_->membersDir() + "/" + dan->n());
    QFile page(service_->membersDir() + "/" + dan->n() + "/lamp.htm");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html>lamp</html>");
    page.close();
    for (ServiceHarness* fe : {a(), b()})
        EXPECT_TRUE(send(fe->ports().webSitePort,
                         "GET /Tovlets/" + dan->n() + "/lamp.htm HTTP/1.0\r\n\r\n", nullptr, fe)
                        .endsWith("<html>lamp</html>"));
}

TEST_F(FrontEnds, RegistrationsAtOnceOverBothGetDifferentNumbers)
{
    constexpr int kCount = 50;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    QList<QByteArray> answers(kCount);
    int closed = 0;
    for (int i = 0; i < kCount; ++i) {
        ServiceHarness* fe = i % 2 ? b() : a();
        auto s = std::make_unique<QTcpSocket>();
        QTcpSocket* raw = s.get();
        QObject::connect(raw, &QTcpSocket::connected, [raw, i] {
            raw->write(":pw" + QByteArray::number(i) + "^Racer" + QByteArray::number(i) +
                       "^r@example.org^12^Haifa^");
        });
        QObject::connect(raw, &QTcpSocket::readyRead,
                         [raw, &answers, i] { answers[i] += raw->readAll(); });
        QObject::connect(raw, &QTcpSocket::disconnected, [&closed] { ++closed; });
        raw->connectToHost(QHostAddress(fe->address()), fe->ports().registrationPort);
        sockets.push_back(std::move(s));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed == kCount; }, 20000)) << closed;
    QSet<qint64> numbers;
    for (const QByteArray& answer : answers) {
        bool ok = false;
        const qint64 n = answer.toLongLong(&ok);
        EXPECT_TRUE(ok && n >= 1001)
            << "every registration gets a number: " << answer.toStdString();
        numbers.insert(n);
    }
    EXPECT_EQ(numbers.size(), kCount) << "never the same number twice";
}

TEST_F(FrontEnds, OfflineThroughTheOtherFrontEndSendsOwnerOfflineAndEmptiesTheListing)
{
    auto dan = newClient("Dan", a());
    auto eve = newClient("Eve", b());
    publish(*dan, 31, "Old lamp", "40.00", b());
    goOnline(*dan, 31, -1, {31}, a());
    goOnline(*eve, 31, -1, {}, b());
    ASSERT_TRUE(eve->waitMember(announce(*dan)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return request("G:31\r\n", nullptr, b()).endsWith("^!\r\n"); }, kWait));

    goOffline(*dan, 31, {31}, b()); // online through A, offline through B
    EXPECT_TRUE(eve->waitMember(":D" + dan->n() + '^'));
    EXPECT_TRUE(eve->waitOwner(":F" + dan->n() + '^'));
    EXPECT_TRUE(request("G:31\r\n", nullptr, a()).endsWith("^*\r\n"))
        << "offline on the front-end it went online through too";

    // A newcomer hears of Eve alone: Dan is off the listing.
    auto mal = newClient("Mal", a());
    goOnline(*mal, 31, -1, {}, a());
    ASSERT_TRUE(mal->waitMember(announce(*mal)));
    EXPECT_TRUE(mal->memberDatagrams.contains(announce(*eve)));
    EXPECT_FALSE(mal->memberDatagrams.contains(announce(*dan)));

    // The close from either front-end reaches the members of both.
    ASSERT_EQ(second_->sendClose(), 0);
    const QByteArray close =
        ":E" + service_->closeWord().toLatin1() + '^' + service_->closeCode().toLatin1() + '^';
    EXPECT_TRUE(mal->waitMember(close));
    EXPECT_TRUE(eve->waitMember(close));
    EXPECT_FALSE(dan->memberDatagrams.contains(close));
}

TEST_F(FrontEnds, RestartOfOneFrontEndForgetsOnlyItsOwnMembers)
{
    auto dan = newClient("Dan", a());
    auto eve = newClient("Eve", b());
    publish(*dan, 31, "Old lamp", "40.00", a());
    publish(*eve, 31, "Chair", "10.00", b());
    goOnline(*dan, 31, -1, {31}, a());
    goOnline(*eve, 31, -1, {31}, b());
    ASSERT_TRUE(dan->waitMember(announce(*eve)));
    ASSERT_TRUE(second_->stop());
    ASSERT_TRUE(second_->start()) << second_->errorText().toStdString();
    QByteArrayList lines = request("G:31\r\n", nullptr, a()).split('\n');
    lines.removeAll("");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith("^!\r")) << "Dan went online through the other front-end";
    EXPECT_TRUE(lines[1].endsWith("^*\r")) << "Eve's front-end restarted";
}

// --- moving a SQLite data folder to PostgreSQL --------------------------------------------

class CopyToPostgres : public ServersBase
{
protected:
    Engine engine() const override { return Engine::Sqlite; }
};

TEST_F(CopyToPostgres, OneCommandMovesAccountsAndProducts)
{
    auto dan = newClient("Dan");
    publish(*dan, 31, "Old lamp");
    ASSERT_TRUE(service_->stop());
    const std::unique_ptr<ServiceHarness> sqlite = std::move(service_); // keeps its folder
    const QString dataDir = sqlite->dataDir();
    const QString url = newPostgresDatabase();
    ASSERT_FALSE(url.isEmpty());

    QProcess copy;
    copy.start(QStringLiteral(TVS_SERVICE_PROGRAM),
               {QStringLiteral("--data"), dataDir, QStringLiteral("--copy-to"), url});
    ASSERT_TRUE(copy.waitForFinished(20000));
    EXPECT_EQ(copy.exitCode(), 0) << copy.readAllStandardError().toStdString();
    EXPECT_TRUE(copy.readAllStandardOutput().startsWith("copied 1 account(s) and 1 product(s)"));

    // The same folder's service.ini, the PostgreSQL store.
    ServiceOptions o = options(false);
    o.address = sqlite->address();
    o.database = url;
    service_ = std::make_unique<ServiceHarness>(o);
    ASSERT_TRUE(QDir().mkpath(service_->dataDir()));
    ASSERT_TRUE(QFile::copy(dataDir + QStringLiteral("/service.ini"),
                            service_->dataDir() + QStringLiteral("/service.ini")));
    ASSERT_TRUE(service_->start()) << service_->errorText().toStdString();
    const quint16 reg = service_->ports().registrationPort;
    EXPECT_EQ(send(reg, ">" + dan->n() + "^pw1234^" + QByteArray(1, '\0')), "^Dan^12^Haifa^")
        << "the password still opens the account";
    EXPECT_TRUE(request("G:31\r\n").contains("^Dan^Old lamp^"));
    EXPECT_EQ(service_->registerUser(QStringLiteral("Eve"), QStringLiteral("pw")).value_or(0),
              dan->number + 1)
        << "numbering goes on after the copied accounts";

    // A second copy into the now used store is refused, and changes nothing.
    copy.start(QStringLiteral(TVS_SERVICE_PROGRAM),
               {QStringLiteral("--data"), dataDir, QStringLiteral("--copy-to"), url});
    ASSERT_TRUE(copy.waitForFinished(20000));
    EXPECT_EQ(copy.exitCode(), 1);
    EXPECT_TRUE(copy.readAllStandardError().contains("must be new"));
}

TEST_F(CopyToPostgres, PasswordOnTheCommandLineIsRefused)
{
    QProcess p;
    p.start(QStringLiteral(TVS_SERVICE_PROGRAM),
            {QStringLiteral("--bind"), service_->address(), QStringLiteral("--data"),
             service_->dataDir(), QStringLiteral("--db"),
             QStringLiteral("postgresql://tovera:secret@localhost/market")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAllStandardError().contains("TOVERA_DB_PASSWORD"));
}

} // namespace
