#pragma once
// A fellow Tovlet's ID card as the viewer holds it: the nickname (the title line with its ":"
// turned into a blank), up to 13 values and the Tovlet number.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace tv::id
{

constexpr int kCardValues = 13;

// "First", "Last", "Email", ... "Country" for the values 0-12.
QString idCardLabel(int row);

struct IdCard {
    QString nickname;   // begins with the blank that replaced the ":"
    QStringList values; // the values read, in order (fewer than 13 when the card stopped early)
    QString number;

    QString value(int row) const { return values.value(row); }
    QString email() const { return value(2); }
    QString web() const { return value(3); }
    bool hasAnyValue() const;
};

// Reads an ID file. The card ends at the first line that begins with "<" (the info part that
// follows it), at the first value line without its ":", or after the 15th line. Each line is
// taken whole (CRLF or LF): values keep at most 127 characters, the number 15, so a long line
// never spills into the next field. No card (nullopt) when the first line is missing or does
// not begin with ":".
std::optional<IdCard> parseIdCard(QByteArrayView bytes);

} // namespace tv::id
