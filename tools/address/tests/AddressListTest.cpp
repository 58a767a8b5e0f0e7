/*
 * Runs the address list against real files in a temporary root and checks both the entries in
 * memory and what is written. A TestRoot comes first in the tests, so that the environment points
 * at temporary folders before the book's path is asked for. Several tests compare the whole file,
 * which pins separators, line ends and record order along with the values.
 */
#include "AddressList.h"
#include "TestRoot.h"
#include "tv/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace
{

using tv::AddressField;
using tv::address::AddressList;

// A record is the nickname, the 13 card rows and the number, with a caret after each field. The
// blank after the colon belongs to the nickname. Line keys and numbers are both 1, 2 and 3 here.
const QByteArray kThree = ": Ann^Ann^Adams^a@a.org^^^^^^^^^^Israel^1^\r\n"
                          ": Bob^Bob^Brown^^www.b.org^^^^^^^^^^2^\r\n"
                          ": Cy^Cy^Cole^^^^^^^^^^^^3^\r\n";

TEST(AddressList, ErasingTheSecondOfThreeAndSavingKeepsTheOthersInOrder)
{
    tvtest::TestRoot root;
    ASSERT_TRUE(tv::writeBinaryFile(tv::addressBookPath(), kThree));
    AddressList list;
    ASSERT_EQ(list.load(), tv::AddressBookStatus::Loaded);
    ASSERT_TRUE(list.erase(2));
    // Key 3 now sits at index 1, so a lookup by position would miss it.
    EXPECT_EQ(list.find(3)->key, 3) << "erasing does not renumber";
    // Not written until saved.
    EXPECT_EQ(tv::readFile(tv::addressBookPath()), kThree);
    ASSERT_EQ(list.save(), AddressList::SaveResult::Saved);
    EXPECT_EQ(tv::readFile(tv::addressBookPath()),
              QByteArray(": Ann^Ann^Adams^a@a.org^^^^^^^^^^Israel^1^\r\n"
                         ": Cy^Cy^Cole^^^^^^^^^^^^3^\r\n"));
}

TEST(AddressList, TypedCaretsBecomeTildesAndValuesAreCutToTheField)
{
    tvtest::TestRoot root;
    ASSERT_TRUE(tv::writeBinaryFile(tv::addressBookPath(), kThree));
    AddressList list;
    list.load();
    ASSERT_TRUE(list.setValue(1, 0, "A^nn"));           // First
    // The general cut at 258 leaves all 40 digits; the field's own width then keeps 19.
    ASSERT_TRUE(list.setValue(1, 4, QString(40, '5'))); // Home Phone: 19
    ASSERT_TRUE(list.setValue(1, 2, ""));               // Email cleared
    // The last row is 12, so 13 is the first one out of range.
    EXPECT_FALSE(list.setValue(1, 13, "x")) << "no such card row";
    EXPECT_FALSE(list.setValue(9, 0, "x")) << "no such entry";
    const tv::AddressRecord* e = list.find(1);
    EXPECT_EQ((*e)[AddressField::First], "A~nn");
    EXPECT_EQ((*e)[AddressField::HomePhone], QString(19, '5'));
    EXPECT_FALSE(e->hasEmail());
    ASSERT_EQ(list.save(), AddressList::SaveResult::Saved);
    // The cleared e-mail and the empty web site leave three carets in a row ahead of the phone
    // number.
    EXPECT_TRUE(tv::readFile(tv::addressBookPath())
                    ->startsWith(": Ann^A~nn^Adams^^^" + QByteArray(19, '5') + "^"));
}

TEST(AddressList, MissingFileIsAnEmptyBookCreatedBySave)
{
    tvtest::TestRoot root;
    AddressList list;
    EXPECT_EQ(list.load(), tv::AddressBookStatus::Missing);
    EXPECT_TRUE(list.entries().empty());
    EXPECT_FALSE(QFile::exists(tv::addressBookPath()));
    // Missing does not block saving as Unreadable does, so an empty book becomes a file of zero
    // bytes.
    ASSERT_EQ(list.save(), AddressList::SaveResult::Saved);
    EXPECT_EQ(tv::readFile(tv::addressBookPath()), QByteArray());
}

TEST(AddressList, CardsAddedMeanwhileAreKeptInNameOrderButErasedOnesStayGone)
{
    tvtest::TestRoot root;
    ASSERT_TRUE(tv::writeBinaryFile(tv::addressBookPath(), kThree));
    AddressList list;
    list.load();
    // The card leaves the entries, but its number stays known. The file still holds it when save()
    // reads again, and it must not come back.
    list.erase(3);
    // The ID viewer adds a card while the book is open.
    ASSERT_TRUE(tv::writeBinaryFile(tv::addressBookPath(), kThree.left(kThree.indexOf(": Cy")) +
                                                               ": Dee^Dee^Baker^^^^^^^^^^^^4^\r\n" +
                                                               kThree.mid(kThree.indexOf(": Cy"))));
    ASSERT_EQ(list.save(), AddressList::SaveResult::Saved);
    // Of the four numbers in the file only 4 is new, and Baker goes between Adams and Brown.
    EXPECT_EQ(tv::readFile(tv::addressBookPath()),
              QByteArray(": Ann^Ann^Adams^a@a.org^^^^^^^^^^Israel^1^\r\n"
                         ": Dee^Dee^Baker^^^^^^^^^^^^4^\r\n"
                         ": Bob^Bob^Brown^^www.b.org^^^^^^^^^^2^\r\n"));
    ASSERT_EQ(list.entries().size(), 3u);
    // The highest loaded key was 3. The new key ignores both the card's line in the file and its
    // index 1 in the list.
    EXPECT_EQ(list.entries()[1].key, 4) << "a new key after the highest";
}

TEST(AddressList, UnreadableFileIsNeverOverwritten)
{
    tvtest::TestRoot root;
    // Something that is there but cannot be read as a book: a folder in its place.
    const QString path = root.path("Data/Ad.tvr");
    // Creates the folder Ad.tvr as well, with something inside that shows afterwards whether it
    // was left alone.
    ASSERT_TRUE(QDir().mkpath(path + "/inside"));
    AddressList list(path);
    EXPECT_EQ(list.load(), tv::AddressBookStatus::Unreadable);
    EXPECT_EQ(list.save(), AddressList::SaveResult::Refused);
    EXPECT_TRUE(QFileInfo(path + "/inside").isDir());
}

TEST(AddressList, ShortAndOverlongLinesLoadAndSaveAsFullRecords)
{
    tvtest::TestRoot root;
    // Three lines: one with two fields, one with a 2000-character nickname and far too many
    // carets, and an empty one.
    const QByteArray hostile = ":Short^Only\r\n" + QByteArray(":") + QByteArray(2000, 'x') + "^" +
                               QByteArray(600, '^') + "\r\n\r\n";
    ASSERT_TRUE(tv::writeBinaryFile(tv::addressBookPath(), hostile));
    AddressList list;
    ASSERT_EQ(list.load(), tv::AddressBookStatus::Loaded);
    // The empty line counts as a record too, while the last line end does not start a fourth.
    ASSERT_EQ(list.entries().size(), 3u);
    EXPECT_EQ(list.entries()[0][AddressField::First], "Only");
    EXPECT_EQ(list.entries()[1][AddressField::Nickname].size(), 2000) << "kept as read";
    ASSERT_EQ(list.save(), AddressList::SaveResult::Saved);
    const QByteArrayList lines = tv::readFile(tv::addressBookPath())->split('\n');
    ASSERT_EQ(lines.size(), 4); // three records and the empty piece after the last line end
    // The short and the empty record are filled up, and the surplus carets of the long one are
    // dropped, to 15 each.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i].count('^'), 15) << "line " << i;
    EXPECT_TRUE(lines[1].startsWith(":" + QByteArray(2000, 'x') + "^")) << "written back whole";
}

TEST(AddressList, UpdateWritesBackUntouchedValuesAsLoaded)
{
    tvtest::TestRoot root;
    // a web site wider than its field, as another program may have written it
    const QByteArray wide = QByteArray(300, 'w');
    ASSERT_TRUE(tv::writeBinaryFile(tv::addressBookPath(),
                                    ": Dan^Dan^Levi^d@l.org^" + wide + "^^^^^^^^^Israel^51^\r\n"));
    AddressList list;
    ASSERT_EQ(list.load(), tv::AddressBookStatus::Loaded);
    // The number is 51 but keys come from line positions, so the key is taken from the entry.
    const int key = list.entries()[0].key;
    // "OK" on the untouched web row, a change of the city
    ASSERT_TRUE(list.setValue(key, 3, QString::fromLatin1(wide)));
    ASSERT_TRUE(list.setValue(key, 9, "Haifa"));
    ASSERT_EQ(list.save(), AddressList::SaveResult::Saved);
    // All 300 characters are still there, although setValue() was called for that row; only the
    // city differs.
    EXPECT_EQ(tv::readFile(tv::addressBookPath()),
              ": Dan^Dan^Levi^d@l.org^" + wide + "^^^^^^Haifa^^^Israel^51^\r\n");
}

} // namespace
