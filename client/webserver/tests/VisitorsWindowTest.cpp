#include "VisitorsWindow.h"
#include "LayoutCheck.h"
#include "WebFixture.h"
#include "tv/TitleFit.h"

#include <QCloseEvent>
#include <QDir>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tv::client;

namespace
{

const QHostAddress kAddress(QStringLiteral("127.120.0.2"));

// The skin comes from the installed program's root, not from the temporary WebRoot, which holds no
// skin file.
tv::Skin testSkin()
{
    return tv::Skin::loadFrom(tvtest::installedRoot() + QStringLiteral("/Tv_Skin.rcc"));
}

// Joins the first two columns of each top-level row as "Dan|14:35", in list order, so that one
// comparison checks content and sorting together.
QStringList rows(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0) + u'|' + list->topLevelItem(i)->text(1);
    return out;
}

// Members are destroyed in reverse order, so the window and its server go before the folders they
// use and before the LED list that the connected lambda writes to.
class VisitorsWindowTest : public ::testing::Test
{
protected:
    webtest::WebRoot web;
    QList<std::pair<int, bool>> leds;
    std::unique_ptr<VisitorsWindow> window;
    WebServer* server = nullptr;

    void SetUp() override
    {
        auto s = std::make_unique<WebServer>(kAddress, 0, web.folders);
        // A fixed time makes the list column (14:35) and the log stamp predictable.
        s->setClock([] { return QDateTime(QDate(2000, 10, 5), QTime(14, 35)); });
        // The plain pointer has to be taken before the unique_ptr is moved into the window.
        server = s.get();
        window = std::make_unique<VisitorsWindow>(testSkin(), std::move(s));
        // The connection is made after the constructor has run. The three LED signals expected by
        // the first test must therefore come later, while the wait below runs the event loop.
        QObject::connect(window.get(), &VisitorsWindow::permissionLed, [this](int led, bool on) {
            leds.append({led, on});
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->isRunning(); }, 5000));
    }

    // Sends one raw request and returns the whole reply. The replies have no length to go by here,
    // so the end is the server closing the connection.
    QByteArray fetch(const QByteArray& request)
    {
        QTcpSocket s;
        QByteArray reply;
        bool closed = false;
        QObject::connect(&s, &QTcpSocket::readyRead, [&] { reply += s.readAll(); });
        QObject::connect(&s, &QTcpSocket::disconnected, [&] { closed = true; });
        s.connectToHost(kAddress, server->serverPort());
        // This blocks without running the event loop. It still succeeds because the system
        // completes the connection for a listening socket before the server accepts it.
        EXPECT_TRUE(s.waitForConnected(5000));
        s.write(request);
        EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 5000));
        // Adds whatever was left in the buffer after the last readyRead.
        return reply + s.readAll();
    }
};

TEST_F(VisitorsWindowTest, CreatedHiddenAsATopMostToolWindowWithTheServerRunning)
{
    EXPECT_EQ(window->objectName(), u"MyHtmlServerClass");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), u"  My ID's Visitors");
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    // 220 pixels wide unless a tab's title needs more
    const int wide = tv::widthForTitle(QStringLiteral("  Product List's Visitors"), 220);
    EXPECT_EQ(window->minimumSize(), QSize(wide, 200));
    EXPECT_EQ(window->size(), QSize(wide, 200));
    EXPECT_EQ(window->currentTab(), VisitorsWindow::IdTab);
    EXPECT_EQ(leds, (QList<std::pair<int, bool>>{{183, true}, {184, true}, {185, true}}));
    EXPECT_EQ(window->list(VisitorsWindow::PagesTab)->headerItem()->text(1), u"Hits");
}

TEST_F(VisitorsWindowTest, IdAndProductListVisitorsAreListedSortedWithNews)
{
    fetch("TVR,Zoe^9\r\n");
    fetch("TVR,Dan^5120\r\n");
    fetch("TVP,Eli^77\r\n");
    // Zoe came first but Dan is listed first, so the order is by name and not by arrival.
    EXPECT_EQ(rows(window->list(VisitorsWindow::IdTab)), (QStringList{"Dan|14:35", "Zoe|14:35"}));
    EXPECT_EQ(rows(window->list(VisitorsWindow::ProductListTab)), QStringList{"Eli|14:35"});
    EXPECT_FALSE(window->hasNews(VisitorsWindow::IdTab)); // showing
    // News is marked for a tab that is not on screen and is cleared when that tab is chosen.
    EXPECT_TRUE(window->hasNews(VisitorsWindow::ProductListTab));

    window->command(visitorscmd::ProductListTab);
    EXPECT_EQ(window->windowTitle(), u"  Product List's Visitors");
    EXPECT_FALSE(window->hasNews(VisitorsWindow::ProductListTab));
    // The window itself is still hidden, so isVisible() would be false for both lists.
    // isVisibleTo() tells which one would show.
    EXPECT_TRUE(window->list(VisitorsWindow::ProductListTab)->isVisibleTo(window.get()));
    EXPECT_FALSE(window->list(VisitorsWindow::IdTab)->isVisibleTo(window.get()));
}

TEST_F(VisitorsWindowTest, PagesListCountsHitsPerPageWithoutRegardToCase)
{
    fetch("GET /lamp.htm^Dan^5120 HTTP/1.0\r\n\r\n");
    fetch("GET /LAMP.HTM HTTP/1.0\r\n\r\n");
    fetch("GET / HTTP/1.0\r\n\r\n");
    fetch("GET /pic.gif HTTP/1.0\r\n\r\n");  // no page: not counted
    fetch("GET /gone.htm HTTP/1.0\r\n\r\n"); // never served: not counted
    fetch("TVR,Dan^5120\r\n");               // the ID is no page
    // The bare slash counts for MyPage.htm. The two spellings of lamp.htm share one row, which
    // keeps the spelling seen first. Capital M sorts before small l, so the order does regard
    // case.
    EXPECT_EQ(rows(window->list(VisitorsWindow::PagesTab)),
              (QStringList{"MyPage.htm|1", "lamp.htm|2"}));
    EXPECT_TRUE(window->hasNews(VisitorsWindow::PagesTab));
    window->command(visitorscmd::PagesTab);
    EXPECT_EQ(window->windowTitle(), u"  Products' Visitors");
    EXPECT_FALSE(window->hasNews(VisitorsWindow::PagesTab));
}

TEST_F(VisitorsWindowTest, ClearEmptiesTheOnScreenListOnly)
{
    fetch("TVR,Dan^5120\r\n");
    window->command(visitorscmd::ClearId);
    EXPECT_EQ(window->list(VisitorsWindow::IdTab)->topLevelItemCount(), 0);
    // The log on disk keeps the visit as day, month, year, hour, nickname and number; clearing
    // touches the list alone.
    EXPECT_EQ(web.log("Ilist.tvr"), ":05^10^2000^14^Dan^5120#\r\n");
}

TEST_F(VisitorsWindowTest, PermissionCommandsFlipTheServerAndTheLeds)
{
    // Drops the three signals from startup so that only the toggles below are compared.
    leds.clear();
    window->command(visitorscmd::ToggleShowPages);
    // The refusal is the bare body of index 15, with no header lines before it.
    EXPECT_EQ(fetch("GET / HTTP/1.0\r\n\r\n"), webStatusBody(15));
    window->command(visitorscmd::ToggleShowId);
    window->command(visitorscmd::ToggleShowList);
    window->command(visitorscmd::ToggleShowList);
    // LED 183 follows the ID, 184 the product list and 185 the pages. The list was toggled twice
    // and so ends switched on again.
    EXPECT_EQ(leds,
              (QList<std::pair<int, bool>>{{185, false}, {183, false}, {184, false}, {184, true}}));
    EXPECT_FALSE(server->permissions().showId);
    EXPECT_TRUE(server->permissions().showProductList);
}

TEST_F(VisitorsWindowTest, ClosingAsksTheMainWindowUnlessEnding)
{
    QSignalSpy commands(window.get(), &VisitorsWindow::mainCommand);
    window->show();
    // close() returns false when the window rejects the close event. The window sends command 92
    // to the main window instead, until setEnding(true) lets the close through.
    EXPECT_FALSE(window->close());
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands.at(0).at(0).toInt(), 92);
    window->setEnding(true);
    EXPECT_TRUE(window->close());
}

TEST_F(VisitorsWindowTest, PinFlips)
{
    QSignalSpy pinned(window.get(), &VisitorsWindow::pinnedChanged);
    window->command(visitorscmd::Pin);
    EXPECT_TRUE(window->pinned());
    window->command(visitorscmd::Pin);
    EXPECT_FALSE(window->pinned());
    // Each flip is signalled, unpinning as well as pinning.
    EXPECT_EQ(pinned.size(), 2);
}

TEST_F(VisitorsWindowTest, GraphStartsTheGraphProgramsWithTheirCommandLines)
{
    // Stand-ins for the graph programs record their command line in the install root.
    for (const char* name : {"Tv_Graph1", "Tv_Graph2"}) {
        const QString path = web.path(QLatin1String(name));
        // The script appends its name and first argument to a relative path, so graphs.txt turns
        // up in the install root only if the programs are started with that folder as working
        // directory.
        web.put(QLatin1String(name),
                QByteArray("#!/bin/sh\necho \"") + name + " $1\" >> graphs.txt\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    window->command(visitorscmd::GraphId);
    window->command(visitorscmd::GraphList);
    window->command(visitorscmd::GraphPages);
    const QString out = web.path("graphs.txt");
    // The file appears with the first line, so the wait counts line ends to know that all three
    // programs have written.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return tv::readFile(out).value_or(QByteArray()).count('\n') == 3; }, 10000));
    QByteArrayList lines = tv::readFile(out)->trimmed().split('\n');
    // The three processes run independently and may finish in any order.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (QByteArrayList{"Tv_Graph1 Ilist.tvr", "Tv_Graph1 Plist.tvr", "Tv_Graph2 H"}));
}

TEST_F(VisitorsWindowTest, DestroyingStopsTheServer)
{
    // The port has to be read first, because reset() destroys the server along with the window.
    const quint16 port = server->serverPort();
    leds.clear();
    window.reset();
    QTcpSocket s;
    s.connectToHost(kAddress, port);
    EXPECT_FALSE(s.waitForConnected(2000));
}

// Pictures of the window for a look: <build>/shots/visitors-*.png.
TEST_F(VisitorsWindowTest, Screenshots)
{
    fetch("TVR,Dan^5120\r\n");
    fetch("TVR,Anna^17\r\n");
    fetch("TVP,Eli^77\r\n");
    fetch("GET /lamp.htm^Dan^5120 HTTP/1.0\r\n\r\n");
    fetch("GET /lamp.htm HTTP/1.0\r\n\r\n");
    fetch("GET / HTTP/1.0\r\n\r\n");
    const QString dir = QStringLiteral(TOVERA_TEST_ROOT "/../shots");
    QDir().mkpath(dir);
    window->show();
    EXPECT_TRUE(window->grab().save(dir + QStringLiteral("/visitors-id.png")));
    EXPECT_EQ(tvtest::layoutProblems(window.get()), QStringList());
    window->command(visitorscmd::ProductListTab);
    EXPECT_EQ(tvtest::layoutProblems(window.get()), QStringList());
    window->command(visitorscmd::PagesTab);
    EXPECT_TRUE(window->grab().save(dir + QStringLiteral("/visitors-pages.png")));
    EXPECT_EQ(tvtest::layoutProblems(window.get()), QStringList());
    EXPECT_EQ(window->findChildren<QTreeWidget*>().at(2)->headerItem()->text(0), u"Page");
    window->resize(360, 300);
    window->command(visitorscmd::Pin);
    EXPECT_TRUE(window->grab().save(dir + QStringLiteral("/visitors-large.png")));
    EXPECT_EQ(tvtest::layoutProblems(window.get()), QStringList());
}

} // namespace
