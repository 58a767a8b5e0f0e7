/*
 * Holds the Windows-1252 conversions against the iconv table of the system, byte by byte, and then
 * against chosen characters. Bytes must survive the trip to text and back, even those without an
 * assigned character. In the other direction, a character the code page cannot hold becomes '?' on
 * the wire and is listed by outsideCodePage.
 */
#include "tv/CodePage.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <array>
#include <optional>

namespace
{

// The system's own table of the code page, asked one byte at a time: an independent
// reading to hold ours against. nullopt for the five bytes it leaves unassigned.
std::optional<char32_t> systemTableChar(unsigned char byte)
{
    iconv_t cd = iconv_open("UTF-32LE", "WINDOWS-1252");
    // The same nullopt as for an unassigned byte, so a caller has to make sure beforehand that the
    // converter opens at all.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    char in[1] = {static_cast<char>(byte)};
    std::array<unsigned char, 8> out{};
    char* inp = in;
    char* outp = reinterpret_cast<char*>(out.data());
    size_t inLeft = 1;
    size_t outLeft = out.size();
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // UTF-32LE writes no byte order mark, so one converted character is exactly four bytes.
    if (r == static_cast<size_t>(-1) || out.size() - outLeft != 4)
        return std::nullopt;
    // Lowest byte first: 0x80 comes out as AC 20 00 00, which makes U+20AC.
    return char32_t(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

TEST(CodePage, EveryByteRoundTripsAndMatchesTheSystemTable)
{
    ASSERT_NE(iconv_open("UTF-32LE", "WINDOWS-1252"), reinterpret_cast<iconv_t>(-1));
    int unassigned = 0;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const char16_t c = tv::codePageChar(byte);
        EXPECT_EQ(tv::codePageByte(c), std::optional<unsigned char>(byte)) << "byte " << b;
        const QByteArray one(1, static_cast<char>(byte));
        EXPECT_EQ(tv::toWire(tv::fromWire(one)), one) << "byte " << b;
        if (const auto sys = systemTableChar(byte)) {
            EXPECT_EQ(char32_t(c), *sys) << "byte " << b;
        } else {
            ++unassigned;
            // A byte without a character stands for the control code of the same number, 0x81 for
            // U+0081, which lets it round-trip.
            EXPECT_EQ(char32_t(c), char32_t(b)) << "unassigned byte " << b;
        }
    }
    EXPECT_EQ(unassigned, 5);
}

TEST(CodePage, AllBytesAtOnce)
{
    // Byte 0 is among them, so neither conversion may stop at a NUL.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const QString text = tv::fromWire(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_TRUE(tv::outsideCodePage(text).isEmpty());
    EXPECT_EQ(tv::toWire(text), all);
}

struct CharRow {
    const char* name;
    char32_t c;
    int byte; // -1: the code page cannot hold it
};

void PrintTo(const CharRow& r, std::ostream* os)
{
    *os << r.name;
}

class CodePageCharTest : public ::testing::TestWithParam<CharRow>
{
};

TEST_P(CodePageCharTest, ByteOrRefused)
{
    const CharRow& r = GetParam();
    // The emoji becomes two UTF-16 units here, yet must give a single '?' and be reported whole.
    const QString text = QString::fromUcs4(&r.c, 1);
    if (r.byte < 0) {
        EXPECT_FALSE(tv::inCodePage(r.c));
        EXPECT_EQ(tv::outsideCodePage(text), text);
        EXPECT_EQ(tv::toWire(text), QByteArray("?"));
    } else {
        EXPECT_EQ(tv::codePageByte(r.c), std::optional<unsigned char>(r.byte));
        EXPECT_TRUE(tv::outsideCodePage(text).isEmpty());
        EXPECT_EQ(tv::toWire(text), QByteArray(1, static_cast<char>(r.byte)));
    }
}

// U+0080 is refused although byte 0x80 exists, because that byte belongs to the euro sign.
INSTANTIATE_TEST_SUITE_P(
    Rows, CodePageCharTest,
    ::testing::Values(CharRow{"euro_is_0x80", U'\u20AC', 0x80}, // what Latin-1 lacks
                      CharRow{"ellipsis", U'\u2026', 0x85},
                      CharRow{"left_double_quote", U'\u201C', 0x93},
                      CharRow{"capital_y_diaeresis", U'\u0178', 0x9F},
                      CharRow{"e_acute_as_latin1", U'\u00E9', 0xE9},
                      CharRow{"u_diaeresis", U'\u00FC', 0xFC}, CharRow{"nbsp", U'\u00A0', 0xA0},
                      CharRow{"caret", U'^', '^'},
                      CharRow{"l_stroke_refused", U'\u0141', -1}, // "Łódź"
                      CharRow{"z_acute_refused", U'\u017A', -1},
                      CharRow{"latin1_control_0x80_refused", U'\u0080', -1},
                      CharRow{"cyrillic_refused", U'\u0416', -1},
                      CharRow{"emoji_beyond_plane_refused", U'\U0001F600', -1}));

TEST(CodePage, OutsideCharactersOnceInOrder)
{
    // Ł occurs twice and is listed once; ó and € fit and are left out.
    EXPECT_EQ(tv::outsideCodePage(QStringLiteral("Łódź, Łask €5")), QStringLiteral("Łź"));
    EXPECT_EQ(tv::toWire(QStringLiteral("é€ü")), QByteArray("\xE9\x80\xFC"));
    // The literal is split because the hex escape would otherwise take in the 5 as well.
    EXPECT_EQ(tv::fromWire("Tea set \x80"
                           "5"),
              QStringLiteral("Tea set €5"));
    EXPECT_EQ(tv::toWire(QStringLiteral("a\U0001F600b")), QByteArray("a?b"));
}

} // namespace
