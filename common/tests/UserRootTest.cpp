// A user's root made from a shared installation, with real files in temporary folders.
#include "tv/UserRoot.h"
#include "tv/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Each test gets its own temporary folder, so links and files made by one call of makeUserRoot
// can't reach another test.
struct UserRoot : ::testing::Test {
    QTemporaryDir dir;
    QString shared;
    QString root;

    void SetUp() override
    {
        shared = dir.path() + "/opt";
        root = dir.path() + "/home/Tovera";
        put(shared + "/Shared.tvr", "");
        put(shared + "/Tovera", "program");
        put(shared + "/Tv_Skin.rcc", "skin");
        put(shared + "/UFiles.tvr", "Tovera0\r\n");
        put(shared + "/Data/tapet.gif", "gif");
        put(shared + "/Data/Service.ini", "[Ftp]\nPassword=x\n");
        put(shared + "/Www/MyPage.htm", "default page");
        put(shared + "/Help/help11.htm", "help two");
        put(shared + "/Help/himages/a.gif", "a");
    }
    // The assertion only leaves put itself when a write fails; the calling test goes on with its
    // next line.
    void put(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(tv::writeBinaryFile(path, bytes));
    }
    // The marker keeps a missing file apart from an empty one, so a failed comparison shows which
    // it was.
    QByteArray read(const QString& relative)
    {
        return tv::readFile(root + "/" + relative).value_or("<missing>");
    }
};

TEST_F(UserRoot, AFirstStartMakesTheFoldersLinksAndCopies)
{
    EXPECT_EQ(tv::makeUserRoot(shared, root), QStringList());
    for (const char* folder : {"Data", "Www", "Message", "Help/himages"})
        EXPECT_TRUE(QDir(root + "/" + folder).exists()) << folder;
    EXPECT_EQ(QFileInfo(root + "/Tovera").symLinkTarget(),
              QFileInfo(shared + "/Tovera").canonicalFilePath());
    EXPECT_EQ(read("Tv_Skin.rcc"), "skin");
    // Reading through a link would give the same bytes, so this check is what proves a copy the
    // user can change.
    EXPECT_FALSE(QFileInfo(root + "/Data/tapet.gif").isSymLink());
    EXPECT_EQ(read("Data/tapet.gif"), "gif");
    EXPECT_EQ(read("Www/MyPage.htm"), "default page");
    EXPECT_EQ(read("Help/help11.htm"), "help two");
    EXPECT_EQ(read("Help/himages/a.gif"), "a");
    const QFile::Permissions settings = QFile::permissions(root + "/Data/Service.ini");
    EXPECT_TRUE(settings & QFile::ReadOwner);
    // Service.ini holds a password entry, so the copy must be closed to everyone but its owner.
    EXPECT_FALSE(settings & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                             QFile::WriteOther));
    // the installation's own lists are not the user's
    for (const char* own : {"Shared.tvr", "UFiles.tvr"})
        EXPECT_FALSE(QFileInfo(root + "/" + own).isSymLink() || QFile::exists(root + "/" + own));
}

TEST_F(UserRoot, ALaterStartKeepsTheUsersFilesAndFollowsTheHelp)
{
    tv::makeUserRoot(shared, root);
    put(root + "/Data/tapet.gif", "my own background");
    put(root + "/Www/MyPage.htm", "my page");
    // The link has to go first, or writing to this path could change the shared program behind it.
    QFile::remove(root + "/Tovera");
    put(root + "/Tovera", "my own copy");
    put(shared + "/Help/help11.htm", "help three");
    put(shared + "/Tv_New", "a program of an update");
    // Entries that are already there don't count as failures, so a second run also returns an
    // empty list.
    EXPECT_EQ(tv::makeUserRoot(shared, root), QStringList());
    EXPECT_EQ(read("Data/tapet.gif"), "my own background");
    EXPECT_EQ(read("Www/MyPage.htm"), "my page");
    EXPECT_EQ(read("Tovera"), "my own copy");
    EXPECT_EQ(read("Help/help11.htm"), "help three");
    EXPECT_EQ(read("Tv_New"), "a program of an update");
}

TEST_F(UserRoot, NothingIsMadeWithoutASharedInstallationOrForItsOwnRoot)
{
    QFile::remove(shared + "/Shared.tvr");
    tv::makeUserRoot(shared, root);
    EXPECT_FALSE(QDir(root).exists());
    put(shared + "/Shared.tvr", "");
    // With both paths the same, replacing Tovera by a link would make it point at itself and lose
    // the program.
    tv::makeUserRoot(shared, shared);
    EXPECT_FALSE(QFileInfo(shared + "/Tovera").isSymLink());
    EXPECT_EQ(tv::readFile(shared + "/Tovera").value_or(""), "program");
    tv::makeUserRoot({}, root);
    EXPECT_FALSE(QDir(root).exists());
}

TEST_F(UserRoot, WhatCannotBeMadeIsNamed)
{
    // A plain file at this path keeps the root folder from being created.
    put(dir.path() + "/home/Tovera", "a file where the root should be");
    const QStringList failed = tv::makeUserRoot(shared, root);
    EXPECT_TRUE(failed.contains(root)) << failed.join(", ").toStdString();
}

} // namespace
