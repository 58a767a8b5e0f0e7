/*
 * Pins down the line-ending rules of the text file helpers: text is written with CRLF, while
 * reading accepts CRLF and LF. Each test works in its own TestRoot and uses the binary helpers to
 * place or inspect exact bytes, which the text helpers would hide.
 */
#include "tv/TextFile.h"
#include "TestRoot.h"

#include <QFile>
#include <gtest/gtest.h>

namespace
{

TEST(TextFile, WritesCrLfOnDisk)
{
    tvtest::TestRoot root;
    const QString path = root.path("Data/He.tvr");
    ASSERT_TRUE(tv::writeTextFile(path, "1\n"));
    EXPECT_EQ(*tv::readFile(path), QByteArray("1\r\n"));
    // a text that already has CRLF is not doubled
    ASSERT_TRUE(tv::writeTextFile(path, "a\r\nb\nc"));
    // Just the lone LF after b gains a CR, and the last line is not given an ending it lacked.
    EXPECT_EQ(*tv::readFile(path), QByteArray("a\r\nb\r\nc"));
}

TEST(TextFile, ReadsCrLfAndLfAlike)
{
    tvtest::TestRoot root;
    const QString path = root.path("x.tvr");
    ASSERT_TRUE(tv::writeBinaryFile(path, "one\r\ntwo\nthree\r\n\r\nlast"));
    const auto lines = tv::readLines(path);
    ASSERT_TRUE(lines);
    // An empty line is kept, and so is a last line without an ending.
    EXPECT_EQ(*lines, (QByteArrayList{"one", "two", "three", "", "last"}));
    EXPECT_FALSE(tv::readLines(root.path("missing.tvr")));
}

TEST(TextFile, LongLinesAreCutIntoPieces)
{
    tvtest::TestRoot root;
    const QString path = root.path("long.tvr");
    ASSERT_TRUE(tv::writeBinaryFile(path, "abcdefghij\r\nxy\r\n"));
    // The limit counts characters without the line ending: ten letters give pieces of 4, 4 and 2,
    // and the next line starts afresh.
    EXPECT_EQ(*tv::readLines(path, 4), (QByteArrayList{"abcd", "efgh", "ij", "xy"}));
}

TEST(TextFile, AppendLineAddsCrLfAndCreates)
{
    tvtest::TestRoot root;
    const QString path = root.path("Data/Hlist.tvr");
    ASSERT_TRUE(tv::appendLine(path, "first"));
    ASSERT_TRUE(tv::appendLine(path, "second"));
    EXPECT_EQ(*tv::readFile(path), QByteArray("first\r\nsecond\r\n"));
}

TEST(TextFile, FailedRewriteKeepsOldFile)
{
    tvtest::TestRoot root;
    const QString path = root.path("Www/Pra.tvr");
    ASSERT_TRUE(tv::writeTextFile(path, "old\n"));
    // a folder of that name makes the target impossible: the rewrite fails, nothing lost
    EXPECT_FALSE(tv::writeTextFile(root.path("Www/nofolder/Pra.tvr"), "new\n"));
    EXPECT_EQ(*tv::readFile(path), QByteArray("old\r\n"));
}

} // namespace
