// Offline messages between two simulated members against the reference service and its FTP
// host: Ann records and types a message for Dan, Dan's main client sees it waiting, Dan's
// messages center collects, plays, shows and deletes; and the installed program's start and
// close.

#include "CenterWindow.h"
#include "MainWindow.h"
#include "MessagesTestSupport.h"
#include "SendWindow.h"
#include "ServiceHarness.h"
#include "SimUser.h"
#include "VoicePlayer.h"
#include "tv/AudioDevices.h"
#include "tv/CodePage.h"
#include "tv/Skin.h"
#include "tv/Winbus.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QTreeWidget>
#include <cmath>
#include <gtest/gtest.h>

using namespace tv::messages;
using msgtest::kWait;
using msgtest::readAll;

namespace
{

// Runs the messages feature against a service harness started afresh for each test, whose client
// settings supply the FTP account. The first test drives the windows and the message center inside
// the test process, switching between two members by scope objects and handing files from sender
// to recipient through the service. The other two launch the installed program as a process and
// watch it through winbus and its exit code. Windows delete themselves when closed, so the tests
// wait for a QPointer to turn null.
class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tvtest::ServiceOptions o;
        o.secondLo = 130;
        o.secondHi = 139;
        service = std::make_unique<tvtest::ServiceHarness>(o);
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
        // service.
        ASSERT_TRUE(service->start()) << service->errorText().toStdString();
        qputenv("TOVERA_AUDIO", "none"); // programs started by the tests
    }
    // The variable belongs to the whole test process, so it would otherwise carry over into later
    // tests.
    void TearDown() override { qunsetenv("TOVERA_AUDIO"); }

    FtpAccount account() const
    {
        const tv::ServiceSettings s = service->clientSettings();
        return {tv::toWire(s.ftpHost), tv::toWire(s.ftpUser), tv::toWire(s.ftpPassword)};
    }
    static Prompter noBoxes(QStringList* said)
    {
        // The lambda keeps only the pointer, so the list must outlive each window given this
        // prompter. Every prompt is answered Ok and leaves its text behind for a later check.
        return [said](QWidget*, const Prompt& p) {
            *said << p.text;
            return Answer::Ok;
        };
    }
    // A spoken-like tone, a second long, as the microphone hears it.
    static QByteArray tone()
    {
        // 8000 unsigned 8-bit samples at 8000 a second, with silence at 128. Sample 0 is 128;
        // sample 5 is 0.275 of a period in, so it is 128 + 49 = 177. The wave stays between 78 and
        // 178 and never clips.
        QByteArray pcm(8000, '\0');
        for (int i = 0; i < pcm.size(); ++i)
            pcm[i] = char(128 + int(50 * std::sin(i * 2 * M_PI * 440 / 8000)));
        return pcm;
    }

    std::unique_ptr<tvtest::ServiceHarness> service;
    tv::Skin skin;
};

TEST_F(EndToEnd, AnnLeavesDanAVoiceAndATextMessage)
{
    tvtest::SimUser ann(*service), dan(*service);
    const auto annId = ann.registerAccount("Ann");
    const auto danId = dan.registerAccount("Dan");
    ASSERT_TRUE(annId && danId);
    QStringList said;
    const QDate today = QDateTime::currentDateTimeUtc().date();
    // One date serves the expected name and both of Ann's senders, so a run across midnight UTC
    // still compares equal names. The extension is appended directly, without a dot.
    const QByteArray base = messageBaseName("Ann", today, tv::toWire(annId->number));

    // Ann records a little, types a line and sends.
    int recorded = 0;
    {
        const auto scope = ann.activate();
        QTemporaryDir audio;
        ASSERT_TRUE(msgtest::writeAll(audio.filePath("capture.pcm"), tone()));
        auto devices = tv::AudioDevices::fileBacked(audio.path());
        auto sender = std::make_unique<MessageSender>(
            ann.path("Message"), account(), "Ann", tv::toWire(annId->number),
            parseSendCommandLine("S" + danId->number + "^Dan"), today);
        QPointer<SendWindow> w = new SendWindow(std::move(sender), *devices, skin, noBoxes(&said));
        w->show();
        EXPECT_EQ(w->windowTitle(), "  Message to Dan");
        // The first call starts recording and the second stops it; the title returning to its
        // plain form shows that the recording is finished.
        w->record();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->progressBar()->value() >= 3; }, kWait));
        w->record();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->windowTitle() == "  Message to Dan"; }, kWait));
        // Measured before sending, because the window and its sender are gone afterwards. A voice
        // file is made of 70-byte records, so 280 bytes count as 4.
        recorded = int(readAll(w->sender().voicePath()).size() / 70);
        w->textField()->insertPlainText("Call me tonight");
        w->send();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, kWait));
    }
    // Without this, an empty recording would satisfy the size comparisons below as 0 == 0.
    ASSERT_GE(recorded, 4);
    const QString danFolder = service->membersDir() + "/" + danId->number + "/";
    EXPECT_EQ(readAll(danFolder + base + "tvv").size(), recorded * 70);

    const auto scope = dan.activate();
    // Dan's main client marks the message at its next check.
    {
        tv::client::MainWindow main(*danId, service->clientSettings(dan.address()), skin);
        main.startMessageCheck();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return main.windowTitle().endsWith("** New Message **"); }, kWait));
        // The check has to be over before the main window is destroyed at the end of this block.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !main.messageCheckRunning(); }, kWait));
    }

    // Dan's messages center collects both, plays the voice and shows the text.
    QTemporaryDir audio;
    auto devices = tv::AudioDevices::fileBacked(audio.path());
    const auto listed = [](const MessageCenter& c) {
        QByteArrayList out;
        // The status character leads the name: ':' for a new message, ';' for one already opened.
        // Sorting makes the result independent of list order and puts ':' before ';', so expected
        // lists must be written in that order.
        for (const MessageEntry& e : c.list().entries())
            out << e.status + e.fileName;
        std::sort(out.begin(), out.end());
        return out;
    };
    {
        MessageCenter center(dan.path("Message"), account(), tv::toWire(danId->number));
        QPointer<CenterWindow> w = new CenterWindow(center, *devices, skin, noBoxes(&said));
        w->show();
        // Created once and used for both checks; each wait needs a fresh emission that arrives
        // while it is waiting.
        QSignalSpy checked(w.data(), &CenterWindow::checkDone);
        w->check();
        ASSERT_TRUE(checked.wait(kWait));
        EXPECT_EQ(listed(center), (QByteArrayList{':' + base + "tvt", ':' + base + "tvv"}));
        EXPECT_EQ(w->list()->topLevelItemCount(), 2);

        QSignalSpy played(w.data(), &CenterWindow::playbackDone);
        ASSERT_TRUE(w->openEntry(base + "tvv"));
        ASSERT_TRUE(played.wait(kWait));
        // Each 70-byte record plays as 1800 bytes, so 4 records give 7200.
        EXPECT_EQ(readAll(audio.filePath("playback.pcm")).size(), recorded * 1800);
        ASSERT_TRUE(w->openEntry(base + "tvt"));
        EXPECT_EQ(w->textField()->toPlainText(), "Call me tonight");
        EXPECT_EQ(listed(center), (QByteArrayList{';' + base + "tvt", ';' + base + "tvv"}));

        // Ann writes again the same day: the same name comes once more, new again.
        {
            const auto annScope = ann.activate();
            MessageSender again(ann.path("Message"), account(), "Ann", tv::toWire(annId->number),
                                {tv::toWire(danId->number), "Dan"}, today);
            QSignalSpy sent(&again, &MessageSender::sent);
            ASSERT_TRUE(again.send("Or tomorrow"));
            ASSERT_TRUE(sent.wait(kWait));
        }
        w->check();
        ASSERT_TRUE(checked.wait(kWait));
        // Only the text entry turns new again; the voice entry, which was not sent a second time,
        // keeps its opened mark.
        EXPECT_EQ(listed(center), (QByteArrayList{':' + base + "tvt", ';' + base + "tvv"}));
        EXPECT_EQ(center.readText(base + "tvt"), "Or tomorrow");

        // Deleting the voice message removes its file and its entry.
        w->itemOf(base + "tvv")->setCheckState(0, Qt::Checked);
        const QString voiceFile = dan.path("Message/" + tv::fromWire(base) + "tvv");
        ASSERT_TRUE(QFile::exists(voiceFile));
        Prompter yes = [](QWidget*, const Prompt&) { return Answer::Yes; };
        // The replacement window works on the same center, so the entries carry over while the
        // prompter changes from Ok to Yes. The two spies were bound to the old window and are of
        // no use from here on.
        delete w.data();
        w = new CenterWindow(center, *devices, skin, yes);
        w->itemOf(base + "tvv")->setCheckState(0, Qt::Checked);
        w->deleteSelected();
        EXPECT_FALSE(QFile::exists(voiceFile));
        EXPECT_EQ(listed(center), QByteArrayList{':' + base + "tvt"});
        w->close();
        // The window was given the center by reference, so it must be gone before the center is
        // destroyed at the closing brace.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, kWait));
    }
    // The list survives a restart.
    MessageCenter restarted(dan.path("Message"), account(), tv::toWire(danId->number));
    // No check is made here, so the entry can come only from what the earlier center left in Dan's
    // folder.
    restarted.loadKept();
    EXPECT_EQ(listed(restarted), QByteArrayList{':' + base + "tvt"});
    EXPECT_TRUE(said.isEmpty()) << said.join('|').toStdString();
}

TEST_F(EndToEnd, OneMessagesCenterAtATimeClosedByTheMainClient)
{
    tvtest::SimUser dan(*service);
    ASSERT_TRUE(dan.registerAccount("Dan"));
    const auto scope = dan.activate();
    // The test takes the main client's class name itself, before any center starts, to receive the
    // command sent when the center closes.
    tv::WinbusEndpoint mainClient(QStringLiteral("TheMain32WClass"));
    ASSERT_TRUE(mainClient.listen());
    QSignalSpy commands(&mainClient, &tv::WinbusEndpoint::command);

    QProcess* first = dan.launch("Tv_Answering", {"A"});
    ASSERT_TRUE(first);
    ASSERT_TRUE(tv::winbus::waitForWindow("MyAnswering32WClass", kWait));
    QProcess* second = dan.launch("Tv_Answering", {"A"});
    ASSERT_TRUE(second->waitForFinished(kWait)) << "a second center ends at once";
    EXPECT_EQ(second->exitCode(), 0);
    // Send windows are not held back by an open center.
    QProcess* sendWindow = dan.launch("Tv_Answering", {"S12^Ann"});
    EXPECT_FALSE(sendWindow->waitForFinished(1500));

    // Send windows use this class name too, yet the close must reach the center, as the wait on
    // the first process proves.
    ASSERT_TRUE(tv::winbus::postClose("MyAnswering32WClass"));
    ASSERT_TRUE(first->waitForFinished(kWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return commands.count() >= 1; }, kWait));
    EXPECT_EQ(commands.at(0).at(0).toInt(), 901);
    EXPECT_TRUE(QFile::exists(dan.path("Message/Filelist.tvm")));
}

// The member is never registered, so both the center and the send command line must end by
// themselves with code 0.
TEST_F(EndToEnd, WithoutAnIdentityNoWindowOpens)
{
    tvtest::SimUser nobody(*service);
    const auto scope = nobody.activate();
    for (const char* line : {"A", "S12^Ann"}) {
        QProcess* p = nobody.launch("Tv_Answering", {line});
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->waitForFinished(kWait)) << line;
        EXPECT_EQ(p->exitCode(), 0);
    }
    EXPECT_FALSE(tv::winbus::find("MyAnswering32WClass"));
}

} // namespace
