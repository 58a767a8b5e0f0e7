#pragma once
// Small socket helpers shared by the main client's exchanges with the service.

#include <QAbstractSocket>
#include <QHostAddress>
#include <QList>

namespace tv::client
{

// The first IPv4 address of a host lookup; a null address when there is none.
inline QHostAddress firstIpv4(const QList<QHostAddress>& addresses)
{
    for (const QHostAddress& a : addresses) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a;
    }
    return {};
}

// Binds an outgoing socket to the settings' bind address; every local address (nothing to
// bind) counts as success.
inline bool bindOutgoing(QAbstractSocket& socket, const QHostAddress& address)
{
    if (address.isNull() || address == QHostAddress(QHostAddress::AnyIPv4))
        return true;
    return socket.bind(address);
}

} // namespace tv::client
