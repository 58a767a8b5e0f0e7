#include "tv/NarrowToolTip.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStringList>
#include <QStyle>
#include <QToolTip>

namespace tv
{

namespace
{

// What the tool tip window adds around its text: its margin on each side (one pixel more
// than the style's tool tip frame) and a few pixels for the text layout's own rounding.
int chrome()
{
    const QStyle* style = QApplication::style();
    const int frame = style ? style->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth) : 1;
    return 2 * (1 + frame) + 2 * 2 + 4;
}

// Greedy lines of one paragraph, each at most `budget` pixels wide.
QStringList breakParagraph(const QString& paragraph, const QFontMetrics& fm, int budget)
{
    QStringList lines;
    QString line;
    auto fits = [&](const QString& s) { return fm.horizontalAdvance(s.trimmed()) <= budget; };
    qsizetype i = 0;
    while (i < paragraph.size()) {
        // the next word with the blanks that follow it
        qsizetype end = i;
        while (end < paragraph.size() && paragraph[end] != u' ')
            ++end;
        while (end < paragraph.size() && paragraph[end] == u' ')
            ++end;
        const QString word = paragraph.mid(i, end - i);
        i = end;
        if (fits(line + word)) {
            line += word;
            continue;
        }
        if (!line.isEmpty())
            lines << line;
        line.clear();
        // a word wider than a line is cut where the line is full
        for (QChar c : word) {
            if (!line.isEmpty() && !fits(line + c)) {
                lines << line;
                line.clear();
            }
            line += c;
        }
    }
    if (!line.isEmpty() || lines.isEmpty())
        lines << line;
    return lines;
}

} // namespace

QString narrowToolTip(const QString& text, int maxWidth)
{
    if (text.isEmpty())
        return text; // an empty tip hides the tip
    const QFontMetrics fm(QToolTip::font());
    const int budget = std::max(fm.averageCharWidth(), maxWidth - chrome());
    QString plain = text;
    plain.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    plain.remove(u'\r');
    QStringList lines;
    for (const QString& paragraph : plain.split(u'\n'))
        lines << breakParagraph(paragraph, fm, budget);
    for (QString& line : lines)
        line = line.toHtmlEscaped();
    return QStringLiteral("<p style='white-space:pre'>") + lines.join(QStringLiteral("<br>")) +
           QStringLiteral("</p>");
}

} // namespace tv
