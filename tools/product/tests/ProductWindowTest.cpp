#include "ProductWindow.h"
#include "LayoutCheck.h"
#include "StandInPeer.h"
#include "TestRoot.h"

#include "tv/ServiceSettings.h"
#include "tv/Winbus.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cctype>

namespace
{

using namespace tv::product;
using tvtest::StandInPeer;

QByteArray le(qint32 v)
{
    // Fixed at four bytes first, because the conversion writes into the buffer and does not
    // enlarge it.
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
// An id and a zero-padded name field of 32 bytes, 36 in all, as the location file holds each city.
QByteArray city(qint32 id, const char* name)
{
    QByteArray n(name);
    n.resize(32, '\0');
    return le(id) + n;
}

// What Ann's computer serves: her products and her locations.
QByteArray annProducts()
{
    // Flags, prices and pages vary on purpose: the bike and the books have no page, the records
    // and the sewing machine no price. The last two fields of each record must be a pair found in
    // annLocations(), or the location column falls back to the default, Ghent.
    return "Ann\r\n"
           ":10^Brass desk lamp, "
           "1930s^356^45^51^www.example.org^lamp.htm^lamp.jpg^14/12/26^0^3#\r\n"
           ":2^Road bike, 56 cm frame^402^320^51^^^^02/11/26^1^100#\r\n"
           ":11^Vinyl records (jazz, 1950s-60s)^22^^0^^jazz.htm^^28/10/26^0^5#\r\n"
           ":13^Children's books in Dutch^41^5^51^^^^01/12/26^0^3#\r\n"
           ":15^Swap: sewing machine for a guitar^28^^0^^swap.htm^^09/12/26^1^100#\r\n";
}
// Default is country key 0 with city 3. Key 1 stands for table index 62 with Berlin, key 0 for
// index 17 with Brussels and Ghent, so a product ending in 1^100 is in Berlin.
QByteArray annLocations()
{
    return le(0) + le(3) + le(1) + le(62) + le(1) + city(100, "Berlin") + le(0) + le(17) + le(2) +
           city(5, "Brussels") + city(3, "Ghent");
}

// The peer answers "TVP" with the list and "GET /Data/Loc.tvr" with the locations.
StandInPeer::Answer personalWebServer(QByteArray list)
{
    // The list is captured by value because the function is called long after personalWebServer()
    // has returned.
    return [list](const QByteArray& request) -> std::optional<QByteArray> {
        if (request.startsWith("TVP"))
            return list;
        // The closing blank pins the whole path, so a longer name starting the same way gets the
        // 404 below.
        if (request.startsWith("GET /Data/Loc.tvr "))
            return annLocations();
        return QByteArray("<body><h1>404 Not Found</h1></body>");
    };
}

// Dan is the one who asks; Ann, in the served list, is the one asked. The different names let the
// tests tell the two apart in titles, requests and page addresses.
CommandLine ownAt(const char* ip)
{
    return {QString::fromLatin1(ip), QStringLiteral("Dan"), QStringLiteral("5120")};
}

tv::Skin suiteSkin()
{
    // Taken from the installed root, so the window tests also rely on an installed skin.
    return tv::Skin::loadFrom(tvtest::installedRoot() + QStringLiteral("/Tv_Skin.rcc"));
}

bool refreshAndWait(ProductWindow& w)
{
    // wait() counts only signals that arrive while it runs. The window must therefore report from
    // the event loop; a shown() sent within refresh() itself would be missed, and the wait would
    // end in false after 30 seconds.
    QSignalSpy shown(&w, &ProductWindow::shown);
    w.refresh();
    return shown.wait(30000);
}

// Looks in column 1, the name, so tests do not depend on the row order. Gives the first match or
// nullptr, which callers must check.
QTreeWidgetItem* rowNamed(QTreeWidget* list, const QString& name)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(1) == name)
            return list->topLevelItem(i);
    return nullptr;
}

TEST(ProductWindowTest, ListsTheProductsOfAFellow)
{
    StandInPeer peer(QStringLiteral("127.141.1.1"));
    ASSERT_TRUE(peer.listening());
    peer.setAnswer(personalWebServer(annProducts()));
    // No port is given, so the window asks on its default, 1360.
    ProductWindow w(suiteSkin(), ownAt("127.141.1.1"));
    QStringList opened;
    // Set before a page is viewed, so that addresses are collected here and no browser is started.
    w.setPageOpener([&opened](const QString& a) { opened.append(a); });
    w.resize(900, 330);
    w.show();
    ASSERT_TRUE(refreshAndWait(w));
    ASSERT_FALSE(w.showingMessage()) << w.messageText().toStdString();
    ASSERT_FALSE(peer.requests().isEmpty());
    EXPECT_EQ(peer.requests().first(), "TVP,Dan^5120\r\n");
    ASSERT_EQ(w.list()->topLevelItemCount(), 5);
    // The name comes from the first line of the reply, not from the command line, which holds only
    // the asker's nickname.
    EXPECT_EQ(w.windowTitle(), QStringLiteral(" Product List - Ann"));

    QTreeWidgetItem* lamp = rowNamed(w.list(), QStringLiteral("Brass desk lamp, 1930s"));
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->text(2), QStringLiteral("Home, Garden and Office -> Lighting"));
    EXPECT_EQ(lamp->text(3), QStringLiteral("45 EUR"));
    EXPECT_EQ(lamp->text(4), QStringLiteral("Ghent, Belgium"));
    EXPECT_FALSE(lamp->icon(0).isNull());
    QTreeWidgetItem* bike = rowNamed(w.list(), QStringLiteral("Road bike, 56 cm frame"));
    ASSERT_NE(bike, nullptr);
    // Country key 1 and city 100 lead to Berlin, which shows that the location is looked up per
    // product and is not simply the default.
    EXPECT_EQ(bike->text(4), QStringLiteral("Berlin, Germany"));

    QDir().mkpath(QStringLiteral(TV_SHOTS_DIR));
    w.grab().save(QStringLiteral(TV_SHOTS_DIR "/product-list.png"));
    // Compared with an empty list instead of tested for emptiness, so that a failure prints the
    // problems found.
    EXPECT_EQ(tvtest::layoutProblems(&w), QStringList());

    // A product's page goes to the browser through its owner's server.
    w.list()->setCurrentItem(lamp);
    w.viewSelectedPage();
    // Without a page nothing is opened.
    w.list()->setCurrentItem(bike);
    w.viewSelectedPage();
    // Two views but one address: the bike's page field is empty. Fatal, because opened[0] is read
    // next.
    ASSERT_EQ(opened.size(), 1);
    // The asker's nickname and number follow the page name, as they do in the list request.
    EXPECT_EQ(opened[0], QStringLiteral("http://127.141.1.1:1360/lamp.htm^Dan^5120"));
}

// The text a tool tip shows: a tip that looks like markup is laid out as rich text.
QString shownText(const QString& tip)
{
    QTextDocument d;
    // toPlainText() drops tags and resolves entities, so an unescaped "<b>Bold</b> lamp" would
    // come back as "Bold lamp" and fail the comparison, while an escaped one comes back with its
    // tags.
    if (Qt::mightBeRichText(tip))
        d.setHtml(tip);
    else
        d.setPlainText(tip);
    return d.toPlainText();
}

TEST(ProductWindowTest, MarkupInAProductShowsLiterallyInItsToolTips)
{
    StandInPeer peer(QStringLiteral("127.141.9.1"));
    ASSERT_TRUE(peer.listening());
    // Name, web site and page each carry tags, since all three end up in tool tips: the first two
    // in column 1, the page in column 6.
    peer.setAnswer(personalWebServer("Ann\r\n"
                                     ":10^<b>Bold</b> lamp^356^45^51^<i>x</i>^<u>p</u>.htm^^"
                                     "14/12/26^0^3#\r\n"));
    ProductWindow w(suiteSkin(), ownAt("127.141.9.1"));
    w.show();
    ASSERT_TRUE(refreshAndWait(w));
    ASSERT_EQ(w.list()->topLevelItemCount(), 1);
    QTreeWidgetItem* item = w.list()->topLevelItem(0);
    // The cell itself must hold the raw text; escaping belongs to the tool tip alone, or entities
    // would show up in the list.
    EXPECT_EQ(item->text(1), "<b>Bold</b> lamp");
    EXPECT_EQ(shownText(item->toolTip(1)), "<b>Bold</b> lamp\n<i>x</i>");
    EXPECT_EQ(shownText(item->toolTip(6)), "Show <u>p</u>.htm in the browser");
}

TEST(ProductWindowTest, ConnectionsLeaveFromTheBindAddress)
{
    StandInPeer peer(QStringLiteral("127.141.4.1"));
    ASSERT_TRUE(peer.listening());
    peer.setAnswer(personalWebServer(annProducts()));
    ProductWindow w(suiteSkin(), ownAt("127.141.4.1"));
    // Must come before the refresh, whose connections are to leave from it. It differs from the
    // peer's own address, so the two cannot be confused in the check.
    w.setLocalAddress(QHostAddress(QStringLiteral("127.141.4.2")));
    ASSERT_TRUE(refreshAndWait(w));
    ASSERT_EQ(peer.senders().size(), 2) << "the list and the locations";
    for (const QHostAddress& a : peer.senders())
        EXPECT_EQ(a, QHostAddress(QStringLiteral("127.141.4.2")));
}

TEST(ProductWindowTest, ListWithoutLocationsStillShows)
{
    StandInPeer peer(QStringLiteral("127.141.1.2"));
    ASSERT_TRUE(peer.listening());
    peer.setAnswer([](const QByteArray& r) -> std::optional<QByteArray> {
        if (r.startsWith("TVP"))
            return annProducts();
        // The list goes through but the location file is refused. That costs only the location
        // column, which reads "n/a" in place of a default city.
        return QByteArray("<body><h1>313 Temporary Forbidden</h1></body>");
    });
    ProductWindow w(suiteSkin(), ownAt("127.141.1.2"));
    ASSERT_TRUE(refreshAndWait(w));
    ASSERT_EQ(w.list()->topLevelItemCount(), 5);
    EXPECT_EQ(w.list()->topLevelItem(0)->text(4), QStringLiteral("n/a"));
}

// ---- fellows that misbehave -------------------------------------------------------------------

enum class PeerKind { Answers, Silent, Absent };

struct HostileRow {
    const char* note;
    const char* ip; // each row its own, so rows run side by side
    // Absent creates no peer at all, so the connection itself fails; Silent accepts and leaves the
    // request unanswered; only Answers uses the reply below.
    PeerKind kind;
    QByteArray reply;
    bool listShown;    // some products are shown
    const char* words; // in the message (or the status line when the list is shown)
};
void PrintTo(const HostileRow& r, std::ostream* os)
{
    *os << r.note;
}

class HostilePeer : public ::testing::TestWithParam<HostileRow>
{
};

TEST_P(HostilePeer, WindowSaysWhatHappened)
{
    const HostileRow& row = GetParam();
    const QString ip = QString::fromLatin1(row.ip);
    // Declared outside the block and ahead of the window, so the peer outlives both refreshes and
    // is destroyed after the window.
    std::unique_ptr<StandInPeer> peer;
    if (row.kind != PeerKind::Absent) {
        peer = std::make_unique<StandInPeer>(ip);
        ASSERT_TRUE(peer->listening());
        const QByteArray reply = row.reply;
        const bool silent = row.kind == PeerKind::Silent;
        peer->setAnswer([reply, silent](const QByteArray& r) -> std::optional<QByteArray> {
            // No value means silence on an open connection, which runs into the idle timeout. An
            // empty reply is a different case: the peer closes, and the window says it sent
            // nothing.
            if (silent)
                return std::nullopt;
            if (r.startsWith("TVP"))
                return reply;
            return QByteArray("<body><h1>404 Not Found</h1></body>");
        });
    }
    ProductWindow w(suiteSkin(), CommandLine{ip, QStringLiteral("Dan"), QStringLiteral("5120")});
    // Short limits keep the rows quick: the silent peer is given up after 500 ms, and the stream
    // of 300000 bytes passes the limit of 100000. They must be set before the first refresh.
    tv::ExchangeLimits limits;
    limits.connectTimeoutMs = 3000;
    limits.idleTimeoutMs = 500;
    limits.maxBytes = 100000;
    w.setLimits(limits);
    w.show();
    ASSERT_TRUE(refreshAndWait(w));
    EXPECT_EQ(!w.showingMessage(), row.listShown) << w.messageText().toStdString();
    // With products on show the message page is hidden, so a complaint about damage has to be
    // looked for in the status line.
    const QString said = row.listShown ? w.statusText() : w.messageText();
    EXPECT_TRUE(said.contains(QString::fromLatin1(row.words))) << said.toStdString();
    QDir().mkpath(QStringLiteral(TV_SHOTS_DIR));
    // Named after the row's address, so rows running side by side do not overwrite each other's
    // picture.
    w.grab().save(QStringLiteral(TV_SHOTS_DIR "/product-peer-%1.png").arg(row.ip));
    // The window goes on working: asking again gives the same answer, no crash, no hang.
    ASSERT_TRUE(refreshAndWait(w));
    EXPECT_EQ(!w.showingMessage(), row.listShown);
}

// The cut list keeps 150 bytes: 5 for the nickname line, 86 for the lamp, 57 for the bike and the
// first 2 of the third record, so two products show together with the damage note. The binary row
// passes its length because it begins with a zero byte. An empty list is a valid reply, yet it
// gets a message, not a bare table.
INSTANTIATE_TEST_SUITE_P(
    Rows, HostilePeer,
    ::testing::Values(
        HostileRow{"nobody listening", "127.141.2.1", PeerKind::Absent, {}, false, "Cannot reach"},
        HostileRow{"connects and says nothing",
                   "127.141.2.2",
                   PeerKind::Silent,
                   {},
                   false,
                   "did not answer"},
        HostileRow{"closes without a byte", "127.141.2.3", PeerKind::Answers, "", false,
                   "sent nothing"},
        HostileRow{"list cut in the middle of a record", "127.141.2.4", PeerKind::Answers,
                   annProducts().left(150), true, "damaged"},
        HostileRow{"binary garbage", "127.141.2.5", PeerKind::Answers,
                   QByteArray("\x00\x01\x02\xff\xfe:^^^#\n", 12) + QByteArray(3000, '\xAA'), false,
                   "not a product list"},
        HostileRow{"endless stream", "127.141.2.6", PeerKind::Answers, QByteArray(300000, ':'),
                   false, "far more"},
        HostileRow{"product list not shown", "127.141.2.7", PeerKind::Answers,
                   "<body><h1>313 Temporary Forbidden</h1></body>", false, "not showing"},
        HostileRow{"no product list file", "127.141.2.8", PeerKind::Answers,
                   "<body><h1>404 Not Found</h1></body>", false, "no product list"},
        HostileRow{"empty list", "127.141.2.9", PeerKind::Answers, "Ann\r\n", false,
                   "no products"}),
    [](const ::testing::TestParamInfo<HostileRow>& info) {
        std::string name;
        // The names must be unique after this replacement too, so two notes may not differ in
        // punctuation alone.
        for (const char* c = info.param.note; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(ProductWindowTest, WithoutACommandLineItSaysSo)
{
    ProductWindow w(suiteSkin(), std::nullopt);
    // The message is there from construction on, before anything has been asked.
    EXPECT_TRUE(w.showingMessage());
    EXPECT_TRUE(w.messageText().contains(QStringLiteral("No Tovlet to ask")));
    w.refresh(); // asks nobody, does not crash
}

// ---- the installed program --------------------------------------------------------------------

class InstalledProduct : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program = tvtest::installedRoot() + QStringLiteral("/Tv_Product");
        // A fatal failure in SetUp keeps the test body from running, so no test tries to start a
        // missing program.
        if (!QFile::exists(program))
            FAIL() << "Tv_Product is not installed in " << program.toStdString()
                   << " (scripts/build installs it before the tests run)";
        // Lets the program's own output appear among the test's, where a failed start can be read.
        proc.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    void TearDown() override
    {
        // Reached with the program still running when a check failed before it was told to end;
        // without the kill it would keep its window and disturb the next test's search by class.
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished(5000);
        }
    }
    // Declared first, so it is set up before the process object and goes away after it.
    tvtest::TestRoot root;
    QString program;
    QProcess proc;
};

TEST_F(InstalledProduct, AsksTheFellowAndEndsOnDestroy)
{
    StandInPeer peer(QStringLiteral("127.141.3.1"));
    ASSERT_TRUE(peer.listening());
    peer.setAnswer(personalWebServer(annProducts()));
    // Saved before the start, because the program loads its settings once, while it builds its
    // window.
    tv::ServiceSettings settings = tv::ServiceSettings::load();
    settings.bindAddress = QStringLiteral("127.141.3.2");
    ASSERT_TRUE(settings.save());
    proc.start(program, {QStringLiteral("127.141.3.1^Dan^5120#")});
    ASSERT_TRUE(proc.waitForStarted(10000));
    ASSERT_TRUE(tv::winbus::waitForWindow(windowClass, 15000));
    // The list request comes before the one for locations, so once this one is in, both requests
    // and their senders can be checked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.asked("GET /Data/Loc.tvr "); }, 20000));
    ASSERT_FALSE(peer.requests().isEmpty());
    EXPECT_EQ(peer.requests().first(), "TVP,Dan^5120\r\n");
    EXPECT_EQ(peer.senders().first(), QHostAddress(QStringLiteral("127.141.3.2")))
        << "the installation's BindAddress";
    // The program answers the destroy request by quitting its event loop, so it should end by
    // itself within the wait, without the kill in TearDown.
    ASSERT_TRUE(tv::winbus::postDestroy(windowClass));
    EXPECT_TRUE(proc.waitForFinished(10000));
    // Tells a regular end from a crash; the exit code is not looked at.
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
}

TEST_F(InstalledProduct, GarbageCommandLineStillEndsOnDestroy)
{
    // This gives no usable command line, so the program asks nobody and claims its window with an
    // empty fellow address. The window must still be found by its class and end on request like
    // any other.
    proc.start(program, {QStringLiteral("\x01^^^^%s%s%n#")});
    ASSERT_TRUE(proc.waitForStarted(10000));
    ASSERT_TRUE(tv::winbus::waitForWindow(windowClass, 15000));
    ASSERT_TRUE(tv::winbus::postDestroy(windowClass));
    EXPECT_TRUE(proc.waitForFinished(10000));
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
}

} // namespace
