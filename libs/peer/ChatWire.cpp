/*
 * Builds the pairs to send and cuts received bytes back into units.
 */
#include "ChatWire.h"

#include "tv/Caret.h"

namespace tv::chat
{

QByteArray namePairs(const QString& nickname)
{
    QByteArray out;
    for (char c : toWire(nickname)) {
        out += c;
        out += '^';
    }
    return out;
}

QByteArray characterPair(char c)
{
    return QByteArray(1, c) + QByteArray(1, '\0');
}

bool UnitReader::next(ChatUnit* unit)
{
    // A lone byte is kept: after three bytes and one unit, the third moves to the front.
    if (pending_.size() - pos_ < kUnitSize) {
        pending_.remove(0, pos_);
        pos_ = 0;
        return false;
    }
    *unit = decodeUnit(pending_[pos_], pending_[pos_ + 1]);
    pos_ += kUnitSize;
    return true;
}

} // namespace tv::chat
