// The installed Tv_Voice as the main client runs it: started with no command line, driven
// through its window's endpoint, ended with the restored volume.

#include "TestRoot.h"
#include "VoiceUsers.h"
#include "tv/ServiceSettings.h"
#include "tv/Winbus.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Runs the installed program as a child process in a root of its own. The address is written to
// the settings before start(), because the program loads them once at start-up. The sound path is
// derived from the root, so the root must be declared before it.
class VoiceProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program = tvtest::installedRoot() + "/Tv_Voice";
        // FAIL() returns from SetUp, and a fatal failure there keeps the test body from running.
        if (!QFile::exists(program))
            FAIL() << "Tv_Voice is not installed in " << program.toStdString();
        tv::ServiceSettings settings;
        settings.bindAddress = address;
        ASSERT_TRUE(settings.save());
        QDir().mkpath(sound);
    }

    void TearDown() override
    {
        // After a passing test the process has already ended; this catches tests that stopped
        // early, so that no program stays behind holding the ports.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    void start(const QString& audio)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TOVERA_AUDIO", audio);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(root.root());
        process.start(program, {});
        // A failed assertion leaves just this helper, not the calling test, which then stops at
        // its own wait for the window.
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    bool listening(quint16 port)
    {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress(address), port);
        // The result is taken before abort(), which drops the connection.
        const bool up = probe.waitForConnected(2000);
        probe.abort();
        return up;
    }

    tvtest::TestRoot root;
    QString address = voicetest::testAddress(7);
    QString sound = root.path("Sound");
    QString program;
    QProcess process;
};

TEST_F(VoiceProgram, ListensAndTogglesItsListeners)
{
    start("file:" + sound);
    ASSERT_TRUE(tv::winbus::waitForWindow("RealTimeSpeech32WClass", 10000));
    // The answer is optional, so comparing with a present false also fails when no answer comes,
    // which a plain "not visible" check would miss.
    EXPECT_EQ(tv::winbus::isVisible("RealTimeSpeech32WClass"), std::optional<bool>(false))
        << "hidden while idle";
    EXPECT_TRUE(listening(1389));
    EXPECT_TRUE(listening(1856));

    // Incoming voices off closes both listeners; on again opens them.
    ASSERT_TRUE(tv::winbus::postCommand("RealTimeSpeech32WClass", 573));
    // The toggle happens in another process, so the ports are probed repeatedly until both refuse.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !listening(1389) && !listening(1856); }, 5000));
    ASSERT_TRUE(tv::winbus::postCommand("RealTimeSpeech32WClass", 573));
    EXPECT_TRUE(QTest::qWaitFor([&] { return listening(1389) && listening(1856); }, 5000));
    // Public voices off closes only the public listener.
    ASSERT_TRUE(tv::winbus::postCommand("RealTimeSpeech32WClass", 629));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !listening(1856); }, 5000));
    EXPECT_TRUE(listening(1389));

    ASSERT_TRUE(tv::winbus::postDestroy("RealTimeSpeech32WClass"));
    // Waiting for a normal end checks the whole path from the destroy request through the engine's
    // shutdown to the application's quit.
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0);
}

// No connection is made here: an accepted call would open the speaker and set the volume too.
TEST_F(VoiceProgram, EndsWithTheVolumeRestored)
{
    start("file:" + sound);
    ASSERT_TRUE(tv::winbus::waitForWindow("RealTimeSpeech32WClass", 10000));
    // start() opens the endpoint before it probes the devices, so finding the window does not yet
    // prove that the volume was set; this query is one more round trip before the file is removed.
    ASSERT_TRUE(tv::winbus::isVisible("RealTimeSpeech32WClass").has_value());
    // With the start-up file gone, a file found after the exit must have been written during
    // shutdown.
    ASSERT_TRUE(QFile::remove(sound + "/volume")) << "the start-up probe sets the volume";
    ASSERT_TRUE(tv::winbus::postDestroy("RealTimeSpeech32WClass"));
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0);
    QFile volume(sound + "/volume");
    ASSERT_TRUE(volume.open(QIODevice::ReadOnly)) << "the volume was set back on the way out";
    // Both 16-bit halves hold 46080, which makes 3019944960. That exceeds a signed 32-bit integer,
    // hence the unsigned literals.
    EXPECT_EQ(volume.readAll(), QByteArray::number(46080u | (46080u << 16)));
}

} // namespace
