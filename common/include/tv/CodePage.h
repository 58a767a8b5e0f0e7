#pragma once
// The system code page of the suite's single-byte texts (records, files, wire texts):
// Windows-1252. Every program converts through these functions, in and out, so a text
// typed here reaches a peer (and a peer's text reaches the screen) with the same table.
// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which the code page leaves unassigned, stand for
// the control characters of the same number, so every one of the 256 bytes round-trips.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tv
{

// The character a byte stands for.
char16_t codePageChar(unsigned char byte);
// The byte that holds a character, or nullopt when the code page cannot hold it.
std::optional<unsigned char> codePageByte(char32_t c);
inline bool inCodePage(char32_t c)
{
    return codePageByte(c).has_value();
}

// Each character the code page cannot hold, once, in the order of its first appearance
// (a character beyond the basic plane stays whole). Empty when the text fits.
QString outsideCodePage(QStringView text);

// Text to single-byte text; a character the code page cannot hold becomes "?" (fields
// refuse such characters as they arrive, so only texts from elsewhere can carry one).
QByteArray toWire(QStringView text);
// Single-byte text to text.
QString fromWire(QByteArrayView bytes);

} // namespace tv
