/*
 * Converts between Unicode text and the suite's single-byte code page. Bytes outside 0x80-0x9F
 * have the number of their character; that range goes through kHigh, whose unassigned places map
 * to themselves, so a byte read by fromWire comes back unchanged from toWire.
 */
#include "tv/CodePage.h"

#include <QList>

#include <array>

namespace tv
{
namespace
{

// 0x80-0x9F, the part where the code page differs from ISO 8859-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

} // namespace

char16_t codePageChar(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return kHigh[byte - 0x80];
    return byte;
}

std::optional<unsigned char> codePageByte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    // The index gives the byte: U+20AC stands at 0 and becomes 0x80. U+0081 is in the table and
    // passes, U+0085 is not and yields nullopt.
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

QString outsideCodePage(QStringView text)
{
    QString out;
    // Goes by whole code points, so a surrogate pair is reported as one character, and each
    // character once, in order of first appearance.
    for (char32_t c : text.toUcs4()) {
        if (inCodePage(c))
            continue;
        const QString one = QString::fromUcs4(&c, 1);
        if (!out.contains(one))
            out += one;
    }
    return out;
}

QByteArray toWire(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        // A pair is joined so that it becomes one '?' and not two; a lone surrogate also ends as
        // '?'.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        const auto b = codePageByte(c);
        out += b ? static_cast<char>(*b) : '?';
    }
    return out;
}

QString fromWire(QByteArrayView bytes)
{
    // One byte gives one QChar, so the loop fills the whole uninitialized buffer.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = QChar(codePageChar(static_cast<unsigned char>(bytes[i])));
    return out;
}

} // namespace tv
