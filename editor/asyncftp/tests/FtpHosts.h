#pragma once
// The hosts the client's tests talk to: the reference service's real FTP host on a loopback
// address of its own, and a scripted host that misbehaves on purpose.

#include "ScriptedFtpHost.h"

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

// The reference service's FTP host (the shared account "Tovlets" over a temporary home).
class RealFtpHost
{
public:
    RealFtpHost();
    ~RealFtpHost();
    RealFtpHost(const RealFtpHost&) = delete;
    RealFtpHost& operator=(const RealFtpHost&) = delete;

    bool ok() const { return ready_; }
    QString address() const { return address_; }
    quint16 port() const { return port_; }
    QString home() const { return home_.path(); }
    QString path(const QString& relative) const { return home() + u'/' + relative; }
    QString errorText() const { return error_; }

private:
    QTemporaryDir home_;
    QProcess process_;
    QString address_;
    quint16 port_ = 2121;
    bool ready_ = false;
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
