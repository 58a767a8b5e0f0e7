// The nicknames of a call at both sides of their 19 characters: what the titles show, what
// the caller's nickname line carries, and when a call is a call to oneself.

#include "VoiceUsers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

namespace
{

using voicetest::Prompts;
using voicetest::VoiceUser;

// Alice's own nickname has 20 characters, Bob's 19: Bob sees Alice's first 19, Alice sees
// all of Bob's.
TEST(VoiceCallLimits, NicknamesShowTheirFirst19Characters)
{
    Prompts prompts;
    VoiceUser alice(11), bob(12);
    const QString alice20 = QStringLiteral("Alice") + QString(14, QChar(u'a')) + u'Z';
    const QString bob19 = QStringLiteral("Bob") + QString(16, QChar(u'b'));
    ASSERT_EQ(alice20.size(), 20);
    ASSERT_EQ(bob19.size(), 19);
    alice.callFromMainClient(bob.address(), bob19, alice20);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return alice.engine().connected() && bob.engine().connected(); }, 10000))
        << prompts.seen.join('|').toStdString();
    EXPECT_EQ(alice.window().windowTitle(), "  Connected to  " + bob19);
    EXPECT_EQ(bob.window().windowTitle(), "  Connected to  " + alice20.left(19));
    alice.engine().hangUp();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !alice.engine().busy() && !bob.engine().busy(); }, 10000));
}

// A caller of another make sends a nickname of 20 bytes after "k": the callee reads the 20
// and shows the first 19. The twentieth is "e", so a callee that read fewer would take it
// for the hang-up.
TEST(VoiceCallLimits, AForeignCallersTwentyByteNicknameShowsItsFirst19)
{
    Prompts prompts;
    VoiceUser bob(15);
    QTcpSocket control, first, second;
    auto byte = [](QTcpSocket& s) {
        QByteArray got;
        (void)QTest::qWaitFor(
            [&] {
                got += s.read(1);
                return !got.isEmpty();
            },
            5000);
        return got;
    };
    control.connectToHost(bob.address(), 1389);
    ASSERT_TRUE(control.waitForConnected(5000));
    ASSERT_EQ(byte(control), "1") << prompts.seen.join('|').toStdString();
    first.connectToHost(bob.address(), 1389);
    ASSERT_TRUE(first.waitForConnected(5000));
    ASSERT_EQ(byte(control), "2");
    second.connectToHost(bob.address(), 1389);
    ASSERT_TRUE(second.waitForConnected(5000));
    ASSERT_EQ(byte(control), "c");
    const QByteArray nick20 = "Eve" + QByteArray(16, 'v') + "e";
    control.write("k" + nick20);
    ASSERT_TRUE(control.waitForBytesWritten(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bob.engine().connected(); }, 5000));
    EXPECT_EQ(byte(control), "a");
    EXPECT_EQ(bob.window().windowTitle(),
              "  Connected to  " + QString::fromLatin1(nick20.left(19)));
    control.write("e");
    ASSERT_TRUE(control.waitForBytesWritten(5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bob.engine().connected(); }, 10000));
}

struct SelfCase {
    const char* name;
    QString peer, own;
    bool calls;
};

void PrintTo(const SelfCase& c, std::ostream* os)
{
    *os << c.name;
}

class VoiceSelfCall : public testing::TestWithParam<SelfCase>
{
};

// Nicknames are compared as the call keeps them, cut to 19 characters: two that differ only
// from the twentieth on are the same Tovlet and nothing happens; a difference in the
// nineteenth starts a call.
TEST_P(VoiceSelfCall, ComparedOnTheirFirst19Characters)
{
    Prompts prompts;
    VoiceUser alice(13), bob(14);
    QSignalSpy done(&alice.window(), &tv::voice::VoiceWindow::commandDone);
    alice.callFromMainClient(bob.address(), GetParam().peer, GetParam().own);
    ASSERT_TRUE(done.wait(5000));
    if (!GetParam().calls) {
        EXPECT_FALSE(alice.engine().busy());
        EXPECT_FALSE(alice.window().isVisible());
        EXPECT_FALSE(bob.engine().busy()) << "no connection reached the other side";
        return;
    }
    EXPECT_TRUE(alice.engine().busy());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return alice.engine().connected() && bob.engine().connected(); }, 10000))
        << prompts.seen.join('|').toStdString();
    alice.engine().hangUp();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !alice.engine().busy() && !bob.engine().busy(); }, 10000));
}

INSTANTIATE_TEST_SUITE_P(
    Nicknames, VoiceSelfCall,
    testing::Values(SelfCase{"DifferInTheTwentieth", QString(19, QChar(u'n')) + u'a',
                             QString(19, QChar(u'n')) + u'b', false},
                    SelfCase{"DifferInTheNineteenth", QString(18, QChar(u'n')) + u'a',
                             QString(18, QChar(u'n')) + u'b', true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
