/*
 * Runs the graph programs as separate processes and watches their windows from outside through
 * tv::winbus. The tests start a program with one command line, then wait for a window of a given
 * class and title or for the process to end. The first two check that a second start gives way to
 * a running one; the parameterised one checks command lines that must end the program without a
 * window.
 */
#include "GraphStart.h"
#include "TestRoot.h"

#include "tv/TextFile.h"
#include "tv/Winbus.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace
{

using namespace tv::graphs;

// The installed programs, each in a temporary install root of its own.
class GraphProgramTest : public ::testing::Test
{
protected:
    // The whole command line goes over as one argument, even when it is empty. The caller must
    // keep the returned pointer, because destroying a QProcess kills a program that still runs.
    std::unique_ptr<QProcess> start(const char* program, const QString& commandLine)
    {
        auto p = std::make_unique<QProcess>();
        p->setProgram(QLatin1String(program));
        p->setArguments({commandLine});
        p->start();
        p->waitForStarted(5000);
        return p;
    }
    static bool endsSoon(QProcess& p) { return p.waitForFinished(10000); }

    // As a fixture member it outlives the processes, which are held by local variables of the
    // tests.
    tvtest::TestRoot root_;
};

TEST_F(GraphProgramTest, Graph1RunsOncePerLog)
{
    tv::appendLine(root_.path("Data/Ilist.tvr"), ":05^03^2009^09^Ann^11#");
    auto first = start(TV_GRAPH1_PROGRAM, QStringLiteral("Ilist.tvr"));
    ASSERT_TRUE(tv::winbus::waitForWindow(kGraph1Class, 10000, kIdTitle));

    // This start names the same log as the first, so it must end by itself while the first keeps
    // running.
    auto again = start(TV_GRAPH1_PROGRAM, QStringLiteral("Ilist.tvr"));
    ASSERT_TRUE(endsSoon(*again));
    EXPECT_EQ(first->state(), QProcess::Running);

    auto other = start(TV_GRAPH1_PROGRAM, QStringLiteral("Plist.tvr"));
    ASSERT_TRUE(tv::winbus::waitForWindow(kGraph1Class, 10000, kListTitle));
    EXPECT_EQ(other->state(), QProcess::Running);

    // The main client closes them by class and title when it ends.
    EXPECT_TRUE(tv::winbus::postClose(kGraph1Class, kIdTitle));
    EXPECT_TRUE(endsSoon(*first));
    // One window gets a close request and the other a destroy request; both have to end their
    // process.
    EXPECT_TRUE(tv::winbus::postDestroy(kGraph1Class, kListTitle));
    EXPECT_TRUE(endsSoon(*other));
}

TEST_F(GraphProgramTest, Graph2RunsOnce)
{
    auto first = start(TV_GRAPH2_PROGRAM, QStringLiteral("H"));
    ASSERT_TRUE(tv::winbus::waitForWindow(kGraph2Class, 10000));
    auto again = start(TV_GRAPH2_PROGRAM, QStringLiteral("H"));
    ASSERT_TRUE(endsSoon(*again));
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(tv::winbus::postClose(kGraph2Class));
    EXPECT_TRUE(endsSoon(*first));
}

struct BadLine {
    const char* name;
    const char* program;
    const char* commandLine;
};

class BadCommandLines : public GraphProgramTest, public testing::WithParamInterface<BadLine>
{
};

TEST_P(BadCommandLines, EndWithoutAWindow)
{
    auto p = start(GetParam().program, QLatin1String(GetParam().commandLine));
    ASSERT_TRUE(endsSoon(*p));
    // A crash would also end the process soon, so the normal exit needs a check of its own.
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(tv::winbus::find(kGraph1Class));
    EXPECT_FALSE(tv::winbus::find(kGraph2Class));
}

INSTANTIATE_TEST_SUITE_P(Programs, BadCommandLines,
                         testing::Values(BadLine{"Graph1PagesLog", TV_GRAPH1_PROGRAM, "Hlist.tvr"},
                                         BadLine{"Graph1Nothing", TV_GRAPH1_PROGRAM, ""},
                                         BadLine{"Graph1OutsideTheDataFolder", TV_GRAPH1_PROGRAM,
                                                 "I/../../x"},
                                         BadLine{"Graph2IdLog", TV_GRAPH2_PROGRAM, "Ilist.tvr"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
