// The main client's own small windows and placing: the help and About windows as framed
// windows of their own over the main window, " Arrange Windows" telling the browser where to
// go, and the program's icons on its windows.
#include "AboutWindow.h"
#include "FakeService.h"
#include "HelpWindow.h"
#include "LayoutCheck.h"
#include "MainWindow.h"
#include "Screenshots.h"
#include "SmallWindows.h"
#include "TestRoot.h"
#include "WindowArrangement.h"
#include "tv/ShowInBrowser.h"
#include "tv/Winbus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace tv::client;

namespace
{

// The user the main window is opened for in these tests, with all four identity fields filled in.
const tv::Identity kDan{"5120", "Dan", "12", "Haifa"};

// Brings an icon to one fixed size and pixel format, so two icons can be compared as images with
// == whatever form they were loaded in.
QImage iconPicture(const QIcon& icon)
{
    return icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The picture of the program's own icon of that name.
QImage ownIcon(const char* name)
{
    return iconPicture(QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(name))));
}

// The members are destroyed in reverse order, so the window goes first, while the settings, the
// skin and the test root it was built on still exist. A new member that the window uses belongs
// above it.
struct OwnWindows : ::testing::Test {
    tvtest::TestRoot root;
    tvtest::FakeService svc;
    tv::Skin skin = tv::Skin::loadFrom(tvtest::installedRoot() + "/Tv_Skin.rcc");
    std::unique_ptr<MainWindow> window;
    void SetUp() override
    {
        window = std::make_unique<MainWindow>(kDan, svc.settings(), skin);
        // A fixed place and size; the small windows' expected positions are measured from this
        // window.
        window->setGeometry(20, 30, 700, 500);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The top-level window of that class, once it is shown.
    QWidget* shown(const QString& cls)
    {
        // Polls for up to 5 seconds and gives null if nothing turns up, so callers check the
        // result. Windows are matched by object name, and with several matches the last one in
        // Qt's list is returned.
        QWidget* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == cls && w->isVisible())
                        found = w;
                return found != nullptr;
            },
            5000);
        return found;
    }
};

TEST_F(OwnWindows, TheMainWindowCarriesTheBuyIcon)
{
    // Both icons must exist before they are compared: two null icons would give two empty
    // pictures, and those would count as equal.
    ASSERT_FALSE(window->windowIcon().isNull());
    ASSERT_FALSE(ownIcon("MYbuy").isNull());
    EXPECT_EQ(iconPicture(window->windowIcon()), ownIcon("MYbuy"));
    // Shows that the comparison can tell two icons apart.
    EXPECT_NE(iconPicture(window->windowIcon()), ownIcon("MYchat"));
    // the windows it owns carry it too
    EXPECT_EQ(iconPicture(window->categoriesWindow()->windowIcon()), ownIcon("MYbuy"));
}

// One small window to check: the command that opens it and what it must look like once open.
struct SmallWindowRow {
    const char* name;
    int command;
    // Compared with the window's object name.
    const char* cls;
    const char* title;
    QPoint at; // in the main window
    // The size without the frame, since it is checked against size() and not frameGeometry().
    QSize inside;
    const char* okButton;
};

// Joins the fixture with the main window to the row under test, so the test body runs once for
// each row.
class SmallWindow : public OwnWindows, public ::testing::WithParamInterface<SmallWindowRow>
{
};

TEST_P(SmallWindow, IsAFramedWindowOfItsOwnOverTheMainWindow)
{
    const SmallWindowRow& row = GetParam();
    window->command(row.command);
    QWidget* w = shown(QLatin1String(row.cls));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isWindow()) << "a panel drawn over the panes is no window";
    EXPECT_EQ(w->windowTitle(), QLatin1String(row.title));
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint) << "it has a caption to move it by";
    EXPECT_FALSE(flags & Qt::FramelessWindowHint);
    EXPECT_EQ(w->windowType(), Qt::Dialog) << "it stays over the main window";
    EXPECT_EQ(w->size(), row.inside);
    // The outer corner of the frame is compared, not that of the contents, with a point inside the
    // main window turned into screen coordinates.
    EXPECT_EQ(w->frameGeometry().topLeft(), window->mapToGlobal(row.at));
    EXPECT_EQ(iconPicture(w->windowIcon()), ownIcon("MYbuy"));
    EXPECT_EQ(tvtest::layoutProblems(w, {QStringLiteral("bmp040_MAIN")}), QStringList());
    EXPECT_EQ(w->grab().size(), row.inside);
    EXPECT_TRUE(
        tvtest::saveScreenshots(w, QStringLiteral("%1-window").arg(QLatin1String(row.name))));

    // "OK" closes it for good.
    auto* ok = w->findChild<QAbstractButton*>(QLatin1String(row.okButton));
    ASSERT_NE(ok, nullptr);
    // The guarded pointer turns null when the widget is deleted. A window that was merely hidden
    // would leave it set and fail the wait.
    QPointer<QWidget> gone(w);
    ok->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 5000));
}

// The last argument names the cases after their rows, "help" and "about", instead of by index.
INSTANTIATE_TEST_SUITE_P(
    MainClient, SmallWindow,
    ::testing::Values(SmallWindowRow{"help", cmd::StartupHelp, "MyHelpClass", " Help",
                                     QPoint(150, 120), QSize(220, 110), "234"},
                      SmallWindowRow{"about", cmd::About, "MyAboutClass", " About", QPoint(150, 60),
                                     QSize(220, 225), "582"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OwnWindows, SeveralAboutWindowsMayBeOpenAndTheirCreditsScroll)
{
    window->command(cmd::About);
    window->command(cmd::About);
    // Counts the visible ones straight after the two commands, so both must be shown by the time
    // command() returns.
    int abouts = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        abouts += w->objectName() == u"MyAboutClass" && w->isVisible();
    EXPECT_EQ(abouts, 2);
    auto* about = qobject_cast<AboutWindow*>(shown(QStringLiteral("MyAboutClass")));
    ASSERT_NE(about, nullptr);
    // Starting from the top, any value above 0 must come from the window's own scrolling. The 5
    // second wait leaves room for three steps of 1500 ms.
    about->credits()->verticalScrollBar()->setValue(0);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return about->credits()->verticalScrollBar()->value() > 0; }, 5000))
        << "one line down every 1500 ms";
}

// " Arrange Windows" places the browser too: at (0, 330), the screen's width by its height
// less 360. At start-up the browser is left where it is.
TEST_F(OwnWindows, ArrangingTellsTheBrowserWhereToGo)
{
    // The test takes the browser's place by listening under its window class, and notes each
    // rectangle it is asked to take.
    tv::WinbusEndpoint browser(tv::browser::windowClass);
    ASSERT_TRUE(browser.listen());
    QList<QRect> placed;
    QObject::connect(&browser, &tv::WinbusEndpoint::geometryRequested,
                     [&](const QRect& r) { placed << r; });
    // The start-up arrangement comes first and must send nothing; the command must then send one
    // rectangle. If both sent, the list would hold two and the comparison below would fail.
    window->arrangeWindows(false);
    window->command(cmd::Arrange);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !placed.isEmpty(); }, 5000));
    QTest::qWait(100); // time for a second one that must not come
    const QRect screen = window->screen()->geometry();
    EXPECT_EQ(placed, QList<QRect>({QRect(0, 330, screen.width(), screen.height() - 360)}));
}

// Traces one screen in numbers. The main window starts at 64, 51, a twentieth of 1280 and 1024
// rounded down, and takes nine tenths of both, 1152 by 921. The categories window sits 100 right
// of and 50 below that corner, and the browser's height is 1024 - 360 = 664.
TEST(WindowArrangementOf, AScreen)
{
    const WindowArrangement a = arrangementFor(QSize(1280, 1024));
    EXPECT_EQ(a.main, QRect(64, 51, 1152, 921));
    EXPECT_EQ(a.visitors, QRect(1056, 793, 220, 200));
    EXPECT_EQ(a.categories, QRect(164, 101, 240, 410));
    EXPECT_EQ(a.browser, QRect(0, 330, 1280, 664));
    // 300 - 360 would be -60, so the height needs a lower limit.
    EXPECT_GT(arrangementFor(QSize(640, 300)).browser.height(), 0)
        << "a screen lower than 360 pixels still leaves the browser a line";
}

} // namespace
