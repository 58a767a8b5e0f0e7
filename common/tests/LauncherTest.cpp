/*
 * Checks starting a sibling program from the install root. A small shell script is planted there
 * as the program; it reports its folder, arguments and environment into probe.out, and the test
 * compares that report with what it passed to launch(). The path table then pins which names are
 * accepted at all.
 */
#include "tv/Launcher.h"
#include "TestRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

using tvtest::TestRoot;

// A program in the install root that writes down how it was started: working folder,
// number of arguments, each argument, and the install root it inherited.
void placeProbe(const TestRoot& root, const QString& name)
{
    QFile f(root.path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The report is written under a .part name and renamed when finished, so the waiting test
    // never sees half of it.
    f.write("#!/bin/sh\n"
            "out=\"$TOVERA_ROOT/probe.out\"\n"
            "{ pwd -P; echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done;"
            " echo \"$TOVERA_ROOT\"; } > \"$out.part\" && mv \"$out.part\" \"$out\"\n");
    // Close before launching: Linux refuses to run a file that is still open for writing.
    f.close();
    ASSERT_TRUE(f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ReadOwner));
}

// The program runs on its own after launch(), so this polls for its report for up to ten seconds.
// An empty list means that none came or it could not be read.
QStringList probeReport(const TestRoot& root)
{
    const QString path = root.path("probe.out");
    if (!QTest::qWaitFor([&] { return QFile::exists(path); }, 10000))
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    // The text ends with a newline, so the split leaves one empty entry at the end.
    lines.removeLast();
    return lines;
}

TEST(Launcher, StartsByBareNameWithOneArgumentInTheInstallRoot)
{
    TestRoot root;
    placeProbe(root, "Tv_Probe");
    // Blanks and quotes inside the text must not split it: the probe has to count exactly one
    // argument.
    const QString commandLine = QStringLiteral("10.0.0.9^Bob Smith^123^Al \"x\" y^");
    ASSERT_TRUE(tv::launch("Tv_Probe", commandLine));
    // pwd -P prints the folder with symbolic links resolved, so it is compared with the canonical
    // root; the inherited variable keeps the root as given.
    const QString canonicalRoot = QFileInfo(root.root()).canonicalFilePath();
    EXPECT_EQ(probeReport(root),
              QStringList({canonicalRoot, "1", "[" + commandLine + "]", root.root()}));
}

TEST(Launcher, AnEmptyCommandLineGivesNoArgumentAndExeIsDropped)
{
    TestRoot root;
    placeProbe(root, "Tv_Probe");
    ASSERT_TRUE(tv::launch("Tv_Probe.exe"));
    const QStringList report = probeReport(root);
    // Folder, count and root make three lines; an argument, even an empty one, would add a fourth.
    ASSERT_EQ(report.size(), 3);
    EXPECT_EQ(report[1], "0");
}

TEST(Launcher, AProgramThatCannotStartIsReportedQuietly)
{
    TestRoot root;
    EXPECT_FALSE(tv::launch("Tv_Missing", "A"));
    // This file exists in the root but lacks the execute permission, so finding it is not enough
    // for success.
    QFile notExecutable(root.path("Tv_Plain"));
    ASSERT_TRUE(notExecutable.open(QIODevice::WriteOnly));
    notExecutable.write("#!/bin/sh\n");
    notExecutable.close();
    ASSERT_TRUE(notExecutable.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_FALSE(tv::launch("Tv_Plain"));
}

struct PathRow {
    const char* note;
    const char* name;
    const char* relative; // under the root, nullptr when refused
};
void PrintTo(const PathRow& r, std::ostream* os)
{
    *os << r.note;
}

class LauncherPath : public ::testing::TestWithParam<PathRow>
{
};

TEST_P(LauncherPath, NamesAProgramInTheRootOnly)
{
    TestRoot root;
    const QString path = tv::programPath(QString::fromUtf8(GetParam().name));
    // A refused name gives an empty path, so a caller can tell it from a real one.
    if (!GetParam().relative) {
        EXPECT_TRUE(path.isEmpty()) << path.toStdString();
    } else {
        EXPECT_EQ(path, root.root() + "/" + GetParam().relative);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LauncherPath,
    ::testing::Values(PathRow{"bare name", "Tv_Browser", "Tv_Browser"},
                      PathRow{"the system's spelling", "Tv_Browser.exe", "Tv_Browser"},
                      PathRow{"upper-case extension", "Tv_Voice.EXE", "Tv_Voice"},
                      PathRow{"only the last .exe goes", "Tv_A.exe.exe", "Tv_A.exe"},
                      PathRow{"empty", "", nullptr}, PathRow{"just .exe", ".exe", nullptr},
                      PathRow{"a path up", "../Tv_Browser", nullptr},
                      PathRow{"an absolute path", "/bin/sh", nullptr},
                      PathRow{"a backslash path", "..\\Tv_Browser.exe", nullptr},
                      PathRow{"dot dot", "..", nullptr}));

} // namespace
