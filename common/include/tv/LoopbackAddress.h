#pragma once
// Loopback addresses of their own (127.x.y.z) for servers that listen on fixed ports: the
// reference service's demo members and the simulated users of the tests each take one, so
// several of them coexist on one machine.

#include <QHostAddress>
#include <QList>
#include <QString>

namespace tv
{

// Whether every given TCP port can be listened on and every UDP port bound at `address`
// right now.
bool loopbackPortsFree(const QHostAddress& address, const QList<quint16>& tcpPorts,
                       const QList<quint16>& udpPorts);

// A random 127.S.x.y (S from secondLo to secondHi, x and y from 1 to 254) where the ports
// are free; empty when 200 tries find none.
QString pickLoopbackAddress(int secondLo, int secondHi, const QList<quint16>& tcpPorts,
                            const QList<quint16>& udpPorts);

} // namespace tv
