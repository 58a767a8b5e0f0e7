/*
 * Runs acceptPickedFile and acceptSaveName on real files below a TestRoot, which holds Www and a
 * second folder outside it. The user's side is played by callbacks that record each text and give
 * a preset answer. A test lays out its files, makes the call and then compares the returned name,
 * the files on disk and the recorded texts. Save names are checked from a table.
 */
#include "PageFiles.h"
#include "EngineTestUtil.h"
#include "ProductPage.h"
#include "TestRoot.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace
{

using namespace tv::editor;
using edtest::rowName;

class Files : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(root.path("Www")));
        ASSERT_TRUE(QDir().mkpath(root.path("elsewhere")));
        // Captures this, so answer is read when the question comes: a test can refuse first and
        // agree later with the same PickUser.
        user.ask = [this](const QString& text, const QString&) {
            asked << text;
            return answer;
        };
        user.tell = [this](const QString& text, const QString&) { told << text; };
    }
    QString www() const { return root.path("Www"); }
    // Returns the path it was given, so a test can create and name its source in one line. It uses
    // EXPECT_TRUE because gtest's ASSERT macros need a function that returns void.
    QString writePage(const QString& path)
    {
        PageFields f;
        // writeProductPage refuses status -1, so a status is set here. The price stays empty and
        // therefore needs no currency.
        f.status = 0;
        f.title = QStringLiteral("t");
        EXPECT_TRUE(writeProductPage(path, f));
        return path;
    }

    tvtest::TestRoot root;
    PickUser user;
    bool answer = false;
    QStringList asked, told;
};

TEST_F(Files, PageFromAnotherFolderWithABlankIsCopiedUnderAnUnderscoreName)
{
    const QString source = writePage(root.path("elsewhere/my lamp.htm"));
    const auto name = acceptPickedFile(source, www(), PickKind::Page, user);
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, QStringLiteral("my_lamp.htm"));
    // The copy keeps its write time, so it is still a valid page; the source stays.
    EXPECT_TRUE(checkPageFile(www() + "/my_lamp.htm"));
    EXPECT_TRUE(QFile::exists(source));
    // Www held no my_lamp.htm yet, so the copy needs no consent.
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(Files, TamperedOrMissingPagesAreRefused)
{
    const QString source = writePage(root.path("elsewhere/p.htm"));
    // The bytes stay the same; only the write time moves. Sixty seconds is far outside the five
    // that a page check still accepts.
    ASSERT_TRUE(edtest::setWriteTime(source, QFileInfo(source).lastModified().addSecs(60)));
    EXPECT_FALSE(acceptPickedFile(source, www(), PickKind::Page, user));
    // value(0) gives an empty string when nothing was told, so a missing message fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(told.value(0), QStringLiteral("Either this is not a valid Product Page file,\nor "
                                            "it has been tampered with!"));
    EXPECT_FALSE(QFile::exists(www() + "/p.htm"));
    EXPECT_FALSE(acceptPickedFile(root.path("elsewhere/none.htm"), www(), PickKind::Page, user));
    EXPECT_TRUE(told.value(1).startsWith("File not found: \""));
}

TEST_F(Files, PictureInWwwWithBlanksIsRenamedThere)
{
    ASSERT_TRUE(edtest::writeBytes(www() + "/a b.jpg", "jpeg"));
    const auto name = acceptPickedFile(www() + "/a b.jpg", www(), PickKind::Picture, user);
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, QStringLiteral("a_b.jpg"));
    // Inside Www the file is moved to its new name, not copied, so the old name must be gone.
    EXPECT_FALSE(QFile::exists(www() + "/a b.jpg"));
    EXPECT_EQ(edtest::readBytes(www() + "/a_b.jpg"), QByteArray("jpeg"));
    // A picture already in Www without blanks stays where it is.
    EXPECT_EQ(acceptPickedFile(www() + "/a_b.jpg", www(), PickKind::Picture, user),
              std::optional<QString>("a_b.jpg"));
}

TEST_F(Files, AnExistingTargetIsReplacedOnlyAfterYes)
{
    ASSERT_TRUE(edtest::writeBytes(www() + "/pic.jpg", "old"));
    ASSERT_TRUE(edtest::writeBytes(root.path("elsewhere/pic.jpg"), "new"));
    // answer is still false here, so the question is put once, no name comes back and the old
    // bytes survive.
    EXPECT_FALSE(acceptPickedFile(root.path("elsewhere/pic.jpg"), www(), PickKind::Picture, user));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith("Selected file needs to be copied to the \"www\"\nfolder."));
    EXPECT_EQ(edtest::readBytes(www() + "/pic.jpg"), QByteArray("old"));
    answer = true;
    EXPECT_TRUE(acceptPickedFile(root.path("elsewhere/pic.jpg"), www(), PickKind::Picture, user));
    EXPECT_EQ(edtest::readBytes(www() + "/pic.jpg"), QByteArray("new"));
}

struct SaveRow {
    const char* note;
    const char* typed;   // relative to the root
    const char* name;    // "" when refused
    const char* message; // start of what the user is told, "" for nothing
};
void PrintTo(const SaveRow& r, std::ostream* os)
{
    *os << r.note;
}
// Files already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SaveNames : public Files, public ::testing::WithParamInterface<SaveRow>
{
};

TEST_P(SaveNames, Decided)
{
    const SaveRow& row = GetParam();
    const auto name = acceptSaveName(root.path(row.typed), www(), user);
    if (QByteArrayView(row.name).isEmpty())
        EXPECT_FALSE(name);
    else
        EXPECT_EQ(name, std::optional<QString>(QString::fromLatin1(row.name)));
    if (!QByteArrayView(row.message).isEmpty()) {
        EXPECT_TRUE(told.value(0).startsWith(QString::fromLatin1(row.message)))
            << told.value(0).toStdString();
    }
    // Checks both directions: a row with a message must tell something, and a row without one must
    // stay silent.
    EXPECT_EQ(told.isEmpty(), QByteArrayView(row.message).isEmpty());
}

// An extension that is not accepted is kept and extended, not replaced: "lamp.ht" becomes
// "lamp.ht.html". No row's target exists on disk, so the replace question plays no part here.
INSTANTIATE_TEST_SUITE_P(
    Rows, SaveNames,
    ::testing::Values(SaveRow{"no extension gets html", "Www/lamp", "lamp.html", ""},
                      SaveRow{"htm is kept", "Www/lamp.htm", "lamp.htm", ""},
                      SaveRow{"HTML in capitals is kept", "Www/lamp.HTML", "lamp.HTML", ""},
                      SaveRow{"a short extension gets html", "Www/lamp.ht", "lamp.ht.html", ""},
                      SaveRow{"another extension gets html", "Www/lamp.txt", "lamp.txt.html", ""},
                      SaveRow{"MyPage in any case is refused", "Www/MYPAGE.htm", "",
                              "The file \"MyPage.htm\" is meant to serve as your Homepage!"},
                      SaveRow{"blanks become underscores", "Www/my lamp.htm", "my_lamp.htm", ""},
                      SaveRow{"outside Www is refused", "elsewhere/lamp.htm", "",
                              "Error!\nCannot save files out of the \"www\" folder."}),
    rowName<SaveRow>);

TEST_F(Files, SavingOverAnExistingPageAsksFirst)
{
    ASSERT_TRUE(edtest::writeBytes(www() + "/lamp.html", "x"));
    // The user typed "lamp" but the file on disk is lamp.html, so the extension has to be added
    // before the check for an existing file.
    EXPECT_FALSE(acceptSaveName(www() + "/lamp", www(), user));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].endsWith("lamp.html\" already exists!\nWould you like to replace it?"));
    answer = true;
    EXPECT_EQ(acceptSaveName(www() + "/lamp", www(), user), std::optional<QString>("lamp.html"));
}

} // namespace
