/*
 * Keeps the received text with two-character line breaks and reports each change in display
 * characters, where a break counts as one. A typed byte is either handled on the spot or passed to
 * the append step, which makes room before adding. A widget that applies the reported steps in
 * order stays equal to the display text.
 */
#include "ReceivedPane.h"
#include "tv/CodePage.h"

namespace tv::chat
{

namespace
{

int displayLength(QStringView s)
{
    return int(s.size() - s.count(u'\r'));
}

} // namespace

QString ReceivedPane::displayText() const
{
    QString d = text_;
    d.remove(u'\r');
    return d;
}

int ReceivedPane::makeRoom(int n)
{
    if (length() + n <= kPaneLimit)
        return 0;
    // Cut at the start of the line that holds the middle character; a line too long for
    // that to make room is cut at the middle itself.
    const int half = length() / 2;
    // With 25500 characters and the only line feed at index 100, this gives 101. One new character
    // then fits, but 200 would not (25399 + 200), so the cut moves to 12750.
    qsizetype start = text_.lastIndexOf(u'\n', half - 1) + 1;
    if (start <= 0 || length() - start + n > kPaneLimit)
        start = half;
    const int removed = displayLength(QStringView(text_).first(start));
    text_.remove(0, start);
    return removed;
}

PaneChange ReceivedPane::append(const QString& text)
{
    QString wire = text;
    wire.replace(u'\n', QStringLiteral("\r\n"));
    // Counted after the breaks are widened: "a\nb" takes 4.
    const int n = int(wire.size());
    if (n > kPaneLimit)
        return {PaneChange::TooLong, 0, 0, {}};
    if (n == 0)
        return {};
    PaneChange c{PaneChange::Changed, makeRoom(n), 0, text};
    text_ += wire;
    return c;
}

PaneChange ReceivedPane::receive(char byte)
{
    const auto b = static_cast<unsigned char>(byte);
    switch (b) {
    case 18:
        return {PaneChange::Beep, 0, 0, {}};
    case 8:
        if (text_.isEmpty())
            return {};
        // Both stored characters go, yet the change reports one deletion.
        if (text_.endsWith(QLatin1String("\r\n"))) {
            text_.chop(2);
        } else {
            text_.chop(1);
        }
        return {PaneChange::Changed, 0, 1, {}};
    case 13:
        return append(QStringLiteral("\n"));
    default:
        // Byte 10 ends here too, so only 13 breaks a line.
        if (b < 0x20 && b != '\t')
            return {};
        if (b == 0x7f)
            return {};
        return append(QString(QChar(tv::codePageChar(b))));
    }
}

} // namespace tv::chat
