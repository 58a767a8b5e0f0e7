/*
 * Fits codec blocks to the fixed packet size and builds and recognises the end marker.
 */
#include "VoicePacket.h"

#include <algorithm>

namespace tv::voice
{

QByteArray packetOf(QByteArrayView blocks)
{
    QByteArray packet = blocks.first(std::min<qsizetype>(blocks.size(), PacketBytes)).toByteArray();
    packet.append(PacketBytes - packet.size(), '\0');
    return packet;
}

QByteArray endPacket()
{
    return packetOf("end");
}

bool isEndPacket(QByteArrayView packet)
{
    if (packet.size() != PacketBytes || !packet.startsWith("end"))
        return false;
    // The prefix alone does not decide, since codec data could begin with the same letters.
    for (qsizetype i = 3; i < packet.size(); ++i)
        if (packet[i] != '\0')
            return false;
    return true;
}

} // namespace tv::voice
