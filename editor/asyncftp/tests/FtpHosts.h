#pragma once
// The hosts the client's tests talk to: the reference service's real FTP host on a loopback
// address of its own, and a scripted host that misbehaves on purpose.

#include "RealFtpHost.h"
#include "ScriptedFtpHost.h"
#include "TestFiles.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace asyncftptest
{

inline const char* const kPassword = "Zu8-host-pw";

// The bytes of a file; "<missing>" when there is none.
inline QByteArray readAll(const QString& path)
{
    return tvtest::readAll(path, "<missing>");
}
using tvtest::writeAll;

// The reference service's FTP host (the shared account "Tovlets" over a temporary home).
class RealFtpHost : public tvtest::RealFtpHost
{
public:
    RealFtpHost();

    bool ok() const { return ready(); }
    QString address() const { return address_; }
    quint16 port() const { return port_; }
    QString errorText() const
    {
        return error_.isEmpty() ? tvtest::RealFtpHost::errorText() : error_;
    }

private:
    QString address_;
    quint16 port_ = 2121;
    QString error_;
};

// The scripted host of these tests: answers a member's folder with files by itself.
using ScriptSession = tvtest::ScriptedFtpSession;
class ScriptedHost : public tvtest::ScriptedFtpHost
{
public:
    explicit ScriptedHost(Handler handler = {}, QByteArray greeting = "220 Ready.\r\n")
        : ScriptedFtpHost(QHostAddress(address()), Answers::Files, std::move(handler),
                          std::move(greeting))
    {
    }
    static QString address() { return QStringLiteral("127.153.0.2"); }
};

} // namespace asyncftptest
