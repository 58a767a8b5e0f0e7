// The reply framing, fed bytes directly: pieces, multi-line replies, over-long lines.

#include "FtpReplyReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tv::editor::FtpReplyReader;

namespace
{

struct FramingRow {
    const char* name;
    std::vector<std::string> pieces; // fed one after another
    std::string expected;            // the lines seen, "F220 C230 I D T", blank-separated
};

std::string describe(const QList<FtpReplyReader::Line>& lines)
{
    std::string out;
    for (const auto& l : lines) {
        if (!out.empty())
            out += ' ';
        switch (l.kind) {
        case FtpReplyReader::Kind::Final:
            out += 'F' + std::to_string(l.code);
            break;
        case FtpReplyReader::Kind::Continuation:
            out += 'C' + std::to_string(l.code);
            break;
        case FtpReplyReader::Kind::Inner:
            out += 'I';
            break;
        case FtpReplyReader::Kind::Dash:
            out += 'D';
            break;
        case FtpReplyReader::Kind::Text:
            out += 'T';
            break;
        }
    }
    return out;
}

class FramingTest : public ::testing::TestWithParam<FramingRow>
{
};

TEST_P(FramingTest, SplitsAndClassifiesTheLines)
{
    FtpReplyReader reader;
    QList<FtpReplyReader::Line> lines;
    for (const std::string& piece : GetParam().pieces)
        lines += reader.feed(QByteArrayView(piece.data(), qsizetype(piece.size())));
    EXPECT_EQ(describe(lines), GetParam().expected);
}

const std::string kLong(600, 'x');

INSTANTIATE_TEST_SUITE_P(
    Rows, FramingTest,
    ::testing::Values(
        FramingRow{"OneReply", {"220 Ready.\r\n"}, "F220"},
        FramingRow{"ReplyCutInThePieces", {"2", "20 Rea", "dy.\r", "\n"}, "F220"},
        FramingRow{"TwoRepliesInOnePiece", {"550 Exists.\r\n257 \"/7\"\r\n"}, "F550 F257"},
        FramingRow{"BareLineFeed", {"250 Ok.\n"}, "F250"},
        FramingRow{"CodeAlone", {"226\r\n"}, "F226"}, FramingRow{"NoLineEndYet", {"226 Done."}, ""},
        // Only the last line of a multi-line reply counts, even when inner lines begin with
        // other codes: acting on "230-" would log in twice.
        FramingRow{"MultiLineReply",
                   {"230-Welcome\r\n220 not a reply\r\n 331 indented\r\n230 Logged in.\r\n"},
                   "C230 I I F230"},
        FramingRow{
            "MultiLineAcrossPieces", {"220-Hi\r\n", "more\r\n220", " Ready.\r\n"}, "C220 I F220"},
        FramingRow{
            "InnerLineWithTheSameCodeAndDash", {"211-a\r\n211-b\r\n211 end\r\n"}, "C211 I F211"},
        FramingRow{"DashLine", {"-garbled\r\n"}, "D"},
        FramingRow{"TextWithoutCode", {"hello\r\n"}, "T"},
        FramingRow{"CodeOutOfRange", {"700 odd\r\n099 odd\r\n"}, "T T"},
        FramingRow{"DigitsRunOn", {"2200 odd\r\n"}, "T"},
        // A line beyond the 512-byte buffer is dropped up to its line feed; its tail must not
        // pass for a reply.
        FramingRow{"OverlongLineDroppedWhole", {kLong + "226 tail\r\n250 Next.\r\n"}, "F250"},
        FramingRow{"OverlongLineInPieces",
                   {kLong.substr(0, 300), kLong.substr(0, 300) + "226 x", "\r\n257 ok\r\n"},
                   "F257"},
        FramingRow{"LineOfExactly512Bytes", {"200 " + std::string(508, 'y') + "\n"}, "F200"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FramingResetTest, ForgetsAPartialLineAndAnOpenMultiLineReply)
{
    FtpReplyReader reader;
    reader.feed("230-Welcome\r\npartial 2");
    reader.reset();
    EXPECT_EQ(describe(reader.feed("220 Ready.\r\n")), "F220");
}

} // namespace
