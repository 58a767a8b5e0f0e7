/*
 * Runs the real address program beside an endpoint that plays the main client. The first process
 * must have its window class on winbus before the second starts, since that is how the second
 * learns that it is not alone. A destroy message then ends the first, which sends command 870 to
 * the main client on its way out.
 */
#include "TestRoot.h"
#include "tv/AddressBook.h"
#include "tv/TextFile.h"
#include "tv/Winbus.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

TEST(AddressProgram, SingleInstanceAndClosingTellsTheMainClient)
{
    tvtest::TestRoot root;
    tv::WinbusEndpoint mainClient(QStringLiteral("TheMain32WClass"));
    ASSERT_TRUE(mainClient.listen());
    QSignalSpy commands(&mainClient, &tv::WinbusEndpoint::command);

    QProcess first;
    first.start(QStringLiteral(TV_ADDRESS_PROGRAM), {QStringLiteral("M")});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(tv::winbus::waitForWindow(QStringLiteral("Main32AddressClass"), 10000));

    QProcess second;
    second.start(QStringLiteral(TV_ADDRESS_PROGRAM), {QStringLiteral("I")});
    ASSERT_TRUE(second.waitForFinished(10000)) << "a second address book ends at once";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    ASSERT_TRUE(tv::winbus::postDestroy(QStringLiteral("Main32AddressClass")));
    // qWaitFor keeps the event loop running, which the endpoint in this process needs to receive
    // the command.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !commands.isEmpty(); }, 10000));
    EXPECT_EQ(commands.first().first().toInt(), 870);
    // The test's own endpoint must keep answering while the program ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.state() == QProcess::NotRunning; }, 10000));
    // Nothing was saved: no book appears.
    EXPECT_FALSE(tv::readFile(tv::addressBookPath()));
}

} // namespace
