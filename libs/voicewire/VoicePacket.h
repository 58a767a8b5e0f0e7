#pragma once
// What travels on the speech connections: packets of 490 bytes, seven 70-byte codec blocks
// (1.575 s of speech). A packet that is only partly filled is padded with zero bytes; the
// end packet is "end" followed by 487 zero bytes.

#include <QByteArray>
#include <QByteArrayView>

namespace tv::voice
{

inline constexpr int PacketBytes = 490;
inline constexpr int BlocksPerPacket = 7;

// One to seven whole blocks, zero-padded to a packet. Anything longer is cut to a packet.
QByteArray packetOf(QByteArrayView blocks);
QByteArray endPacket();
// "end" followed by nothing but zero bytes, in a whole packet.
bool isEndPacket(QByteArrayView packet);

} // namespace tv::voice
