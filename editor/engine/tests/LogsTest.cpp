/*
 * Pins the byte layouts of both logs and the rules for matching their entries. Records and entries
 * are built in memory, written out and checked at fixed offsets, then read back to test lookups.
 * The file log tests also set real write times, because a file counts as held by the service only
 * while its name, size and time agree with the entry.
 */
#include "EngineTestUtil.h"
#include "FilesLog.h"
#include "PublishedLog.h"
#include "TestRoot.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace
{

using namespace tv::editor;

ProductRecord sample()
{
    ProductRecord r;
    // The value is 0x21E: status 3 in bits 1-2 plus three bits that must not reach the file.
    r.flags = flag::Advertised | flag::RecordChanged | flag::SyncKept | 0x06;
    r.name = QStringLiteral("Lamp");
    r.category = 405;
    r.price = QStringLiteral("12");
    r.currency = 166;
    r.webSite = QStringLiteral("example.org");
    r.page = QStringLiteral("lamp.htm");
    r.picture = QStringLiteral("lamp.jpg");
    r.updated = QStringLiteral("03/04/26");
    r.countryKey = 3;
    r.cityId = 301;
    return r;
}

TEST(PublishedLog, RecordImageLayoutAndFlagsTrimmedOnWrite)
{
    PublishedLog log;
    log.records = {sample(), sample()};
    log.records[1].name = QStringLiteral("Radio");
    const QByteArray bytes = log.serialize();
    ASSERT_EQ(bytes.size(), 2 * 1440);
    auto u32 = [&](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    // 0x21E without the bits of 0x3F8 leaves 0x06.
    EXPECT_EQ(u32(0), 0x06u); // bits 3-9 cleared
    EXPECT_EQ(bytes.mid(4, 5), QByteArray("Lamp\0", 5));
    // The name field runs from byte 4 to 107, so it has 104 bytes. The later offsets follow the
    // same way: 16 bytes of price from 112, 261 of web site from 132, and 513 each for page and
    // picture from 393 and 906.
    EXPECT_EQ(u32(108), 405u);
    EXPECT_EQ(bytes.mid(112, 3), QByteArray("12\0", 3));
    EXPECT_EQ(u32(128), 166u);
    EXPECT_EQ(bytes.mid(132, 12), QByteArray("example.org\0", 12));
    EXPECT_EQ(bytes.mid(393, 9), QByteArray("lamp.htm\0", 9));
    EXPECT_EQ(bytes.mid(906, 9), QByteArray("lamp.jpg\0", 9));
    EXPECT_EQ(bytes.mid(1419, 9), QByteArray("03/04/26\0", 9));
    EXPECT_EQ(u32(1428), 3u);
    EXPECT_EQ(u32(1432), 301u);

    // A cut last image is left out.
    PublishedLog back = PublishedLog::parse(bytes + QByteArray(100, 'x'));
    ASSERT_EQ(back.records.size(), 2u);
    EXPECT_EQ(back.records[1].name, QStringLiteral("Radio"));
    // This holds although the flags differ, since sameContent() skips the change bits.
    EXPECT_TRUE(back.records[0].sameContent(sample()));
    EXPECT_EQ(back.records[0].flags, 0x06u);
    ASSERT_TRUE(back.find("RADIO", 405));
    EXPECT_FALSE(back.find("RADIO", 404));
    EXPECT_EQ(back.countryKeys(), QSet<int>{3});
}

TEST(PublishedLog, FieldsWithoutTheirZeroStopAtTheFieldEnd)
{
    const QByteArray image(1440, 'z');
    const ProductRecord r = ProductRecord::fromImage(image);
    // Each text stops one byte short of its field, for example 103 of 104 for the name, because
    // the last byte is kept for the zero.
    EXPECT_EQ(r.name.size(), 103);
    EXPECT_EQ(r.price.size(), 15);
    EXPECT_EQ(r.page.size(), 512);
    EXPECT_EQ(r.updated.size(), 8);
}

TEST(PublishedLog, MissingFileIsEmpty)
{
    tvtest::TestRoot root;
    EXPECT_TRUE(PublishedLog::load(root.path("Data/sitemz.dat")).records.empty());
    EXPECT_TRUE(FilesLog::load(root.path("Data/sfilez.dat")).entries.empty());
}

TEST(FilesLog, EntryLayoutAndTheWriteTimeWordSince1601)
{
    tvtest::TestRoot root;
    ASSERT_TRUE(edtest::writeBytes(root.path("Www/Lamp.jpg"), "12345"));
    // The time is set after the contents are written, as writing would change it again.
    ASSERT_TRUE(edtest::setWriteTime(root.path("Www/Lamp.jpg"),
                                     QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC)));
    const auto stamp = fileStamp(root.path("Www"), "Lamp.jpg");
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->size, 5u);
    // (1577836800 s + 11644473600 s) * 10^7, low 32 bits.
    EXPECT_EQ(stamp->time, 1761935360u);
    EXPECT_FALSE(fileStamp(root.path("Www"), "none.jpg"));

    FilesLog log;
    // The log may spell the name in other letter case.
    log.put(FileEntry{mark::InUse, {"LAMP.JPG", stamp->size, stamp->time}});
    const QString path = root.path("Data/sfilez.dat");
    ASSERT_TRUE(log.save(path));
    const QByteArray bytes = edtest::readBytes(path);
    // An entry is a 4-byte mark, a 512-byte name, then size and time of 4 bytes each: 524 in all.
    ASSERT_EQ(bytes.size(), 524);
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData()), 512u);
    EXPECT_EQ(bytes.mid(4, 9), QByteArray("LAMP.JPG\0", 9));
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 516), 5u);
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 520), 1761935360u);

    const FilesLog back = FilesLog::load(path);
    // The entry says "LAMP.JPG" and the file is "Lamp.jpg", so this passes only if the names are
    // compared ignoring case.
    EXPECT_TRUE(back.holdsFile(root.path("Www"), "Lamp.jpg"));
    // Rewritten one second later: no longer the file the service has.
    ASSERT_TRUE(edtest::setWriteTime(root.path("Www/Lamp.jpg"),
                                     QDateTime(QDate(2020, 1, 1), QTime(0, 0, 1), Qt::UTC)));
    // The size is still 5 bytes, so the time alone makes the difference.
    EXPECT_FALSE(back.holdsFile(root.path("Www"), "Lamp.jpg"));
}

TEST(FilesLog, PutReplacesByNameAndPartialEntriesAreLeftOut)
{
    FilesLog log;
    log.put(FileEntry{mark::Unused, {"a.htm", 1, 1}});
    log.put(FileEntry{mark::InUse, {"A.HTM", 2, 2}});
    // "A.HTM" replaces "a.htm" instead of adding a second entry, and the size of 2 shows that the
    // newer values won.
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].file.size, 2u);
    // Two stray bytes are too few for another entry and are ignored.
    EXPECT_EQ(FilesLog::parse(log.serialize() + "xx").entries.size(), 1u);
    EXPECT_TRUE(log.remove("a.htm"));
    EXPECT_TRUE(log.entries.empty());
}

} // namespace
