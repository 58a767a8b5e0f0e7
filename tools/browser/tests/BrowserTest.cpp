#include "BrowserBus.h"
#include "BrowserWindow.h"
#include "LayoutCheck.h"
#include "StandInPeer.h"
#include "TestRoot.h"

#include "tv/ShowInBrowser.h"
#include "tv/Winbus.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cctype>

namespace
{

using tv::browser::BrowserWindow;
using tvtest::StandInPeer;

// ---- a product page the way the editor writes them ------------------------------------------

QByteArray pageHead(const QByteArray& title)
{
    return "<!doctype html public \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n<html>\n<head>\n"
           "<script type=\"text/javascript\" language=\"javascript\"><!--\n"
           "if\t(document.all){\n\tif\t(navigator.appVersion.indexOf(\"MSIE 5\")<0){\n"
           "\t\tdocument.onmousedown=iecapture;\n\t}\n}\nfunction iecapture(){\n"
           "\tif\t(event.button==2){\n\t\t\talert('This feature has been disabled');\n\t}\n}\n"
           "-->\n</script>\n<title>" +
           title +
           "</title><style type=\"text/css\"><!--\n.largest {\n\tfont-size: 25px;\n"
           "\tfont : Arial, Helvetica, sans-serif;\n}\n.big {\n\tfont-size: 20px;\n"
           "\tfont : Arial, Helvetica, sans-serif;\n}\n.medium {\n\tfont-size: 15px;\n"
           "\tfont : Arial, Helvetica, sans-serif;\n}\n.small {\n\tfont-size: 10px;\n"
           "\tfont : Arial, Helvetica, sans-serif;\n\t}\n--></style>\n</head>\n"
           "<body oncontextmenu=\"return false;\" background=\"../Data/tapet.gif\">\n";
}

QByteArray productPage()
{
    QByteArray p =
        "<!-- Tovera Page Editor file - do NOT edit -->\n" + pageHead("Tovera Product Page");
    p +=
        "<img src=\"../Data/forsale_big.jpg\" width=\"94\" height=\"25\">\n"
        "<table align=\"center\" bgcolor=\"#FFDFA3\" width=\"100%\" border=\"0\" "
        "class=\"largest\">\n"
        "\t<tr align=\"center\">\n\t\t<td>Brass desk lamp, 1930s</td>\n\t</tr>\n</table>\n"
        "<p align=\"left\" class=\"big\" style=\"color: Green;\" title=\"Currency of EMU member "
        "states\">Price: 45 EUR</p>\n"
        "<table width=\"100%\" border=\"0\" cellspacing=\"20\" align=\"center\" class=\"medium\">\n"
        "\t<tr align=\"center\" valign=\"middle\">\n\t\t<td><img src=\"lamp.png\" "
        "border=\"1\"></td>\n"
        "\t</tr>\n\t<tr align=\"center\">\n\t\t<td>Solid brass, green glass shade, rewired last "
        "year.<br>Collect in Ghent or I post it.</td>\n\t</tr>\n</table>\n"
        "<table width=\"100%\" border=\"0\" align=\"left\" class=\"medium\">\n"
        "\t<tr>\n\t\t<td><a href=\"mailto:dan@example.org\">dan@example.org</a></td>\n\t</tr>\n"
        "\t<tr>\n\t\t<td><a href=\"http://www.example.org\">www.example.org</a></td>\n\t</tr>\n"
        "\t<tr>\n\t\t<td><a href=\"http://127.0.0.1/Tovlets/5120/\">Go to Dan's "
        "directory</a></td>\n"
        "\t</tr>\n</table>\n</body>\n</html>\n";
    QByteArray trailer("<!--", 4);
    trailer += QByteArray(32, '\0');
    quint32 stamp = 0x2D3E2D3E; // a stamp that happens to spell "-->" bytes must not matter
    trailer += QByteArray(reinterpret_cast<const char*>(&stamp), 4);
    trailer += QByteArray("-->\0", 4);
    return p + trailer;
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray lampPicture()
{
    QImage image(220, 160, QImage::Format_RGB32);
    image.fill(QColor(250, 246, 236));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(181, 140, 56));
    p.drawRect(100, 70, 12, 70);
    p.drawEllipse(QRect(70, 130, 72, 18));
    p.setBrush(QColor(40, 130, 70));
    p.drawPie(QRect(55, 25, 100, 90), 0, 180 * 16);
    return png(image);
}

// The suite's own pictures from the install root when they are there.
QByteArray dataFile(const QString& name, const QImage& fallback)
{
    QFile f(tvtest::installedRoot() + QStringLiteral("/Data/") + name);
    if (f.open(QIODevice::ReadOnly))
        return f.readAll();
    return png(fallback);
}

void servePage(StandInPeer& peer)
{
    QImage tile(32, 32, QImage::Format_RGB32);
    tile.fill(QColor(255, 250, 235));
    QImage status(94, 25, QImage::Format_RGB32);
    status.fill(QColor(30, 140, 60));
    peer.serve("/lamp.htm^Ann^7001", productPage());
    peer.serve("/lamp.png", lampPicture());
    peer.serve("/Data/tapet.gif", dataFile(QStringLiteral("tapet.gif"), tile));
    peer.serve("/Data/forsale_big.jpg", dataFile(QStringLiteral("forsale_big.jpg"), status));
}

void saveShot(QWidget& w, const QString& name)
{
    QDir().mkpath(QStringLiteral(TV_SHOTS_DIR));
    w.grab().save(QStringLiteral(TV_SHOTS_DIR "/") + name);
    EXPECT_EQ(tvtest::layoutProblems(&w), QStringList());
}

// ---- addresses -------------------------------------------------------------------------------

struct AddressRow {
    const char* note;
    const char* typed;
    const char* url; // "" for none
};
void PrintTo(const AddressRow& r, std::ostream* os)
{
    *os << r.note;
}
class Address : public ::testing::TestWithParam<AddressRow>
{
};
TEST_P(Address, FromText)
{
    const auto& r = GetParam();
    EXPECT_EQ(tv::browser::addressFromText(QString::fromLatin1(r.typed)).toString(),
              QString::fromLatin1(r.url));
}
INSTANTIATE_TEST_SUITE_P(
    Rows, Address,
    ::testing::Values(AddressRow{"product page of a fellow",
                                 "http://10.1.2.3:1360/lamp.htm^Ann^7001",
                                 "http://10.1.2.3:1360/lamp.htm%5EAnn%5E7001"},
                      AddressRow{"bare host", "www.example.org", "http://www.example.org"},
                      AddressRow{"bare host with port", "10.1.2.3:1360/MyPage.htm",
                                 "http://10.1.2.3:1360/MyPage.htm"},
                      AddressRow{"help page the system's way", "file:///C:/Tovera/Help/help11.htm",
                                 "file:///C:/Tovera/Help/help11.htm"},
                      AddressRow{"drive path with backslashes", "c:\\Tovera\\www\\MyPage.htm",
                                 "file:///c:/Tovera/www/MyPage.htm"},
                      AddressRow{"blanks only", "   ", ""}),
    [](const ::testing::TestParamInfo<AddressRow>& info) {
        std::string name;
        for (const char* c = info.param.note; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// ---- the window in this process ------------------------------------------------------------

class BrowserWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.setExternalOpener([this](const QUrl& u) { opened.append(u); });
        window.resize(900, 640);
        window.show();
    }
    bool goAndWait(const QString& address)
    {
        QSignalSpy done(window.pageView(), &tv::PageView::loadFinished);
        window.setControlText(tv::browser::addressControl, address);
        window.handleCommand(tv::browser::cmdGo);
        return done.wait(20000) && done.first().at(1).toBool();
    }
    tv::Skin skin = tv::Skin::loadFrom(tvtest::installedRoot() + QStringLiteral("/Tv_Skin.rcc"));
    BrowserWindow window{skin};
    QList<QUrl> opened;
};

TEST_F(BrowserWindowTest, StartsWithAWelcome)
{
    EXPECT_TRUE(window.pageView()->toPlainText().contains(u"Tovera Browser"));
    EXPECT_FALSE(window.pageView()->canGoBack());
    saveShot(window, QStringLiteral("browser-start.png"));
}

TEST_F(BrowserWindowTest, ProductPageFromAPeerShowsWithItsPictures)
{
    StandInPeer peer(QStringLiteral("127.140.1.1"));
    ASSERT_TRUE(peer.listening());
    servePage(peer);
    ASSERT_TRUE(goAndWait(peer.base() + QStringLiteral("/lamp.htm^Ann^7001")));
    EXPECT_TRUE(peer.asked("GET /lamp.htm^Ann^7001 HTTP/1.0"));
    EXPECT_TRUE(peer.asked("GET /Data/tapet.gif "));
    EXPECT_TRUE(peer.asked("GET /Data/forsale_big.jpg "));
    EXPECT_TRUE(peer.asked("GET /lamp.png "));
    const QString base = peer.base();
    EXPECT_TRUE(window.pageView()->hasPicture(QUrl(base + QStringLiteral("/lamp.png"))));
    EXPECT_TRUE(
        window.pageView()->hasPicture(QUrl(base + QStringLiteral("/Data/forsale_big.jpg"))));
    EXPECT_TRUE(window.pageView()->hasPicture(QUrl(base + QStringLiteral("/Data/tapet.gif"))));
    const QString text = window.pageView()->toPlainText();
    EXPECT_TRUE(text.contains(u"Brass desk lamp"));
    EXPECT_TRUE(text.contains(u"Price: 45 EUR"));
    EXPECT_FALSE(text.contains(u"iecapture")) << "the page's script leaked into the text";
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tovera Product Page - Tovera Browser"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Done"));
    saveShot(window, QStringLiteral("browser-product-page.png"));

    // Mail and other sites leave for the system's programs.
    emit window.pageView()->anchorClicked(QUrl(QStringLiteral("mailto:dan@example.org")));
    emit window.pageView()->anchorClicked(QUrl(QStringLiteral("http://www.example.org")));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(opened[1].host(), QStringLiteral("www.example.org"));
}

// Without a desktop browser a page of another site (the service's web site behind a product
// page's directory link) opens here; mail stays outside and says so.
TEST_F(BrowserWindowTest, AnotherSiteOpensHereWhenNoDesktopBrowserTakesIt)
{
    QList<QUrl> offered;
    window.setExternalOpener([&offered](const QUrl& u, std::function<void(bool)> done) {
        offered.append(u);
        done(false);
    });
    StandInPeer peer(QStringLiteral("127.140.1.6")), site(QStringLiteral("127.140.1.7"));
    ASSERT_TRUE(peer.listening() && site.listening());
    servePage(peer);
    site.serve("/MyPage.htm", "<html><body><p>The Tovlets' folders</p></body></html>");
    ASSERT_TRUE(goAndWait(peer.base() + QStringLiteral("/lamp.htm^Ann^7001")));
    QSignalSpy done(window.pageView(), &tv::PageView::loadFinished);
    emit window.pageView()->anchorClicked(QUrl(site.base() + QStringLiteral("/MyPage.htm")));
    ASSERT_TRUE(done.wait(20000));
    EXPECT_TRUE(site.asked("GET /MyPage.htm "));
    EXPECT_EQ(window.pageView()->url(), QUrl(site.base() + QStringLiteral("/MyPage.htm")));
    ASSERT_EQ(offered.size(), 1);

    emit window.pageView()->anchorClicked(QUrl(QStringLiteral("mailto:dan@example.org")));
    EXPECT_EQ(offered.size(), 2);
    EXPECT_EQ(window.statusText(),
              QStringLiteral("No program of this computer opens mailto:dan@example.org"));
    EXPECT_EQ(window.pageView()->url(), QUrl(site.base() + QStringLiteral("/MyPage.htm")));
}

TEST_F(BrowserWindowTest, BackForwardAndFailures)
{
    StandInPeer peer(QStringLiteral("127.140.1.2"));
    ASSERT_TRUE(peer.listening());
    peer.serve("/MyPage.htm^Ann^7001", "<html><body><p>home of Dan</p></body></html>");
    peer.serve("/b.htm", "<p>page b</p>");
    ASSERT_TRUE(goAndWait(peer.base() + QStringLiteral("/MyPage.htm^Ann^7001")));
    ASSERT_TRUE(goAndWait(peer.base() + QStringLiteral("/b.htm")));
    QSignalSpy done(window.pageView(), &tv::PageView::loadFinished);
    window.pageView()->backward();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_TRUE(window.pageView()->toPlainText().contains(u"home of Dan"));
    EXPECT_TRUE(window.addressText().contains(u"MyPage.htm"));
    window.pageView()->forward();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_TRUE(window.pageView()->toPlainText().contains(u"page b"));

    // Missing page: the server's own error body is the page.
    ASSERT_TRUE(goAndWait(peer.base() + QStringLiteral("/gone.htm")));
    EXPECT_TRUE(window.pageView()->toPlainText().contains(u"404 Not Found"));
    // Nobody there: a message, not a hang.
    EXPECT_FALSE(goAndWait(QStringLiteral("http://127.140.1.3:1360/MyPage.htm")));
    EXPECT_TRUE(window.statusText().contains(u"127.140.1.3")) << window.statusText().toStdString();
}

// The main client's "Arrange Windows" places the browser through winbus.
TEST(BrowserPlacing, AGeometryFromAnotherProgramPlacesTheWindow)
{
    tvtest::TestRoot root;
    const tv::Skin skin =
        tv::Skin::loadFrom(tvtest::installedRoot() + QStringLiteral("/Tv_Skin.rcc"));
    BrowserWindow window(skin);
    window.resize(500, 400);
    window.show();
    tv::WinbusEndpoint endpoint(tv::browser::windowClass);
    ASSERT_TRUE(endpoint.listen());
    bool quit = false;
    tv::browser::connectBrowserEndpoint(endpoint, window, [&] { quit = true; });

    const QRect arranged(0, 330, 1024, 408);
    ASSERT_TRUE(tv::winbus::postGeometry(tv::browser::windowClass, arranged));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry() == arranged; }, 5000))
        << "frame at " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();

    // A place too small for the tool bar keeps the window usable.
    ASSERT_TRUE(tv::winbus::postGeometry(tv::browser::windowClass, QRect(40, 50, 20, 10)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.pos() == QPoint(40, 50); }, 5000));
    EXPECT_GE(window.width(), window.minimumSizeHint().width());
    EXPECT_GE(window.height(), window.minimumSizeHint().height());
    EXPECT_FALSE(quit);
}

// ---- the installed program, driven the way the suite drives it -----------------------------

class InstalledBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString program = tvtest::installedRoot() + QStringLiteral("/Tv_Browser");
        if (!QFile::exists(program))
            FAIL() << "Tv_Browser is not installed in " << program.toStdString()
                   << " (scripts/build installs it before the tests run)";
        proc.setProcessChannelMode(QProcess::ForwardedChannels);
        proc.start(program, {});
        ASSERT_TRUE(proc.waitForStarted(10000));
        ASSERT_TRUE(tv::winbus::waitForWindow(tv::browser::windowClass, 15000));
    }
    void TearDown() override
    {
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished(5000);
        }
    }
    tvtest::TestRoot root; // TOVERA_ROOT for both sides, so they meet on winbus
    QProcess proc;
};

TEST_F(InstalledBrowser, WinbusCommandsDriveIt)
{
    const QString cls = tv::browser::windowClass;
    StandInPeer peer(QStringLiteral("127.140.1.4"));
    ASSERT_TRUE(peer.listening());
    servePage(peer);
    EXPECT_EQ(tv::winbus::isVisible(cls), std::optional<bool>(true));

    // The main client's hand-off: the address into 1010, then 1135.
    ASSERT_TRUE(tv::winbus::setText(cls, tv::browser::addressControl,
                                    peer.base() + QStringLiteral("/lamp.htm^Ann^7001")));
    ASSERT_TRUE(tv::winbus::postCommand(cls, tv::browser::cmdGo));
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.asked("GET /lamp.png "); }, 20000))
        << "the page and then its picture were asked for";
    EXPECT_TRUE(peer.asked("GET /lamp.htm^Ann^7001 HTTP/1.0"));

    ASSERT_TRUE(tv::winbus::postCommand(cls, tv::browser::cmdHide));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tv::winbus::isVisible(cls) == false; }, 10000));
    ASSERT_TRUE(tv::winbus::postCommand(cls, tv::browser::cmdPresenceStarted));
    EXPECT_EQ(tv::winbus::isVisible(cls), std::optional<bool>(false)) << "1136 shows nothing";
    ASSERT_TRUE(tv::winbus::postCommand(cls, tv::browser::cmdShow));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tv::winbus::isVisible(cls) == true; }, 10000));

    ASSERT_TRUE(tv::winbus::postCommand(cls, tv::browser::cmdClose));
    EXPECT_TRUE(proc.waitForFinished(10000));
    EXPECT_EQ(proc.exitCode(), 0);
    EXPECT_FALSE(tv::winbus::find(cls));
}

TEST_F(InstalledBrowser, ShowInBrowserHandOffReachesIt)
{
    StandInPeer peer(QStringLiteral("127.140.1.5"));
    ASSERT_TRUE(peer.listening());
    peer.serve("/MyPage.htm^Ann^7001", "<p>default page</p>");
    bool found = false;
    bool called = false;
    tv::showInBrowser(peer.base() + QStringLiteral("/MyPage.htm^Ann^7001"), [&](bool f) {
        found = f;
        called = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return called; }, 15000));
    EXPECT_TRUE(found);
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.asked("GET /MyPage.htm^Ann^7001 "); }, 20000));
    ASSERT_TRUE(tv::winbus::postDestroy(tv::browser::windowClass));
    EXPECT_TRUE(proc.waitForFinished(10000));
}

} // namespace
