#pragma once
// What the messages center's tests share: a real FTP host (pyftpdlib) on a loopback address
// of these tests, and waiting for a signal with a time limit.

#include "MessageCenter.h"

#include <QProcess>
#include <QSignalSpy>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace msgtest
{

inline const char* const kHostAddress = "127.131.0.1";
inline const char* const kPassword = "Mc4-test-pw";
inline constexpr int kWait = 30000;

class FtpHost
{
public:
    FtpHost();
    ~FtpHost();
    FtpHost(const FtpHost&) = delete;
    FtpHost& operator=(const FtpHost&) = delete;

    bool ok() const { return port_ != 0; }
    quint16 port() const { return port_; }
    QString path(const QString& relative) const { return home_.path() + u'/' + relative; }
    // Points the current install root's Service.ini at this host.
    void useIt() const;
    tv::messages::FtpAccount account(const char* password = kPassword) const;

private:
    QTemporaryDir home_;
    QProcess process_;
    quint16 port_ = 0;
};

QByteArray readAll(const QString& path);
bool writeAll(const QString& path, const QByteArray& bytes);
// A voice file of `blocks` codec blocks with recognisable bytes.
QByteArray voiceBytes(int blocks);

} // namespace msgtest
