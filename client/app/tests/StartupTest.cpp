// Start-up paths of the installed main client, run as a real process.

#include "QtPrinters.h"
#include "TestRoot.h"
#include "tv/CodePage.h"
#include "tv/Identity.h"
#include "tv/TextFile.h"
#include "tv/Winbus.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

QString tovera()
{
    return tvtest::installedRoot() + "/Tovera";
}

// A stand-in program in the test root that notes its start in a file.
void standIn(const tvtest::TestRoot& root, const QString& name)
{
    const QString path = root.path(name);
    // The script looks up TOVERA_ROOT when it runs, so that variable has to reach it through the
    // client's environment. With the name Tv_Voice it leaves the file Tv_Voice.started in the
    // root.
    tv::writeBinaryFile(path, "#!/bin/sh\necho started > \"$TOVERA_ROOT/" + tv::toWire(name) +
                                  ".started\"\n");
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
}

struct Startup : ::testing::Test {
    tvtest::TestRoot root;
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a missing install gives
        // this one message and no timeouts.
        if (!QFile::exists(tovera()))
            FAIL() << "Tovera is not installed in the test root (scripts/build installs it "
                      "before the tests run)";
        // a service nobody runs: every exchange fails quietly
        tv::writeTextFile(root.path("Data/Service.ini"),
                          "[Net]\nBindAddress=127.230.0.1\n[Hosts]\nPresence=127.230.0.2\n"
                          "Request=127.230.0.2\nNotice=127.230.0.2\nFtp=127.230.0.2\n");
        standIn(root, "Tv_Register");
        standIn(root, "Tv_Voice");
    }
    // Returns without waiting for the process to come up. The caller owns the result, and
    // destroying a QProcess that still runs kills it, so a failed assertion leaves no client
    // behind.
    QProcess* start()
    {
        auto* p = new QProcess;
        p->setProgram(tovera());
        p->setWorkingDirectory(root.root());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->start();
        return p;
    }
};

TEST_F(Startup, NoIdentityStartsRegistrationAndEnds)
{
    tv::IdentityStore().write({"5120", "Dan", "12", ""}); // an empty city counts as none
    std::unique_ptr<QProcess> p(start());
    ASSERT_TRUE(p->waitForFinished(15000));
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(root.path("Tv_Register.started")); }, 5000));
    EXPECT_FALSE(QFile::exists(root.path("Data/He.tvr")));
}

TEST_F(Startup, FirstRunThenSecondInstanceEndsSilently)
{
    tv::IdentityStore().write({"5120", "Dan", "12", "Haifa"});
    std::unique_ptr<QProcess> first(start());
    // The second instance may start only once the first one's window can be found; before that
    // there would be nothing for it to detect.
    ASSERT_TRUE(QTest::qWaitFor([] { return tv::winbus::find("TheMain32WClass"); }, 15000));
    // first run: the He file now holds "1", the voice program was started
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(root.path("Data/He.tvr")); }, 5000));
    EXPECT_EQ(tv::readFile(root.path("Data/He.tvr")).value_or(""), QByteArray("1\r\n"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(root.path("Tv_Voice.started")); }, 5000));

    std::unique_ptr<QProcess> second(start());
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    // an outside close: offline, so the program ends at once
    ASSERT_TRUE(tv::winbus::postClose("TheMain32WClass"));
    ASSERT_TRUE(first->waitForFinished(15000));
    EXPECT_EQ(first->exitCode(), 0);
}

TEST_F(Startup, UnwritableHeFileCountsAsOn)
{
    tv::IdentityStore().write({"5120", "Dan", "12", "Haifa"});
    // The folder has to go before a plain file can take its path. Creating Data/He.tvr must then
    // fail, and the Service.ini from SetUp is gone too.
    QDir(root.path("Data")).removeRecursively();
    tv::writeBinaryFile(root.path("Data"), "a file where the folder should be");
    std::unique_ptr<QProcess> p(start());
    ASSERT_TRUE(QTest::qWaitFor([] { return tv::winbus::find("TheMain32WClass"); }, 15000));
    EXPECT_TRUE(tv::winbus::postClose("TheMain32WClass"));
    ASSERT_TRUE(p->waitForFinished(15000));
    // Checks only that the client did not crash; the exit code is left open here.
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
}

} // namespace
