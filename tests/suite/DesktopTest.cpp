// The suite on a desktop: a virtual X screen (Xvfb) with a window manager (openbox) that
// frames the windows, the installed programs on it as the user runs them. Windows the user
// asks for come to the front, arranging places the browser's frame, every window carries
// its icon. Skipped where Xvfb, openbox or the X utilities are missing.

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
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace
{

constexpr int ScreenW = 1280;
constexpr int ScreenH = 800;

QString run(const QString& program, const QStringList& args, const QString& display)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(10000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Desktop : ::testing::Test {
    tvtest::TestRoot root;
    QString display;
    QProcess xvfb, wm;
    std::vector<std::unique_ptr<QProcess>> started;

    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "openbox", "xprop", "xwininfo", "xdotool"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        for (const char* name :
             {"Tovera", "Tv_Voice", "Tv_Browser", "Tv_Id", "Tv_Address", "Tv_Product",
              "Tv_MessagerS", "Tv_Siter", "Tv_Answering", "Tv_Graph1", "Tv_Graph2", "Tv_Editor",
              "Tv_Register", "Tv_Chat", "Tv_Skin.rcc"})
            QFile::link(tvtest::installedRoot() + u'/' + QLatin1String(name), root.path(name));
        const QString address =
            tv::pickLoopbackAddress(231, 239, {1360, 1361, 1389, 1856}, {1355, 1356});
        tv::writeTextFile(root.path("Data/Service.ini"),
                          tv::toWire("[Net]\nBindAddress=" + address +
                                     "\n[Hosts]\nPresence=127.230.0.2\nRequest=127.230.0.2\n"
                                     "Notice=127.230.0.2\nFtp=127.230.0.2\n"));
        tv::writeTextFile(root.path("Data/He.tvr"), "0\n");
        tv::writeTextFile(root.path("Data/Ad.tvr"), "");
        QDir().mkpath(root.path("sound"));
        tv::IdentityStore().write({"5120", "Dan", "12", "Haifa"});

        // a display of our own: Xvfb picks a free number itself and names it on its output,
        // so tests side by side never take the same one
        xvfb.start("Xvfb",
                   {"-displayfd", "1", "-screen", "0",
                    QStringLiteral("%1x%2x24").arg(ScreenW).arg(ScreenH), "-nolisten", "tcp"});
        if (QTest::qWaitFor(
                [&] { return xvfb.canReadLine() || xvfb.state() == QProcess::NotRunning; },
                20000) &&
            xvfb.canReadLine()) {
            const QByteArray number = xvfb.readLine().trimmed();
            if (!number.isEmpty())
                display = u':' + QString::fromLatin1(number);
        }
        ASSERT_FALSE(display.isEmpty());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        wm.setProcessEnvironment(env);
        // The window manager is up once it names itself on the root window; one that ended
        // on the way (seen on a loaded machine) is started again.
        bool managed = false;
        for (int tries = 0; tries < 3 && !managed; ++tries) {
            if (wm.state() == QProcess::NotRunning)
                wm.start("openbox", {});
            managed = QTest::qWaitFor(
                          [&] {
                              return run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, display)
                                         .contains("window id") ||
                                     wm.state() == QProcess::NotRunning;
                          },
                          30000) &&
                      wm.state() == QProcess::Running;
        }
        ASSERT_TRUE(managed) << "openbox: " << wm.readAllStandardError().toStdString();
    }

    void TearDown() override
    {
        for (const char* cls : {"Main32AddressClass", "ToveraBrowsr", "MainVekta32WClass"})
            tv::winbus::postCloseAll(cls);
        tv::winbus::postDestroyAll("RealTimeSpeech32WClass");
        tv::winbus::postClose("TheMain32WClass");
        for (auto& p : started)
            if (!p->waitForFinished(5000))
                p->kill();
        for (auto& p : started)
            p->waitForFinished(5000);
        for (QProcess* p : {&wm, &xvfb})
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(5000);
            }
    }

    QProcess* start(const QString& program, const QString& commandLine = {})
    {
        started.push_back(tvtest::startInRoot(root, program, commandLine,
                                              {{"QT_QPA_PLATFORM", "xcb"},
                                               {"DISPLAY", display},
                                               {"TOVERA_AUDIO", "file:" + root.path("sound")}}));
        return started.back().get();
    }

    // The top-level windows the window manager manages, bottom to top.
    QStringList stacking()
    {
        const QString out = run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}, display);
        QStringList ids;
        static const QRegularExpression hex("0x[0-9a-f]+");
        for (auto it = hex.globalMatch(out); it.hasNext();)
            ids << it.next().captured();
        return ids;
    }

    // The managed, shown window of a program's process (by its pid) with that title part.
    QString windowOf(qint64 pid, const QString& title = {})
    {
        for (const QString& id : stacking()) {
            const QString props = run("xprop", {"-id", id, "_NET_WM_PID", "_NET_WM_NAME"}, display);
            if (props.contains(QStringLiteral("= %1\n").arg(pid)) && props.contains(title))
                return id;
        }
        return {};
    }

    // The window's frame as the window manager drew it, in screen co-ordinates: the
    // window's own place widened by the frame's extents on each side.
    QRect frameOf(const QString& id)
    {
        const QString info = run("xwininfo", {"-id", id}, display);
        auto field = [&](const char* name) {
            const QRegularExpression re(QString::fromLatin1(name) +
                                        QStringLiteral(":\\s+(-?\\d+)"));
            return re.match(info).captured(1).toInt();
        };
        const QString extents = run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}, display);
        const QRegularExpression four("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)");
        const auto m = four.match(extents);
        if (!m.hasMatch())
            return {};
        const int left = m.captured(1).toInt(), right = m.captured(2).toInt(),
                  top = m.captured(3).toInt(), bottom = m.captured(4).toInt();
        return {field("Absolute upper-left X") - left, field("Absolute upper-left Y") - top,
                field("Width") + left + right, field("Height") + top + bottom};
    }

    QByteArray iconOf(const QString& id)
    {
        return run("xprop", {"-id", id, "_NET_WM_ICON"}, display).toUtf8();
    }
};

TEST_F(Desktop, ArrangingPutsTheBrowsersFrameUnderTheMainWindow)
{
    QProcess* main = start("Tovera");
    ASSERT_TRUE(tv::winbus::waitForWindow("TheMain32WClass", 15000));
    QProcess* browser = start("Tv_Browser");
    ASSERT_TRUE(tv::winbus::waitForWindow("ToveraBrowsr", 15000));
    QString id;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !(id = windowOf(browser->processId())).isEmpty(); }, 10000));
    ASSERT_TRUE(tv::winbus::postCommand("TheMain32WClass", 160)); // " Arrange Windows"
    const QRect wanted(0, 330, ScreenW, ScreenH - 360);
    QRect frame;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (frame = frameOf(id)) == wanted; }, 10000))
        << "frame at " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
        << frame.height();
    // arranged while hidden, shown again: the frame is where it was put
    ASSERT_TRUE(tv::winbus::postGeometry("ToveraBrowsr", QRect(200, 100, 600, 400)));
    ASSERT_TRUE(tv::winbus::postCommand("ToveraBrowsr", 1132));
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return tv::winbus::isVisible("ToveraBrowsr") == std::optional<bool>(false); }, 5000));
    ASSERT_TRUE(tv::winbus::postCommand("TheMain32WClass", 160));
    ASSERT_TRUE(tv::winbus::postCommand("ToveraBrowsr", 1133));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !(id = windowOf(browser->processId())).isEmpty(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return (frame = frameOf(id)) == wanted; }, 10000))
        << "frame at " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
        << frame.height();
    (void)main;
}

TEST_F(Desktop, APageHandedToTheBrowserBringsItToTheFront)
{
    QProcess* browser = start("Tv_Browser");
    ASSERT_TRUE(tv::winbus::waitForWindow("ToveraBrowsr", 15000));
    QString browserId;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !(browserId = windowOf(browser->processId())).isEmpty(); }, 10000));
    // the main window opens over it, as after the user clicked into it
    QProcess* main = start("Tovera");
    ASSERT_TRUE(tv::winbus::waitForWindow("TheMain32WClass", 15000));
    QString mainId;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !(mainId = windowOf(main->processId())).isEmpty(); }, 10000));
    run("xdotool", {"windowactivate", "--sync", QString::number(mainId.toULongLong(nullptr, 16))},
        display);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return stacking().value(stacking().size() - 1) == mainId; }, 5000));
    // what "View Product" hands to the browser
    ASSERT_TRUE(tv::winbus::setText("ToveraBrowsr", 1010, "file:///nowhere/page.htm"));
    ASSERT_TRUE(tv::winbus::postCommand("ToveraBrowsr", 1135));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return stacking().value(stacking().size() - 1) == browserId; }, 5000))
        << stacking().join(' ').toStdString() << " browser " << browserId.toStdString();
}

TEST_F(Desktop, AToolOpensInFrontAndStartedAgainComesToTheFront)
{
    QProcess* main = start("Tovera");
    ASSERT_TRUE(tv::winbus::waitForWindow("TheMain32WClass", 15000));
    QString mainId;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !(mainId = windowOf(main->processId())).isEmpty(); }, 10000));
    const auto top = [&] { return stacking().value(stacking().size() - 1); };
    // the address book opens over the main window that has the focus
    QProcess* book = start("Tv_Address", "M");
    ASSERT_TRUE(tv::winbus::waitForWindow("Main32AddressClass", 15000));
    QString bookId;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !(bookId = windowOf(book->processId())).isEmpty(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return top() == bookId; }, 5000));
    // the user goes back to the main window; the book started again comes forward
    run("xdotool", {"windowactivate", "--sync", QString::number(mainId.toULongLong(nullptr, 16))},
        display);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() == mainId; }, 5000));
    QProcess* again = start("Tv_Address", "M");
    ASSERT_TRUE(again->waitForFinished(10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return top() == bookId; }, 5000))
        << stacking().join(' ').toStdString() << " book " << bookId.toStdString();
}

TEST_F(Desktop, IdViewersCascadeInsteadOfStackingOnOneAnother)
{
    QProcess* first = start("Tv_Id", "^1^");
    QString firstId;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(firstId = windowOf(first->processId())).isEmpty(); },
                                15000));
    QProcess* second = start("Tv_Id", "^2^");
    QString secondId;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !(secondId = windowOf(second->processId())).isEmpty(); }, 15000));
    QRect a, b;
    // a step of 24 pixels down and right for each window of the kind already open
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            a = frameOf(firstId);
            b = frameOf(secondId);
            const QPoint d = b.topLeft() - a.topLeft();
            return d.x() == d.y() && d.x() != 0 && d.x() % 24 == 0;
        },
        5000))
        << a.x() << "," << a.y() << " and " << b.x() << "," << b.y();
    EXPECT_EQ(a.size(), b.size());
}

TEST_F(Desktop, EveryWindowCarriesAnIconOfItsOwn)
{
    struct Shown {
        const char* program;
        const char* commandLine;
        const char* cls;
        const char* title;
    };
    const Shown windows[] = {
        {"Tovera", "", "TheMain32WClass", ""},
        {"Tv_Browser", "", "ToveraBrowsr", ""},
        {"Tv_Id", "^1^", "MainVekta32WClass", ""},
        {"Tv_Address", "M", "Main32AddressClass", ""},
        {"Tv_Product", "127.230.0.9^Dan^5120#", "MainProd32WClass", "127.230.0.9"},
        {"Tv_MessagerS", "127.230.0.9^Ann^Dan^^", "MainWhisper32WClass", ""},
        {"Tv_Siter", "127.230.0.9", "MainSite32WClass", ""},
        {"Tv_Answering", "A", "MyAnswering32WClass", ""},
        {"Tv_Graph2", "H", "Vekta32MainClass", ""},
    };
    QMap<QString, QByteArray> icons;
    for (const Shown& w : windows) {
        QProcess* p = start(w.program, w.commandLine);
        ASSERT_TRUE(tv::winbus::waitForWindow(w.cls, 15000, w.title)) << w.program;
        QString id;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !(id = windowOf(p->processId())).isEmpty(); }, 10000))
            << w.program;
        const QByteArray icon = iconOf(id);
        EXPECT_TRUE(icon.contains("Icon (")) << w.program << " carries no icon";
        icons.insert(w.program, icon);
    }
    // the icons their window classes name are each their own; the other tools carry the
    // suite's bag, the whisper the speech bubbles
    const QStringList own = {"Tovera", "Tv_Address", "Tv_Answering", "Tv_Graph2", "Tv_MessagerS"};
    for (const QString& a : own) {
        for (const QString& b : own) {
            if (a < b) {
                EXPECT_NE(icons[a], icons[b]) << a.toStdString() << " and " << b.toStdString();
            }
        }
    }
    for (const char* tool : {"Tv_Browser", "Tv_Id", "Tv_Product", "Tv_Siter"})
        EXPECT_EQ(icons[tool], icons["Tovera"]) << tool;
}

} // namespace
