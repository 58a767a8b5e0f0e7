/*
 * Checks the text formats that peers exchange, mostly as tables of rows run through one
 * parameterised test per function. Chat lines and site announcements share the shape of a colon, a
 * kind letter, the value and a closing caret, and are tested in both directions: parsing what
 * arrives and building what is sent. Parsers answer with an empty optional when a datagram is to
 * be dropped. Many rows sit on either side of a read limit or a fixed datagram size. Address
 * display and the splitting of caret-separated command lines are covered as well.
 */
#include "PeerDatagrams.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

using namespace tv::peer;

struct LineRow {
    const char* note;
    QByteArray datagram;
    // No value means the datagram is dropped. That differs from an empty string, which is an
    // accepted line without text, as in ":M^".
    std::optional<QString> text;
};
// GoogleTest finds this by argument-dependent lookup and prints the note for a failing row instead
// of its raw bytes, so it has to stay in the namespace of the row type.
void PrintTo(const LineRow& r, std::ostream* os)
{
    *os << r.note;
}

class ChatRoomDatagram : public ::testing::TestWithParam<LineRow>
{
};

TEST_P(ChatRoomDatagram, LineTextOrDropped)
{
    EXPECT_EQ(parseChatRoomDatagram(GetParam().datagram), GetParam().text);
}

// Two marker bytes and 252 letters fill the 254 bytes, which makes the caret byte 255.
QByteArray overLong()
{
    // The "^" lies beyond the 254 bytes that are read: the line is dropped.
    return ":M" + QByteArray(252, 'x') + "^ \r\n";
}
QByteArray justFits()
{
    // One letter fewer than overLong(): 2 + 251 puts the caret at byte 254, the last one read, so
    // all 251 letters come through.
    return ":M" + QByteArray(251, 'x') + "^ \r\n";
}

// A line is accepted when it starts with ":M" and has exactly one caret before the first zero byte
// and within the read limit; what follows the caret does not matter. A zero ahead of the caret
// hides it, while zeros after it are harmless. Those two rows give their length explicitly,
// because a QByteArray made from a plain literal would stop at the first zero.
INSTANTIATE_TEST_SUITE_P(
    Rows, ChatRoomDatagram,
    ::testing::Values(
        LineRow{"a public line", ":MDan> hi^ \r\n", QStringLiteral("Dan> hi")},
        LineRow{"a whisper received", ":M<Whisper from: Dan> psst^ \r\n",
                QStringLiteral("<Whisper from: Dan> psst")},
        LineRow{"no line end after the caret", ":MDan> hi^", QStringLiteral("Dan> hi")},
        LineRow{"two carets: a text that holds one", ":MDan> a^b^ \r\n", std::nullopt},
        LineRow{"no caret", ":MDan> hi \r\n", std::nullopt},
        LineRow{"no :M", "Dan> hi^ \r\n", std::nullopt},
        LineRow{":W is a site, not a line", ":WDan> hi^ \r\n", std::nullopt},
        LineRow{"lower-case m", ":mDan> hi^ \r\n", std::nullopt},
        LineRow{"empty", "", std::nullopt}, LineRow{"only the marker", ":M", std::nullopt},
        LineRow{"empty line text", ":M^ \r\n", QString()},
        LineRow{"caret beyond the read buffer", overLong(), std::nullopt},
        LineRow{"caret at the last byte read", justFits(), QString(251, u'x')},
        LineRow{"zero byte ends the text before the caret", QByteArray(":MDan\0> hi^", 11),
                std::nullopt},
        LineRow{"zero padding after the line", QByteArray(":MDan> hi^ \r\n\0\0\0", 16),
                QStringLiteral("Dan> hi")},
        LineRow{"markup stays text", ":M<b>Eve</b>> <img src=x>^ \r\n",
                QStringLiteral("<b>Eve</b>> <img src=x>")},
        LineRow{"high bytes are Latin-1", ":MJos\xe9> ol\xe1^ \r\n",
                QStringLiteral(u"Jos\u00e9> ol\u00e1")}));

struct SiteRow {
    const char* note;
    QByteArray datagram;
    // No value means dropped. Unlike a chat line, a site with an empty value is dropped too.
    std::optional<SiteDatagram> site;
};
void PrintTo(const SiteRow& r, std::ostream* os)
{
    *os << r.note;
}

class SiteDatagramParse : public ::testing::TestWithParam<SiteRow>
{
};

TEST_P(SiteDatagramParse, SiteOrDropped)
{
    EXPECT_EQ(parseSiteDatagram(GetParam().datagram), GetParam().site);
}

// Fills up to 255 bytes with zeros, the size siteDatagram() produces. resize() would also cut a
// longer line, so callers must stay within 255.
QByteArray padded(const QByteArray& line)
{
    QByteArray d = line;
    d.resize(255, '\0');
    return d;
}

// Only 64 bytes are read here, against 254 for chat lines. ":W" plus 61 letters puts the caret at
// byte 64 and is accepted; with 62 letters it is byte 65 and the datagram is dropped. Blanks and
// line breaks inside the value are refused, since the value becomes part of an address.
INSTANTIATE_TEST_SUITE_P(
    Rows, SiteDatagramParse,
    ::testing::Values(
        SiteRow{"a page", ":Ilamp.htm^ \r\n", SiteDatagram{SiteKind::Page, "lamp.htm"}},
        SiteRow{"a web site, zero padded to 255", padded(":Wwww.example.org/a?b=1^ \r\n"),
                SiteDatagram{SiteKind::Web, "www.example.org/a?b=1"}},
        SiteRow{"another kind", ":Xlamp.htm^ \r\n", std::nullopt},
        SiteRow{"no colon", "Ilamp.htm^ \r\n", std::nullopt},
        SiteRow{"two carets", ":Ilamp^htm^ \r\n", std::nullopt},
        SiteRow{"no caret", ":Ilamp.htm \r\n", std::nullopt}, SiteRow{"empty", "", std::nullopt},
        SiteRow{"empty value", ":W^ \r\n", std::nullopt},
        SiteRow{"a blank in the value", ":Wexample.org evil^ \r\n", std::nullopt},
        SiteRow{"a line break in the value", ":Wexample.org\r\nX^ \r\n", std::nullopt},
        SiteRow{"caret beyond the 64 bytes read", padded(":W" + QByteArray(62, 'a') + "^ \r\n"),
                std::nullopt},
        SiteRow{"caret at the last byte read", padded(":W" + QByteArray(61, 'a') + "^ \r\n"),
                SiteDatagram{SiteKind::Web, QString(61, u'a')}}));

TEST(SiteAddress, PageOfTheSendersWebServerOrWebSite)
{
    // A page is looked up on the sender's own machine at port 1360. A web site carries its host in
    // the value, so the sender's address goes unused in the second case.
    EXPECT_EQ(siteAddress({SiteKind::Page, "lamp.htm"}, "10.0.0.5"),
              "http://10.0.0.5:1360/lamp.htm");
    EXPECT_EQ(siteAddress({SiteKind::Web, "www.example.org"}, "10.0.0.5"),
              "http://www.example.org");
}

struct SendRow {
    const char* note;
    SiteKind kind;
    QString site;
    // The expected line without its zero padding; the test works out the padding from its length.
    QByteArray line;
};
void PrintTo(const SendRow& r, std::ostream* os)
{
    *os << r.note;
}

class SiteDatagramBuild : public ::testing::TestWithParam<SendRow>
{
};

TEST_P(SiteDatagramBuild, LineThenZerosTo255Bytes)
{
    const QByteArray d = siteDatagram(GetParam().kind, GetParam().site);
    // The size is fixed whatever the site's length. For the 249-character row the line is 2 + 249
    // + 4 = 255 bytes, so the comparison of the remaining zeros is between two empty arrays.
    ASSERT_EQ(d.size(), 255);
    EXPECT_EQ(d.left(GetParam().line.size()), GetParam().line);
    EXPECT_EQ(d.mid(GetParam().line.size()), QByteArray(255 - GetParam().line.size(), '\0'));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SiteDatagramBuild,
    ::testing::Values(
        SendRow{"web site with http:// loses it", SiteKind::Web, "http://www.a.org",
                ":Wwww.a.org^ \r\n"},
        SendRow{"upper-case HTTP:// too", SiteKind::Web, "HTTP://www.a.org", ":Wwww.a.org^ \r\n"},
        SendRow{"http:// alone is sent unchanged", SiteKind::Web, "http://", ":Whttp://^ \r\n"},
        SendRow{"a local page", SiteKind::Page, "lamp.htm", ":Ilamp.htm^ \r\n"},
        SendRow{"249 characters still fit", SiteKind::Web, QString(249, u'z'),
                ":W" + QByteArray(249, 'z') + "^ \r\n"},
        SendRow{"a longer site is cut to fit", SiteKind::Web, QString(300, u'z'),
                ":W" + QByteArray(249, 'z') + "^ \r\n"}));

TEST(ChatRoomLineFormats, PublicLineAndBothWhisperCopies)
{
    // The speaker's name is part of the text, joined by "> ", and not a field of its own. A
    // receiver can tell a whisper from a public line only by its wording.
    EXPECT_EQ(publicLineDatagram("Dan", "hi there"), ":MDan> hi there^ \r\n");
    EXPECT_EQ(whisperFromDatagram("Ann", "psst"), ":M<Whisper from: Ann> psst^ \r\n");
    EXPECT_EQ(whisperToDatagram("Dan", "psst"), ":M<Whisper to: Dan> psst^ \r\n");
    // What is built is what the listener takes back.
    EXPECT_EQ(parseChatRoomDatagram(whisperToDatagram("Dan", "psst")),
              QStringLiteral("<Whisper to: Dan> psst"));
}

TEST(Ipv4Text, DualStackAddressesShowDotted)
{
    // An IPv4 peer seen through a dual-stack socket has an IPv6-mapped address; the "::ffff:" part
    // must go. A plain IPv4 address passes unchanged.
    EXPECT_EQ(ipv4Text(QHostAddress("::ffff:10.0.0.5")), "10.0.0.5");
    EXPECT_EQ(ipv4Text(QHostAddress("127.160.0.1")), "127.160.0.1");
}

} // namespace

#include "PeerCommandLine.h"

namespace
{

struct FieldsRow {
    const char* note;
    const char* line;
    // Holds four entries in each row, because commandFields() is asked for four and fills up
    // missing ones with empty strings. Callers can therefore index the result without checking its
    // size.
    QStringList fields;
};
void PrintTo(const FieldsRow& r, std::ostream* os)
{
    *os << r.note;
}

class CommandFields : public ::testing::TestWithParam<FieldsRow>
{
};

TEST_P(CommandFields, FourFieldsEachEndedByACaret)
{
    EXPECT_EQ(tv::peer::commandFields(QString::fromLatin1(GetParam().line), 4), GetParam().fields);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommandFields,
    ::testing::Values(
        FieldsRow{"all four", "10.0.0.2^Ann^11^Dan^", {"10.0.0.2", "Ann", "11", "Dan"}},
        FieldsRow{
            "the last caret missing", "10.0.0.2^Ann^11^Dan", {"10.0.0.2", "Ann", "11", "Dan"}},
        FieldsRow{"an empty fourth field", "10.0.0.2^Dan^Ann^^", {"10.0.0.2", "Dan", "Ann", ""}},
        FieldsRow{"only the address", "10.0.0.2", {"10.0.0.2", "", "", ""}},
        FieldsRow{"empty", "", {"", "", "", ""}},
        FieldsRow{"a fifth field is ignored", "a^b^c^d^e^", {"a", "b", "c", "d"}}));

} // namespace
