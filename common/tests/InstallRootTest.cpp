/*
 * Checks how paths in the system's spelling map into the install root, how that root follows the
 * test environment, and how names are cleaned. The mapping cases are rows of a table, each run as
 * its own test under a fresh TestRoot.
 */
#include "tv/InstallRoot.h"
#include "TestRoot.h"
#include "tv/Names.h"

#include <gtest/gtest.h>

namespace
{

struct PathCase {
    const char* note;
    const char* system;
    const char* local; // relative to the root; a leading "!" means: exactly this
};

// googletest finds this by argument type and prints the note in place of the struct's raw bytes.
void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.note;
}

class LocalPathTest : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(LocalPathTest, MapsToInstallRoot)
{
    tvtest::TestRoot root;
    const PathCase& c = GetParam();
    // "/Www/" expects the root with /Www/ behind it, while "!D:/Other/x.txt" drops the mark and
    // expects D:/Other/x.txt with no root in front.
    const QString expected =
        c.local[0] == '!' ? QString::fromLatin1(c.local + 1) : root.root() + QLatin1String(c.local);
    EXPECT_EQ(tv::localPath(QString::fromLatin1(c.system)), expected) << c.note;
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, LocalPathTest,
    ::testing::Values(
        PathCase{"lower-case drive and folder, trailing slash", "c:/Tovera/www/", "/Www/"},
        PathCase{"backslashes and upper-case drive", "C:\\Tovera\\Data\\He.tvr", "/Data/He.tvr"},
        PathCase{"message folder", "C:/Tovera/Message/", "/Message/"},
        PathCase{"odd case of the root folder name", "C:/TOVERA/data/Ilist.tvr", "/Data/Ilist.tvr"},
        PathCase{"relative to the install folder", "Www\\Id.tvr", "/Www/Id.tvr"},
        PathCase{"file straight in the root", "C:\\Tovera\\12.txt", "/12.txt"},
        PathCase{"the root itself", "C:\\Tovera", ""},
        PathCase{"help file", "c:\\tovera\\help\\help11.htm", "/Help/help11.htm"},
        PathCase{"mixed separators keep file name case", "c:/Tovera\\Www/MyPage.HTM",
                 "/Www/MyPage.HTM"},
        PathCase{"another drive is not ours", "D:\\Other\\x.txt", "!D:/Other/x.txt"},
        PathCase{"an absolute local path stays", "/tmp/x.tvr", "!/tmp/x.tvr"}));

TEST(InstallRoot, FollowsEnvironmentAndCreatesFolders)
{
    tvtest::TestRoot root;
    EXPECT_EQ(tv::installRoot(), root.root());
    EXPECT_EQ(tv::dataDir(), root.root() + "/Data");
    // The whole root goes first, so the folders checked below can only come from
    // ensureInstallFolders().
    QDir(root.root()).removeRecursively();
    ASSERT_TRUE(tv::ensureInstallFolders());
    for (const char* sub : {"Data", "Www", "Message", "Help"})
        EXPECT_TRUE(QDir(root.root() + '/' + sub).exists()) << sub;
}

TEST(Names, EveryNonAlphanumericBecomesDash)
{
    EXPECT_EQ(tv::sanitizeName(QStringLiteral("New York")), QStringLiteral("New-York"));
    // Letters outside ASCII count as non-alphanumeric too: ë and _ give the first two dashes, ^
    // and # the last two.
    EXPECT_EQ(tv::sanitizeName(QStringLiteral("Zoë_9^#")), QStringLiteral("Zo--9--"));
    EXPECT_EQ(tv::sanitizeName(QString()), QString());
    // nicknames are cut to 31 characters before the rule applies
    const QString longName(40, u'a');
    // Forty letters come back as 31, all of them allowed, so the loss is the length limit alone.
    EXPECT_EQ(tv::sanitizeNickname(longName).size(), 31);
    EXPECT_EQ(tv::sanitizeNickname(QStringLiteral("a b")), QStringLiteral("a-b"));
}

} // namespace
