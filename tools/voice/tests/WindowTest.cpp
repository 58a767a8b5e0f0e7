// The voice window as the user sees it during a call: the boxes inside the window and
// apart, captions not cut, the echo test's label and its effect.

#include "LayoutCheck.h"
#include "VoiceUsers.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

namespace
{

using voicetest::Prompts;
using voicetest::VoiceUser;

TEST(VoiceWindow, LayoutDuringACall)
{
    Prompts prompts;
    VoiceUser alice(1), bob(2);
    alice.callFromMainClient(bob.address(), "Bob", "Alice");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return alice.engine().connected() && bob.engine().connected(); }, 10000));
    tv::voice::VoiceWindow& w = alice.window();
    ASSERT_TRUE(w.isVisible());
    const QImage shot = w.grab().toImage();
    EXPECT_EQ(tvtest::layoutProblems(&w), QStringList());
    shot.save(QFileInfo(QStringLiteral(TOVERA_TEST_ROOT)).absolutePath() + "/voice-window.png");

    const QRect inside = w.rect();
    const QRect talk = w.talkArea(), test = w.testArea(), slider = w.volumeSlider()->geometry();
    EXPECT_TRUE(inside.contains(talk));
    EXPECT_TRUE(inside.contains(test));
    EXPECT_TRUE(inside.contains(slider));
    EXPECT_FALSE(talk.intersects(test));
    EXPECT_FALSE(talk.intersects(slider));
    EXPECT_FALSE(test.intersects(slider));
    const QFontMetrics fm(w.font());
    const QRect caption = fm.boundingRect(talk, Qt::AlignCenter, "Click and hold\n to talk");
    EXPECT_TRUE(talk.contains(caption)) << "talk caption cut";
    EXPECT_LE(fm.horizontalAdvance("Stop"), test.width() - 4);
    EXPECT_LE(fm.height(), test.height());
    // The talk box is drawn with its raised bevel: white on its top edge.
    EXPECT_EQ(shot.pixelColor(talk.left() + talk.width() / 2, talk.top()), QColor(Qt::white));
}

// With the echo test on, Alice hears herself, nothing goes to Bob, and what Bob says waits
// until the test ends.
TEST(VoiceWindow, EchoTestPlaysLocallyAndHoldsIncomingSpeech)
{
    Prompts prompts;
    VoiceUser alice(1), bob(2);
    QByteArray tone;
    for (int i = 0; i < 1800 * 4; ++i)
        tone += char(128 + ((i / 10) % 2 ? 60 : -60));
    alice.setCapture(tone);
    bob.setCapture(tone);
    alice.callFromMainClient(bob.address(), "Bob", "Alice");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return alice.engine().connected() && bob.engine().connected(); }, 10000));

    tv::voice::VoiceWindow& w = alice.window();
    QTest::mouseClick(&w, Qt::LeftButton, {}, w.testArea().center());
    EXPECT_TRUE(alice.engine().echo());
    EXPECT_EQ(alice.engine().testLabel(), "Stop");
    EXPECT_EQ(w.windowTitle(), "Testing Echo...");

    // Bob talks for two buffers meanwhile.
    QSignalSpy bobCaptured(&bob.engine().audio(), &tv::voice::VoiceAudio::blockCaptured);
    QTest::mousePress(&bob.window(), Qt::LeftButton, {}, bob.window().talkArea().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bobCaptured.size() >= 2; }, 5000));
    QTest::mouseRelease(&bob.window(), Qt::LeftButton, {}, bob.window().talkArea().center());

    // Bob's packet is on its way after his third buffer; by Alice's eighth echoed buffer it
    // has long arrived, and must still be waiting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bob.engine().audio().captureDone(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return alice.playback().size() >= 8 * 1800; }, 8000));
    const QByteArray heard = alice.playback();
    for (qsizetype at = 0; at + 1800 <= heard.size(); at += 1800)
        ASSERT_EQ(heard.mid(at, 1800), tone.left(1800)) << "only her own voice, at " << at;
    EXPECT_TRUE(bob.playback().isEmpty()) << "nothing sent during the echo test";

    QTest::mouseClick(&w, Qt::LeftButton, {}, w.testArea().center());
    EXPECT_EQ(alice.engine().testLabel(), "Test");
    const qsizetype echoed = alice.playback().size();
    // Bob's held packet (his three blocks, zero-padded to seven) comes out once the test has
    // ended, after the buffer that was under way.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return alice.playback().size() >= echoed + 8 * 1800 && !alice.engine().echo(); },
        8000));
    EXPECT_TRUE(bob.playback().isEmpty());
}

} // namespace
