#pragma once
// What the messages center's tests share: a real FTP host (pyftpdlib) on a loopback address
// of these tests, and waiting for a signal with a time limit.

#include "MessageCenter.h"
#include "RealFtpHost.h"
#include "TestFiles.h"

#include <QSignalSpy>
#include <QString>
#include <QTest>

namespace msgtest
{

inline const char* const kHostAddress = "127.131.0.1";
inline const char* const kPassword = "Mc4-test-pw";
inline constexpr int kWait = 30000;

class FtpHost : public tvtest::RealFtpHost
{
public:
    FtpHost() { startTestHost(QString::fromLatin1(kHostAddress), QString::fromLatin1(kPassword)); }

    bool ok() const { return port() != 0; }
    quint16 port() const { return printedPort(); }
    // Points the current install root's Service.ini at this host.
    void useIt() const;
    tv::messages::FtpAccount account(const char* password = kPassword) const;
};

using tvtest::readAll;
using tvtest::writeAll;
// A voice file of `blocks` codec blocks with recognisable bytes.
QByteArray voiceBytes(int blocks);

} // namespace msgtest
