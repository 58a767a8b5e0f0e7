/*
 * Keeps the received lines in a short list, marks each as own or not on arrival, and reads a
 * fellow's name out of a line's text. The own mark is fixed when a line is added, and highlight
 * relies on it to pass over own lines.
 */
#include "ChatRoomLines.h"

namespace tv::peer
{

bool ChatRoomLines::append(const QString& text, const QString& senderIp)
{
    bool removed = false;
    // At 31 rows the oldest goes before the new one is added, so the list stays at 31.
    if (size() > kMaxRows - 1) {
        lines_.erase(lines_.begin());
        removed = true;
    }
    lines_.push_back({text, senderIp, isOwn(text, senderIp, localIp_), false});
    return removed;
}

bool ChatRoomLines::highlight(int row)
{
    bool changed = false;
    // Walks all rows, so the earlier highlight is cleared in the same pass.
    for (int i = 0; i < size(); ++i) {
        ChatRoomLine& l = lines_[size_t(i)];
        const bool on = i == row && !l.own;
        if (l.highlighted != on) {
            l.highlighted = on;
            changed = true;
        }
    }
    return changed;
}

bool ChatRoomLines::isOwn(const QString& text, const QString& senderIp, const QString& localIp)
{
    // An empty local IP matches no sender.
    return (!localIp.isEmpty() && senderIp == localIp) ||
           text.startsWith(QLatin1String("<Whisper to: "), Qt::CaseInsensitive);
}

QString ChatRoomLines::fellowName(const QString& text)
{
    if (!text.startsWith(u'<')) {
        const qsizetype gt = text.indexOf(u'>');
        return gt < 0 ? text : text.left(gt);
    }
    if (text.size() <= 14)
        return QStringLiteral("Anonymous");
    constexpr int kNameStart = 15; // after "<Whisper from: "
    // In "<Whisper from: Dan> hi" the name starts at 15 and ">" is at 18, which gives "Dan".
    const qsizetype gt = text.indexOf(u'>', kNameStart);
    return gt < 0 ? text.mid(kNameStart) : text.mid(kNameStart, gt - kNameStart);
}

} // namespace tv::peer
