#include "IdCard.h"

#include "tv/Caret.h"

namespace tv::id
{

namespace
{

constexpr const char* kLabels[kCardValues] = {
    "First",      "Last",    "Email", "Web Site", "Home Phone", "Cellular Phone", "Fax",
    "Work Phone", "Address", "City",  "State",    "Zip",        "Country"};
constexpr int kValueMax = 127;
constexpr int kNumberMax = 15;

} // namespace

QString idCardLabel(int row)
{
    return row >= 0 && row < kCardValues ? QString::fromLatin1(kLabels[row]) : QString();
}

bool IdCard::hasAnyValue() const
{
    for (const QString& v : values)
        if (!v.isEmpty())
            return true;
    return false;
}

std::optional<IdCard> parseIdCard(QByteArrayView bytes)
{
    IdCard card;
    int lineNumber = 0;
    qsizetype start = 0;
    while (start < bytes.size() && lineNumber < 15) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArrayView line = bytes.sliced(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith('<') || !line.startsWith(':'))
            break;
        ++lineNumber;
        // A line of just ":" gives an empty text that is still stored, so later values keep their
        // rows.
        const QString text = fromWire(line.sliced(1));
        // The added blank counts towards the 127, which leaves 126 characters of the line.
        if (lineNumber == 1)
            card.nickname = (u' ' + text).left(kValueMax);
        else if (lineNumber <= 14)
            card.values.append(text.left(kValueMax));
        else
            card.number = text.left(kNumberMax);
    }
    if (lineNumber == 0)
        return std::nullopt;
    return card;
}

} // namespace tv::id
