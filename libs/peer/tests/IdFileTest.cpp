/*
 * Pins down the on-disk identity card and the form that edits it, from formatting and parsing up
 * to saving. Cards are built from a four-value identity or from fullCard(), pass through
 * formatIdFile() or writeIdFile(), and are compared either as exact bytes or after being parsed
 * back. The form tests go through openIdForm(), which may itself write the file, then
 * updateFromForm() and saveUpdate(), which puts the result in both the identity store and the card
 * file. Tests that touch the disk create a TestRoot first, because idFilePath() is expected to
 * resolve below it.
 */
#include "IdFile.h"
#include "QtPrinters.h"
#include "TestRoot.h"
#include "tv/TextFile.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tv::client;

namespace
{

// Position in the country list, counted from 0 (Afghanistan). The identity holds it as decimal
// text, "81", while the card file holds the name, "Israel".
constexpr int kIsrael = 81;

// The complete file for dan(): fifteen lines that open with ":" and end in CR LF, then the marker
// without a line end. A field is known only by its line, so empty ones still take up a line;
// dropping one would shift every value after it.
const QByteArray kDanHaifa = ":Dan\r\n"
                             ":\r\n:\r\n:\r\n:\r\n:\r\n:\r\n:\r\n:\r\n:\r\n" // lines 2-10
                             ":Haifa\r\n"
                             ":\r\n:\r\n"
                             ":Israel\r\n"
                             ":5120\r\n"
                             "<Info>";

tv::Identity dan()
{
    return {QStringLiteral("5120"), QStringLiteral("Dan"), QString::number(kIsrael),
            QStringLiteral("Haifa")};
}

IdCard fullCard()
{
    // The values stand in file order, nickname first and number last. The loop reads kIdFieldCount
    // entries from an array of 15, so a change in the number of fields must be matched here or the
    // loop runs past the end.
    IdCard card;
    const char* values[] = {"Dan",      "Daniel",       "Smith",    "dan@example.org",
                            "dan.org",  "04-1234567",   "052-1234", "04-7654321",
                            "03-55555", "12 Herzl St.", "Tel Aviv", "North",
                            "31000",    "Israel",       "5120"};
    for (int i = 0; i < kIdFieldCount; ++i)
        card.fields[size_t(i)] = QLatin1String(values[i]);
    return card;
}

TEST(IdFile, FirstCardFromTheIdentityPutsTheCityOnLine11)
{
    EXPECT_EQ(formatIdFile(cardFromIdentity(dan())), kDanHaifa);
}

TEST(IdFile, WrittenAndReadBackThroughARealFile)
{
    tvtest::TestRoot root;
    const QString path = idFilePath();
    // Fixes the location relative to the root, so the remaining steps work on a file inside the
    // test directory.
    EXPECT_EQ(path, root.path("Www/Id.tvr"));
    const IdCard card = fullCard();
    ASSERT_TRUE(writeIdFile(path, card));

    const QByteArray bytes = tv::readFile(path).value();
    EXPECT_TRUE(bytes.startsWith(":Dan\r\n:Daniel\r\n:Smith\r\n:dan@example.org\r\n"));
    EXPECT_TRUE(bytes.endsWith(":Tel Aviv\r\n:North\r\n:31000\r\n:Israel\r\n:5120\r\n<Info>"));
    // Equal counts of CR LF and of bare LF prove that no line ends in LF alone. Fifteen is one per
    // field; the marker adds none.
    EXPECT_EQ(bytes.count("\r\n"), 15);
    EXPECT_EQ(bytes.count('\n'), 15);
    EXPECT_EQ(readIdFile(path), card);
}

TEST(IdFile, ReadsLfFilesAndStopsAtTheMarker)
{
    // The marker comes after three lines, so later fields stay empty. Were it merely skipped,
    // "ignored" would land in Email, the fourth field.
    IdCard card = parseIdFile(":Nick\n:Ann\n:\n<Info>\n:ignored\n");
    EXPECT_EQ(card[IdField::Nickname], u"Nick");
    EXPECT_EQ(card[IdField::First], u"Ann");
    EXPECT_EQ(card[IdField::Last], u"");
    EXPECT_EQ(card[IdField::Email], u"");
    EXPECT_EQ(card[IdField::Number], u"");
    EXPECT_EQ(parseIdFile(kDanHaifa), cardFromIdentity(dan()));
}

TEST(IdFile, WritingKeepsEveryValueOnItsLineAndWithinItsWidth)
{
    IdCard card;
    // The nickname is both rewritten and cut: the blanks and the "!" each become "-", and 31
    // characters remain, ending in the "t" of "too".
    card[IdField::Nickname] = QStringLiteral("Dan Smith! and a nickname far too long");
    card[IdField::First] = QString(40, u'f');
    // A line break inside a value would push all later fields down a line. CR and LF each become a
    // blank, which is why two blanks are expected between "one" and "line".
    card[IdField::Address] = QStringLiteral("line one\r\nline two");
    card[IdField::State] = QString(200, u's');
    const QByteArray bytes = formatIdFile(card);
    // Still one line per field, although the address went in with a break of its own.
    EXPECT_EQ(bytes.count('\n'), 15);
    const IdCard back = parseIdFile(bytes);
    EXPECT_EQ(back[IdField::Nickname], u"Dan-Smith--and-a-nickname-far-t");
    EXPECT_EQ(back[IdField::First], QString(31, u'f'));
    EXPECT_EQ(back[IdField::Address], u"line one  line two");
    EXPECT_EQ(back[IdField::State], QString(128, u's'));
}

TEST(MyIdForm, FirstOpeningWithoutAFileCreatesItFromTheIdentity)
{
    tvtest::TestRoot root;
    const QString path = idFilePath();
    ASSERT_FALSE(QFile::exists(path));
    // Opening is not a read-only step: with no file present it writes the card derived from the
    // identity and shows that same card.
    const IdForm form = openIdForm(path, dan());
    EXPECT_EQ(tv::readFile(path).value(), kDanHaifa);
    EXPECT_EQ(form[IdField::Nickname], u"Dan");
    EXPECT_EQ(form[IdField::City], u"Haifa");
    EXPECT_EQ(form.country, kIsrael);
    // The identity has no values for these, so they must come out empty and not be filled from
    // elsewhere.
    for (IdField f : {IdField::First, IdField::Email, IdField::HomePage, IdField::Zip})
        EXPECT_TRUE(form[f].isEmpty());
}

TEST(MyIdForm, OpeningShowsTheFileAsStored)
{
    tvtest::TestRoot root;
    IdCard card = fullCard();
    card[IdField::Country] = QStringLiteral("Afghanistan");
    ASSERT_TRUE(writeIdFile(idFilePath(), card));
    // The file has a nickname, so it wins over the identity passed in: the city is "Tel Aviv" from
    // the card, not "Haifa" from dan().
    const IdForm form = openIdForm(idFilePath(), dan());
    EXPECT_EQ(form[IdField::City], u"Tel Aviv");
    EXPECT_EQ(form[IdField::HomePage], u"dan.org");
    EXPECT_EQ(form.country, 0);
    EXPECT_EQ(readIdFile(idFilePath()), card); // not rewritten
}

TEST(MyIdForm, ACardWithoutNicknameIsRewrittenFromTheIdentity)
{
    tvtest::TestRoot root;
    IdCard card = fullCard();
    // An empty nickname makes the whole card count as unusable. It is replaced, not merged:
    // "Daniel" in First is lost along with the other details.
    card[IdField::Nickname].clear();
    ASSERT_TRUE(writeIdFile(idFilePath(), card));
    const IdForm form = openIdForm(idFilePath(), dan());
    EXPECT_EQ(tv::readFile(idFilePath()).value(), kDanHaifa);
    EXPECT_EQ(form[IdField::Nickname], u"Dan");
    EXPECT_EQ(form[IdField::First], u"");
    EXPECT_EQ(form.country, kIsrael);
}

TEST(MyIdForm, UnknownCountryNameShowsTheFirstCountry)
{
    tvtest::TestRoot root;
    IdCard card = fullCard();
    // A name that is not in the list falls back to index 0, the same index that "Afghanistan"
    // gives.
    card[IdField::Country] = QStringLiteral("Atlantis");
    ASSERT_TRUE(writeIdFile(idFilePath(), card));
    EXPECT_EQ(openIdForm(idFilePath(), dan()).country, 0);
}

TEST(MyIdUpdate, NicknameAndCityUnderTheCharacterRule)
{
    tvtest::TestRoot root;
    tv::IdentityStore store;
    ASSERT_TRUE(store.write(dan()));
    IdForm form = openIdForm(idFilePath(), dan());
    // The character rule treats the two fields differently. The nickname becomes "Dan-Smith-" in
    // both places, but the city is "Tel-Aviv" only in the identity store and keeps its blank in
    // the card file.
    form[IdField::Nickname] = QStringLiteral("Dan Smith!");
    form[IdField::City] = QStringLiteral("Tel Aviv");
    form[IdField::Email] = QStringLiteral("dan@example.org");
    form.country = 0;

    // The result is either an IdUpdate or the field that is missing. The number is passed
    // separately and comes back unchanged in the store and on the last line of the file.
    const auto result = updateFromForm(form, QStringLiteral("5120"));
    ASSERT_TRUE(std::holds_alternative<IdUpdate>(result));
    ASSERT_TRUE(saveUpdate(std::get<IdUpdate>(result), store, idFilePath()));

    const tv::Identity stored = store.read().value();
    EXPECT_EQ(stored.nickname, u"Dan-Smith-");
    EXPECT_EQ(stored.city, u"Tel-Aviv");
    // The store gets the index as text; the file below gets the name that belongs to index 0.
    EXPECT_EQ(stored.country, u"0");
    EXPECT_EQ(stored.number, u"5120");
    const QByteArray bytes = tv::readFile(idFilePath()).value();
    EXPECT_EQ(bytes, ":Dan-Smith-\r\n:\r\n:\r\n:dan@example.org\r\n:\r\n:\r\n:\r\n:\r\n:\r\n:\r\n"
                     ":Tel Aviv\r\n:\r\n:\r\n:Afghanistan\r\n:5120\r\n<Info>");
}

TEST(MyIdUpdate, EmptyMandatoryFieldOnlyMovesTheFocus)
{
    // No TestRoot is needed, since updateFromForm() only returns a result and saving is a separate
    // call. Each half leaves exactly one mandatory field empty, so the answer names that field.
    IdForm form;
    form[IdField::City] = QStringLiteral("Haifa");
    const auto noNick = updateFromForm(form, QStringLiteral("5120"));
    ASSERT_TRUE(std::holds_alternative<MissingField>(noNick));
    EXPECT_EQ(std::get<MissingField>(noNick), MissingField::Nickname);

    form[IdField::Nickname] = QStringLiteral("Dan");
    form[IdField::City].clear();
    const auto noCity = updateFromForm(form, QStringLiteral("5120"));
    ASSERT_TRUE(std::holds_alternative<MissingField>(noCity));
    EXPECT_EQ(std::get<MissingField>(noCity), MissingField::City);
}

TEST(MyIdTest, HomePagePrefixAndMailto)
{
    EXPECT_EQ(homePageAddress(QStringLiteral("dan.org")), u"http://dan.org");
    EXPECT_EQ(homePageAddress(QStringLiteral("http://dan.org")), u"http://dan.org");
    EXPECT_EQ(homePageAddress(QStringLiteral("HTTP://dan.org")), u"http://HTTP://dan.org");
    EXPECT_FALSE(homePageAddress(QString()));
    EXPECT_EQ(mailtoAddress(QStringLiteral("dan@example.org")), u"mailto:dan@example.org");
    EXPECT_FALSE(mailtoAddress(QString()));
}

} // namespace
