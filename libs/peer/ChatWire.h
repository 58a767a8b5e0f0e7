#pragma once
// The chat stream between Tv_Chat and a main client (TCP 1361): two-byte units, a name pair
// (a character of the caller's nickname and "^") or a character pair (a typed character and
// a zero byte). No other framing; closing the connection ends the chat.

#include <QByteArray>
#include <QString>

namespace tv::chat
{

constexpr quint16 kChatPort = 1361;
constexpr int kUnitSize = 2;
// The caller's name is kept in a nickname-sized field; further name pairs are dropped.
constexpr int kCallerNameMax = 31;

// The nickname as name pairs: c1 "^" c2 "^" ...; empty for an empty nickname.
QByteArray namePairs(const QString& nickname);
// A typed character and a zero byte.
QByteArray characterPair(char c);

struct ChatUnit {
    enum Kind { Name, Character } kind = Character;
    char ch = 0;
    friend bool operator==(const ChatUnit&, const ChatUnit&) = default;
};

// A unit whose second byte is "^" is a name pair; any other is a character pair of which
// only the first byte counts.
inline ChatUnit decodeUnit(char first, char second)
{
    return {second == '^' ? ChatUnit::Name : ChatUnit::Character, first};
}

// Cuts a byte stream into units; an odd last byte waits for its partner.
class UnitReader
{
public:
    void feed(QByteArrayView bytes) { pending_ += bytes; }
    bool next(ChatUnit* unit);
    qsizetype pendingBytes() const { return pending_.size() - pos_; }

private:
    QByteArray pending_;
    qsizetype pos_ = 0;
};

} // namespace tv::chat
