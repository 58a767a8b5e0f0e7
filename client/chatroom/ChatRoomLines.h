#pragma once
// The lines of the category's public chat room, in order of arrival, at most 31.

#include <QString>

#include <vector>

namespace tv::peer
{

struct ChatRoomLine {
    QString text;     // at most 254 characters
    QString senderIp; // dotted source address of the datagram
    bool own = false;
    bool highlighted = false;
};

class ChatRoomLines
{
public:
    static constexpr int kMaxRows = 31;

    explicit ChatRoomLines(QString localIp = {}) : localIp_(std::move(localIp)) {}

    void setLocalIp(const QString& ip) { localIp_ = ip; }
    const QString& localIp() const { return localIp_; }

    // Appends a line; when more than 30 rows were held the oldest goes first. Returns
    // whether the oldest line was removed.
    bool append(const QString& text, const QString& senderIp);
    void clear() { lines_.clear(); }

    int size() const { return int(lines_.size()); }
    const ChatRoomLine& at(int row) const { return lines_.at(size_t(row)); }
    // Highlights `row` (-1: none) unless it is an own line. Returns whether anything changed.
    bool highlight(int row);

    // Own: sent from the local IP, or the sender's copy of a whisper.
    static bool isOwn(const QString& text, const QString& senderIp, const QString& localIp);
    // The fellow's name in a line that is not own: the text before the first ">", or for a
    // line beginning with "<" (a whisper received) the text from the 16th character to the
    // next ">", "Anonymous" when the line has 14 characters or fewer.
    static QString fellowName(const QString& text);

private:
    QString localIp_;
    std::vector<ChatRoomLine> lines_;
};

} // namespace tv::peer
