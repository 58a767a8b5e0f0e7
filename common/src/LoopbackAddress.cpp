/*
 * Looks for a 127.x.y.z address where a given set of TCP and UDP ports can all be bound, by trying
 * random ones. The answer holds for the moment of the check, since the probes let go of the ports
 * again.
 */
#include "tv/LoopbackAddress.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QUdpSocket>

namespace tv
{

bool loopbackPortsFree(const QHostAddress& address, const QList<quint16>& tcpPorts,
                       const QList<quint16>& udpPorts)
{
    for (quint16 p : tcpPorts) {
        // Lives for one pass, so its destructor frees the port before the next is tried.
        QTcpServer probe;
        if (!probe.listen(address, p))
            return false;
    }
    for (quint16 p : udpPorts) {
        QUdpSocket probe;
        if (!probe.bind(address, p))
            return false;
    }
    return true;
}

QString pickLoopbackAddress(int secondLo, int secondHi, const QList<quint16>& tcpPorts,
                            const QList<quint16>& udpPorts)
{
    auto* rng = QRandomGenerator::global();
    for (int attempt = 0; attempt < 200; ++attempt) {
        const QString a = QStringLiteral("127.%1.%2.%3")
                              .arg(secondLo + int(rng->bounded(secondHi - secondLo + 1)))
                              .arg(1 + rng->bounded(254))
                              .arg(1 + rng->bounded(254));
        if (loopbackPortsFree(QHostAddress(a), tcpPorts, udpPorts))
            return a;
    }
    return {};
}

} // namespace tv
