// Both windows of Tv_Answering, in process: the boxes' actions, the message boxes they show, the
// list and its pictures, and screenshots checked for a finished layout.

#include "CenterWindow.h"
#include "LayoutCheck.h"
#include "MessageListDelegate.h"
#include "MessagesTestSupport.h"
#include "RefusalCheck.h"
#include "SendWindow.h"
#include "TestRoot.h"
#include "VoicePlayer.h"
#include "tv/AudioDevices.h"
#include "tv/FlatButton.h"
#include "tv/RefusedChars.h"
#include "tv/Skin.h"
#include "tv/TextFile.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <iostream>

using namespace tv::messages;
using namespace msgtest;

namespace
{

// Keeps every message box the window shows and answers them from a script.
struct PromptLog {
    // Grows over a whole test unless the test clears it, so later checks either count from the
    // start or look at back().
    std::vector<Prompt> shown;
    std::vector<Answer> answers; // taken in order; Ok (or Cancel) when they run out
    // The returned function keeps a pointer to this log, so the log must outlive the window that
    // holds it.
    Prompter prompter()
    {
        return [this](QWidget*, const Prompt& p) {
            shown.push_back(p);
            // With no answer scripted, a box with only an Ok button gets Ok and one that offers a
            // choice gets Cancel, so a question the test did not expect is declined.
            if (answers.empty())
                return p.buttons == Prompt::Buttons::Ok ? Answer::Ok : Answer::Cancel;
            const Answer a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
    }
    QStringList texts() const
    {
        QStringList t;
        for (const Prompt& p : shown)
            t << p.text;
        return t;
    }
};

// The controls of a window lie inside it and do not overlap; every caption fits its box.
void expectFinishedLayout(QWidget& w, const QString& shot)
{
    QDir().mkpath(QStringLiteral(TV_SHOTS_DIR));
    const QString png = QStringLiteral(TV_SHOTS_DIR "/") + shot;
    EXPECT_TRUE(w.grab().save(png));
    std::cout << "screenshot: " << png.toStdString() << "\n";
    const QList<QWidget*> children = w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    std::vector<QWidget*> shown;
    // Hidden children, such as the progress bar outside a recording, take no part in the layout.
    // The window must be shown first, as isVisible() is false for children of a hidden window.
    for (QWidget* c : children)
        if (c->isVisible() && !c->inherits("QMenu"))
            shown.push_back(c);
    EXPECT_EQ(tvtest::layoutProblems(&w), QStringList());
    const QRect inside = w.rect();
    for (QWidget* c : shown) {
        EXPECT_TRUE(inside.contains(c->geometry())) << c->metaObject()->className();
        if (auto* b = qobject_cast<tv::FlatButton*>(c)) {
            // The caption's width plus 4 pixels of room must fit the box's width.
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 4, b->width())
                << b->text().toStdString();
        }
    }
    // j starts after i, so a pair is compared once and no control with itself. Rectangles that
    // merely touch do not intersect.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                << shown[i]->metaObject()->className() << " and "
                << shown[j]->metaObject()->className();
}

// Runs the real windows against a local FTP host, with file-backed audio devices and scripted
// message boxes. The windows keep references to `devices` and to the prompt log, so a test must
// have its window gone before the fixture's members are destroyed.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // host.
        ASSERT_TRUE(host.ok()) << "pyftpdlib did not start";
        host.useIt();
        // What the windows play lands in playback.pcm in the `audio` folder, and marker files
        // placed there make the microphone fail.
        devices = tv::AudioDevices::fileBacked(audio.path());
    }
    QString local(const QString& name) const
    {
        return root.path(QStringLiteral("Message/") + name);
    }
    QString messageDir() const { return root.path(QStringLiteral("Message")); }
    // Opens a window that writes as Ann, number 17, to Dan under `number`. The QPointer turns null
    // when the window is deleted, which is how tests see that it closed itself; a test whose
    // window stays open deletes it.
    QPointer<SendWindow> sendWindow(const char* number, const FtpAccount& account)
    {
        auto sender = std::make_unique<MessageSender>(
            messageDir(), account, "Ann", "17", Recipient{number, QStringLiteral("Dan")}, today);
        auto* w = new SendWindow(std::move(sender), *devices, skin, prompts.prompter());
        w->show();
        return w;
    }

    tvtest::TestRoot root;
    FtpHost host;
    QTemporaryDir audio;
    std::unique_ptr<tv::AudioDevices> devices;
    tv::Skin skin = tv::Skin::loadFrom(QStringLiteral(TV_SKIN_MODULE));
    PromptLog prompts;
    // Taken once and handed to the sender as well, so the expected file names still match when a
    // test runs past midnight UTC.
    const QDate today = QDateTime::currentDateTimeUtc().date();
    // The sender's file name up to the extension: tests append "tvv" for the voice and "tvt" for
    // the text.
    const QByteArray base = messageBaseName("Ann", today, "17");
};

// Walks one message through the window: record, stop, play back, send. The stages depend on each
// other, as playback and the copy on the host are both measured against the block count of the
// recording.
TEST_F(WindowTest, SendModeRecordsPlaysAndSendsThenCloses)
{
    QPointer<SendWindow> w = sendWindow("42", host.account());
    EXPECT_EQ(w->windowTitle(), "  Message to Dan");
    EXPECT_TRUE(w->progressBar()->isHidden());
    w->record();
    EXPECT_EQ(w->windowTitle(), "  Recording...");
    EXPECT_EQ(w->recordBox()->text(), "Stop");
    EXPECT_TRUE(w->progressBar()->isVisible());
    // Two blocks are in before the stop; with the buffer kept after it, at least three are
    // expected below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->progressBar()->value() >= 2; }, kWait));
    // The same box stops the recording. Its caption and the progress bar change at once, but the
    // recorder is still waiting for its last buffer.
    w->record();
    EXPECT_EQ(w->recordBox()->text(), "Record");
    EXPECT_TRUE(w->progressBar()->isHidden());
    // The title comes back only when that last buffer is kept. Reading the voice file earlier
    // could miss a block.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->windowTitle() == "  Message to Dan"; }, kWait));
    const int blocks = int(readAll(w->sender().voicePath()).size() / 70);
    EXPECT_GE(blocks, 3) << "the buffer after the stop is kept";

    // Typed before playback, which borrows the text field for its animation; the text has to
    // return afterwards.
    QTest::keyClicks(w->textField(), "See you soon");
    w->play();
    EXPECT_EQ(w->playBox()->text(), "Playing...");
    EXPECT_EQ(w->windowTitle(), " Playing...");
    EXPECT_TRUE(w->textField()->toPlainText().startsWith("Playing ."));
    w->send(); // refused while playing
    EXPECT_FALSE(w->sender().sending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->playBox()->text() == "Play"; }, kWait));
    EXPECT_EQ(w->textField()->toPlainText(), "See you soon") << "the typed text comes back";
    // One 70-byte block plays as 1800 bytes, so 3 blocks, 210 bytes on disk, give 5400 bytes here.
    EXPECT_EQ(readAll(audio.filePath("playback.pcm")).size(), blocks * 1800);
    expectFinishedLayout(*w, QStringLiteral("messages-send.png"));

    w->send();
    EXPECT_EQ(w->textField()->toPlainText(), "Sending the message. Please wait...");
    // The window deletes itself after a successful send, so from here on only files and the prompt
    // log may be checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, kWait)) << "the window closes";
    EXPECT_EQ(readAll(host.path("42/" + base + "tvv")).size(), blocks * 70);
    EXPECT_EQ(readAll(host.path("42/" + base + "tvt")), "See you soon");
    // Once sent, neither the voice file nor the text file stays in the local message folder.
    EXPECT_EQ(QDir(messageDir()).entryList(QDir::Files), QStringList{});
    EXPECT_TRUE(prompts.shown.empty());
}

// A wrong password makes the host refuse the login, so the send fails after the window has already
// put its waiting text into the field. The window must then give the typed text back, editable,
// for another try.
TEST_F(WindowTest, AFailedSendSaysSoAndKeepsWhatWasTyped)
{
    QPointer<SendWindow> w = sendWindow("43", host.account("wrong"));
    QTest::keyClicks(w->textField(), "hello");
    w->send();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.shown.empty(); }, kWait));
    EXPECT_EQ(prompts.texts(), QStringList{"FTP Send Error"});
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->textField()->toPlainText(), "hello");
    EXPECT_FALSE(w->textField()->isReadOnly());
    EXPECT_EQ(w->windowTitle(), "  Message to Dan");
    // A failed send leaves the window open, so it is deleted here, while the devices and the
    // prompt log it refers to still exist.
    delete w.data();
}

// The text is inserted in one go rather than typed, so the limit must hold for a whole insertion
// too: the first 256 of 300 characters stay and the rest is cut.
TEST_F(WindowTest, TheTextFieldTakesAtMost256Characters)
{
    QPointer<SendWindow> w = sendWindow("44", host.account());
    w->textField()->insertPlainText(QString(300, u'a'));
    EXPECT_EQ(w->textField()->toPlainText().size(), 256);
    delete w.data();
}

// Characters outside the code page are left out one by one, and the rest of the same input is
// kept. Of "Łódź" the field takes "ód", and one notice names both refused letters.
TEST_F(WindowTest, TheTextRefusesWhatTheCodePageCannotHold)
{
    QPointer<SendWindow> w = sendWindow("46", host.account());
    tvtest::bring(w->textField(), QStringLiteral("é€üŁ"), tvtest::Arrival::Typed);
    EXPECT_EQ(tvtest::refusalShown(w->textField()), tv::illegalCharsText(QStringLiteral("Ł")));
    EXPECT_EQ(w->textField()->toPlainText(), QStringLiteral("é€ü"));
    tvtest::bring(w->textField(), QStringLiteral("Łódź"), tvtest::Arrival::Committed);
    EXPECT_EQ(tvtest::refusalShown(w->textField()), tv::illegalCharsText(QStringLiteral("Łź")));
    EXPECT_EQ(w->textField()->toPlainText(), QStringLiteral("é€üód"));
    delete w.data();
}

// `texts` lists the boxes expected from the first record(), in order.
struct DeviceRow {
    const char* note;
    const char* marker; // a file in the audio folder
    QStringList texts;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DeviceRow. Failures then name the row by its note instead of dumping its bytes.
void PrintTo(const DeviceRow& r, std::ostream* os)
{
    *os << r.note;
}
// WindowTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DeviceTest : public WindowTest, public ::testing::WithParamInterface<DeviceRow>
{
};

// The first record() tries the device and reports the trouble, the second does nothing more, and a
// text-only message can still be sent.
TEST_P(DeviceTest, AMicrophoneThatCannotBeUsedIsSaidOnceAndTheTextStillGoes)
{
    // The devices exist since SetUp, but the marker still counts because the microphone is opened
    // only by record().
    ASSERT_TRUE(writeAll(audio.filePath(GetParam().marker), ""));
    QPointer<SendWindow> w = sendWindow("45", host.account());
    w->record();
    // No answers are scripted, so any box that offers a choice gets Cancel. The busy row therefore
    // ends with its second box.
    EXPECT_EQ(prompts.texts(), GetParam().texts);
    EXPECT_EQ(w->recordBox()->text(), "Record");
    EXPECT_EQ(w->windowTitle(), "  Message to Dan");
    w->record(); // the microphone is known unusable now: nothing more is asked
    EXPECT_EQ(prompts.texts(), GetParam().texts);
    QTest::keyClicks(w->textField(), "text only");
    w->send();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, kWait));
    EXPECT_EQ(readAll(host.path("45/" + base + "tvt")), "text only");
    // Nothing was recorded, so no voice file may reach the host beside the text.
    EXPECT_FALSE(QFile::exists(host.path("45/" + base + "tvv")));
}

// The notes serve as test names, which may not hold a hyphen; hence "no_device" beside the marker
// "no-input".
INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceTest,
    ::testing::Values(DeviceRow{"no_device", "no-input", {"No voice device."}},
                      DeviceRow{"busy",
                                "input-busy",
                                {"Your voice device is busy.\nPlease stop all voice applications "
                                 "and press OK to retry",
                                 "Can't allocate voice device"}}),
    [](const auto& info) { return std::string(info.param.note); });

// Adds the messages center to the fixture. A test first puts files and a list in place with keep()
// or by hand, then calls open(), as the window shows the kept list as soon as it opens.
class CenterTest : public WindowTest
{
protected:
    // Writes the same three messages whatever `list` names, so a test may list fewer. In the list
    // ':' marks a new message and ';' a read one. File names run nickname, day, month, year,
    // number; "Mary-Ann" covers a nickname that has a hyphen itself. A failed ASSERT here leaves
    // only this helper, not the test.
    void keep(const QByteArray& list)
    {
        ASSERT_TRUE(writeAll(local("Bo-1-1-2024-5.tvt"), "Hello Dan\r\nfrom Bo"));
        ASSERT_TRUE(writeAll(local("Cy-20-12-2024-66.tvv"), voiceBytes(3)));
        ASSERT_TRUE(writeAll(local("Mary-Ann-9-1-2025-7.tvt"), "hi"));
        ASSERT_TRUE(tv::writeTextFile(local("Filelist.tvm"), list));
    }
    // `own` is the user's number and so the folder on the host that a check looks into. Unlike the
    // program's start, this does not run check(); tests that need one call it.
    void open(const QByteArray& own = "50")
    {
        center = std::make_unique<MessageCenter>(messageDir(), host.account(), own);
        w = new CenterWindow(*center, *devices, skin, prompts.prompter(),
                             [this](const QString& program, const QString& line) {
                                 // Records the program and its command line instead of starting
                                 // anything, and reports success.
                                 launched << program + u' ' + line;
                                 return true;
                             });
        w->show();
    }
    QStringList column(int c) const
    {
        QStringList out;
        for (int i = 0; i < w->list()->topLevelItemCount(); ++i)
            out << w->list()->topLevelItem(i)->text(c);
        return out;
    }
    // The window refers to `center`, so it goes before the fixture's members. If it already closed
    // itself, the QPointer is null and the delete does nothing.
    void TearDown() override { delete w.data(); }

    std::unique_ptr<MessageCenter> center;
    QPointer<CenterWindow> w;
    QStringList launched;
};

TEST_F(CenterTest, ListsTheKeptMessagesWithTheirPicturesAndDates)
{
    keep(";Bo-1-1-2024-5.tvt\n:Cy-20-12-2024-66.tvv\n:Mary-Ann-9-1-2025-7.tvt\n");
    open();
    EXPECT_EQ(w->windowTitle(), "  My Messages Center");
    EXPECT_EQ(w->textField()->toPlainText(), "No Data");
    EXPECT_EQ(column(1), (QStringList{"Bo", "Cy", "Mary-Ann"}));
    EXPECT_EQ(column(2), (QStringList{"1/1/2024", "20/12/2024", "9/1/2025"}));
    // The type column shows a picture; its accessible text says which one.
    const auto kind = [&](int row) {
        return w->list()->topLevelItem(row)->data(0, Qt::AccessibleTextRole).toString();
    };
    EXPECT_EQ(kind(0), "read text");
    EXPECT_EQ(kind(1), "new voice");
    EXPECT_EQ(kind(2), "new text");
    const QImage newVoice = skin.image("Voice_V_vnew");
    // Both images need the same pixel format, as QImage's comparison can tell apart equal pictures
    // stored in different formats.
    EXPECT_EQ(w->list()->topLevelItem(1)->icon(0).pixmap(44, 16).toImage().convertToFormat(
                  newVoice.format()),
              newVoice);
    // A cell too narrow for its text offers the whole text as a tool tip; others do not.
    const auto cut = [&](int row, int col) {
        QStyleOptionViewItem option;
        option.initFrom(w->list());
        const QModelIndex index = w->list()->model()->index(row, col);
        option.rect = w->list()->visualRect(index);
        return MessageListDelegate::cut(option, index);
    };
    // At the window's own size every date fits whole, "20/12/2024" too.
    EXPECT_FALSE(cut(1, 2)) << "20/12/2024 in ten characters";
    EXPECT_FALSE(cut(0, 2));
    EXPECT_FALSE(cut(0, 1));
    const int dateWidth = w->list()->columnWidth(2);
    EXPECT_GE(dateWidth, w->list()->fontMetrics().horizontalAdvance(QStringLiteral("30/12/2026")));
    // Half the width forces a cut; the full width is put back so that the screenshot below shows
    // the normal layout.
    w->list()->setColumnWidth(2, dateWidth / 2);
    EXPECT_TRUE(cut(1, 2)) << "a date cut by a narrower column is offered whole";
    w->list()->setColumnWidth(2, dateWidth);
    EXPECT_EQ(w->list()->headerItem()->text(0), "     Type");
    EXPECT_EQ(w->list()->columnWidth(0), 65);
    expectFinishedLayout(*w, QStringLiteral("messages-center.png"));
}

TEST_F(CenterTest, OpeningATextShowsItWholeAndMarksItRead)
{
    keep(":Bo-1-1-2024-5.tvt\n");
    // 250 + 1 + 4 + 1 characters, with a line end counting as one. The file has 258 bytes, so a
    // limit counted in bytes would lose its end.
    const QByteArray text = QByteArray(250, 'x') + "\r\nabcd\r\n"; // 256 characters
    ASSERT_TRUE(writeAll(local("Bo-1-1-2024-5.tvt"), text));
    open();
    ASSERT_TRUE(w->openEntry("Bo-1-1-2024-5.tvt"));
    EXPECT_EQ(w->textField()->toPlainText(), QString(250, u'x') + "\nabcd\n");
    // The mark changes from ':' to ';' on disk as the message is opened, not only when the window
    // closes.
    EXPECT_EQ(readAll(local("Filelist.tvm")), ";Bo-1-1-2024-5.tvt\r\n");
    EXPECT_EQ(w->list()->topLevelItem(0)->data(0, Qt::AccessibleTextRole).toString(), "read text");
}

TEST_F(CenterTest, APeersTextIsReadInTheCodePage)
{
    keep(":Bo-1-1-2024-5.tvt\n");
    // The literal is split because a hex escape takes in all hex digits that follow: "\x805" would
    // be one escape. The bytes 0x80 and 0xE9 must come out as € and é.
    ASSERT_TRUE(writeAll(local("Bo-1-1-2024-5.tvt"), "Tea set \x80"
                                                     "5, caf\xe9"));
    open();
    ASSERT_TRUE(w->openEntry("Bo-1-1-2024-5.tvt"));
    EXPECT_EQ(w->textField()->toPlainText(), QStringLiteral("Tea set €5, café"));
}

// While a message plays, opening, deleting and replying are each held back in their own way: a
// plain refusal, a notice, and a box with Retry and Cancel. After the end the same reply goes
// through.
TEST_F(CenterTest, AVoiceMessagePlaysAndAReplyWaitsForItsEnd)
{
    keep(":Cy-20-12-2024-66.tvv\n");
    open();
    ASSERT_TRUE(w->openEntry("Cy-20-12-2024-66.tvv"));
    EXPECT_TRUE(w->playing());
    EXPECT_EQ(w->windowTitle(), " Playing...");
    EXPECT_TRUE(w->textField()->toPlainText().startsWith("Playing ."));
    EXPECT_FALSE(w->openEntry("Cy-20-12-2024-66.tvv")) << "nothing opens while one plays";
    // Deleting waits for the end, and says so.
    w->list()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    w->deleteSelected();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].title, "Delete Messages");
    EXPECT_TRUE(prompts.shown[0].text.startsWith("Please wait until the message stops"));
    EXPECT_TRUE(QFile::exists(local("Cy-20-12-2024-66.tvv")));
    // Emptied so that the count below covers the reply's box alone.
    prompts.shown.clear();
    // A reply asked for while it plays: the user cancels, nothing starts.
    w->sendMessage("Cy-20-12-2024-66.tvv");
    // No answer is scripted, so this Retry/Cancel box gets Cancel and the reply is dropped.
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].title, "Voice Device Busy");
    EXPECT_EQ(prompts.shown[0].buttons, Prompt::Buttons::RetryCancel);
    EXPECT_TRUE(launched.isEmpty());
    // The spy has to be in place before playback ends, or the wait would miss the signal and time
    // out.
    QSignalSpy ended(w.data(), &CenterWindow::playbackDone);
    ASSERT_TRUE(ended.wait(kWait));
    EXPECT_EQ(w->windowTitle(), "  My Messages Center");
    EXPECT_EQ(w->textField()->toPlainText(), "No Data");
    EXPECT_EQ(readAll(audio.filePath("playback.pcm")).size(), 3 * 1800);
    w->sendMessage("Cy-20-12-2024-66.tvv");
    w->viewId("Cy-20-12-2024-66.tvv");
    // The reply's line is "S", the number, "^" and the nickname, the form main() takes for a send
    // window.
    EXPECT_EQ(launched, (QStringList{"Tv_Answering S66^Cy", "Tv_Id ^66^"}));
}

// The last part of the file name, "x y", stands where the sender's number belongs. It must not end
// up on another program's command line, so neither action launches anything.
TEST_F(CenterTest, ASenderNumberThatIsNotANumberStartsNothing)
{
    ASSERT_TRUE(writeAll(local("Eve-1-1-2024-x y.tvt"), "a"));
    ASSERT_TRUE(tv::writeTextFile(local("Filelist.tvm"), ":Eve-1-1-2024-x y.tvt\n"));
    open();
    w->viewId("Eve-1-1-2024-x y.tvt");
    w->sendMessage("Eve-1-1-2024-x y.tvt");
    EXPECT_TRUE(launched.isEmpty());
}

// Goes through the three outcomes in turn: nothing checked, the question answered No, then Yes.
// The prompt log is not cleared in between, so the last box is read with back().
TEST_F(CenterTest, DeletingAsksFirstAndRemovesOnlyTheCheckedMessages)
{
    keep(";Bo-1-1-2024-5.tvt\n:Cy-20-12-2024-66.tvv\n:Mary-Ann-9-1-2025-7.tvt\n");
    open();
    w->deleteSelected();
    EXPECT_EQ(prompts.texts(), QStringList{"Please select message to delete"});
    w->list()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    prompts.answers = {Answer::No};
    w->deleteSelected();
    EXPECT_TRUE(QFile::exists(local("Cy-20-12-2024-66.tvv")));
    EXPECT_EQ(w->list()->topLevelItemCount(), 3);
    // The row is not checked again: answering No has to leave the check box as it was.
    prompts.answers = {Answer::Yes};
    w->deleteSelected();
    EXPECT_EQ(prompts.shown.back().text, "Are you sure you want to delete the selected messages?");
    EXPECT_EQ(prompts.shown.back().title, "Delete Messages");
    EXPECT_FALSE(QFile::exists(local("Cy-20-12-2024-66.tvv")));
    EXPECT_TRUE(QFile::exists(local("Bo-1-1-2024-5.tvt")));
    EXPECT_EQ(column(1), (QStringList{"Bo", "Mary-Ann"}));
    EXPECT_EQ(readAll(local("Filelist.tvm")), ";Bo-1-1-2024-5.tvt\r\n:Mary-Ann-9-1-2025-7.tvt\r\n");
}

// The clicks are real mouse events, as the difference lies in where they land: on a check box they
// only mark the row, on the name they open the entry.
TEST_F(CenterTest, TickingCheckBoxesOnlyMarksForDeletionAndAClickOnTheNameOpens)
{
    const QByteArrayList voices = {"Cy-20-12-2024-66.tvv", "Di-21-12-2024-67.tvv",
                                   "Ed-22-12-2024-68.tvv"};
    QByteArray list;
    for (const QByteArray& v : voices) {
        ASSERT_TRUE(writeAll(local(v), voiceBytes(3)));
        list += ':' + v + '\n';
    }
    ASSERT_TRUE(tv::writeTextFile(local("Filelist.tvm"), list));
    open();
    QTreeWidget* tree = w->list();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.data()));
    // Where the style draws an entry's check box, and the middle of its name.
    const auto checkBoxAt = [&](int row) {
        // initStyleOption is protected in QStyledItemDelegate; the using declaration makes it
        // callable here.
        struct Options : QStyledItemDelegate {
            using QStyledItemDelegate::initStyleOption;
        } options;
        const QModelIndex index = tree->model()->index(row, 0);
        // Filled in as the view does for its own painting, icon size included, so that the style
        // returns the check box's place in viewport coordinates, which mouseClick expects.
        QStyleOptionViewItem option;
        option.initFrom(tree->viewport());
        option.rect = tree->visualRect(index);
        option.decorationSize = tree->iconSize();
        options.initStyleOption(&option, index);
        return tree->style()
            ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree)
            .center();
    };
    // Every popup that opens is counted and closed, so a click that opens one cannot hang.
    int popups = 0;
    // A popup run by a click has its own event loop, and this timer still fires inside it. Without
    // it the click would not return and the test would hang.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            ++popups;
            popup->close();
        }
    });
    closer.start(20);
    for (int row = 0; row < 3; ++row) {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, checkBoxAt(row));
        ASSERT_EQ(tree->topLevelItem(row)->checkState(0), Qt::Checked) << "row " << row;
    }
    // Longer than the timer's 20 ms, so a popup that opened late is still counted before the
    // checks.
    QTest::qWait(50);
    EXPECT_FALSE(w->playing());
    EXPECT_EQ(w->windowTitle(), "  My Messages Center");
    EXPECT_EQ(w->textField()->toPlainText(), "No Data");
    for (const MessageEntry& e : center->list().entries())
        EXPECT_TRUE(e.isNew()) << e.fileName.constData();
    // The list file must be unchanged apart from the CR LF line ends it was written with: ticking
    // marks nothing as read.
    EXPECT_EQ(readAll(local("Filelist.tvm")), tv::toCrLf(list));
    EXPECT_EQ(popups, 0) << "no popup for a check box";
    EXPECT_TRUE(launched.isEmpty());
    EXPECT_TRUE(prompts.shown.empty());

    // A click on the name opens the entry: it plays, is read, and the popup opens.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualRect(tree->model()->index(1, 1)).center());
    // Checked without a further wait: the popup opens within the click and the timer has closed it
    // by the time the click returns.
    EXPECT_EQ(popups, 1);
    EXPECT_TRUE(w->playing());
    EXPECT_FALSE(center->list().find(voices[1])->isNew());
    // Deleting is refused while a message plays, so the end has to come first.
    QSignalSpy ended(w.data(), &CenterWindow::playbackDone);
    ASSERT_TRUE(ended.wait(kWait));

    prompts.answers = {Answer::Yes};
    QTest::mouseClick(w->deleteBox(), Qt::LeftButton);
    EXPECT_EQ(prompts.texts(),
              QStringList{"Are you sure you want to delete the selected messages?"});
    // All three rows were ticked above, so opening the second must not have cleared its check box.
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    for (const QByteArray& v : voices)
        EXPECT_FALSE(QFile::exists(local(v))) << v.constData();
    EXPECT_EQ(readAll(local("Filelist.tvm")), "");
}

// Two files on the host are unfit, one by its size and one by the space in its nickname; the Zed
// pair is sound. The check collects the pair, leaves the other two on the host and names them in a
// single box.
TEST_F(CenterTest, FilesThatAreNotMessagesAreNamedOnceAndACheckWithNothingNewSaysSo)
{
    ASSERT_TRUE(QDir(host.path("")).mkpath("52"));
    // Holds "1" before the check and has to read "0" after it, and still after the second one.
    ASSERT_TRUE(writeAll(host.path("52/Me.tvm"), "1"));
    ASSERT_TRUE(writeAll(host.path("52/Huge-1-2-2024-9.tvv"), QByteArray(3 * 1024 * 1024, 'x')));
    ASSERT_TRUE(writeAll(host.path("52/Bob Smith-1-2-2024-9.tvt"), "hi"));
    ASSERT_TRUE(writeAll(host.path("52/Zed-2-3-2025-8.tvt"), "waiting"));
    // Same base name as the text above: the two extensions make two separate entries, hence two
    // rows for Zed.
    ASSERT_TRUE(writeAll(host.path("52/Zed-2-3-2025-8.tvv"), voiceBytes(2)));
    open("52");
    // One spy serves both checks, since wait() waits for the next signal and not for one already
    // counted.
    QSignalSpy done(w.data(), &CenterWindow::checkDone);
    w->check(); // as when the window opens
    ASSERT_TRUE(done.wait(kWait));
    QStringList names = column(1);
    names.sort();
    EXPECT_EQ(names, (QStringList{"Zed", "Zed"}));
    EXPECT_EQ(readAll(local("Zed-2-3-2025-8.tvt")), "waiting");
    EXPECT_EQ(readAll(host.path("52/Me.tvm")), "0");
    EXPECT_TRUE(QFile::exists(host.path("52/Huge-1-2-2024-9.tvv")));
    EXPECT_TRUE(QFile::exists(host.path("52/Bob Smith-1-2-2024-9.tvt")));
    EXPECT_FALSE(QFile::exists(local("Huge-1-2-2024-9.tvv")));
    EXPECT_EQ(w->textField()->toPlainText(), "No Data");
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].icon, Prompt::Icon::Information);
    EXPECT_TRUE(prompts.shown[0].text.contains("    Huge-1-2-2024-9.tvv"));
    EXPECT_TRUE(prompts.shown[0].text.contains("    Bob Smith-1-2-2024-9.tvt"));
    EXPECT_FALSE(prompts.shown[0].text.contains("Zed"));

    // The next "Check": nothing new, and the files already named are not named again.
    w->check();
    ASSERT_TRUE(done.wait(kWait));
    EXPECT_EQ(w->textField()->toPlainText(), "No new messages");
    // Still the box of the first check: the window remembers which files it has named.
    EXPECT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(column(1).size(), 2);
    EXPECT_EQ(readAll(host.path("52/Me.tvm")), "0");
}

// Check boxes belong to the message, not to the row: Bo moves from row 0 to row 2 and stays
// ticked.
TEST_F(CenterTest, HeaderClicksSortAndKeepTheCheckBoxes)
{
    keep(";Bo-1-1-2024-5.tvt\n:Cy-20-12-2024-66.tvv\n:Mary-Ann-9-1-2025-7.tvt\n");
    open();
    w->list()->topLevelItem(0)->setCheckState(0, Qt::Checked); // Bo
    w->sortBy(SortColumn::Name);
    EXPECT_EQ(column(1), (QStringList{"Mary-Ann", "Cy", "Bo"}));
    EXPECT_EQ(w->list()->topLevelItem(2)->checkState(0), Qt::Checked);
    // Calling the header's signal stands in for a click. It sorts by the name column a second
    // time, which turns the order round from descending to ascending.
    w->list()->header()->sectionClicked(1);
    EXPECT_EQ(column(1), (QStringList{"Bo", "Cy", "Mary-Ann"}));
    w->sortBy(SortColumn::Type);
    EXPECT_EQ(column(1), (QStringList{"Bo", "Cy", "Mary-Ann"}));
}

TEST_F(CenterTest, ACheckAddsWhatWaitsOnTheHostAsNewAndClosingKeepsTheList)
{
    keep(";Bo-1-1-2024-5.tvt\n");
    ASSERT_TRUE(QDir(host.path("")).mkpath("51"));
    ASSERT_TRUE(writeAll(host.path("51/Zed-2-3-2025-8.tvt"), "waiting"));
    open("51");
    QSignalSpy done(w.data(), &CenterWindow::checkDone);
    w->check();
    EXPECT_EQ(w->textField()->toPlainText(), "Checking Server. Please wait...");
    // Asked for while the first check is still running, so it must start nothing; one checkDone is
    // expected.
    w->check(); // one check at a time
    ASSERT_TRUE(done.wait(kWait));
    EXPECT_EQ(done.count(), 1);
    // What the check brought in is placed above the messages already kept.
    EXPECT_EQ(column(1), (QStringList{"Zed", "Bo"}));
    EXPECT_EQ(w->textField()->toPlainText(), "No Data");
    EXPECT_EQ(w->windowTitle(), "  My Messages Center");
    EXPECT_TRUE(prompts.shown.empty());
    w->close();
    // The list is read only after the window is gone, so the file shows what closing leaves
    // behind: Zed still new, Bo still read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, kWait));
    EXPECT_EQ(readAll(local("Filelist.tvm")), ":Zed-2-3-2025-8.tvt\r\n;Bo-1-1-2024-5.tvt\r\n");
}

} // namespace
