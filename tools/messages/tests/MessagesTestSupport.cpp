/*
 * Runs an FTP server as a child process for the tests and gives them small file helpers. The
 * constructor starts a Python script and waits until it has printed its port and "ready"; if that
 * fails, port_ stays 0, so ok() has to be checked before the host is used. useIt() then stores
 * address, port and password in the service settings, and the destructor kills the process.
 */
#include "MessagesTestSupport.h"

#include "tv/ServiceSettings.h"

#include <QDeadlineTimer>
#include <QFile>

namespace msgtest
{

FtpHost::FtpHost()
{
    process_.setProgram(QStringLiteral("/usr/bin/python3"));
    process_.setArguments({QStringLiteral(TOVERA_SOURCE_DIR "/libs/ftp/tests/ftp_host.py"),
                           QString::fromLatin1(kHostAddress), home_.path(),
                           QString::fromLatin1(kPassword)});
    process_.start();
    if (!process_.waitForStarted(10000))
        return;
    QByteArray out;
    const QDeadlineTimer limit(20000);
    // Output may come in pieces, so it is gathered until "ready" turns up, the script ends or 20
    // seconds are over.
    while (!out.contains("ready") && !limit.hasExpired() && process_.state() == QProcess::Running) {
        process_.waitForReadyRead(200);
        out += process_.readAllStandardOutput();
    }
    // The port is the first line; text that is no number gives 0, which leaves ok() false.
    if (out.contains("ready"))
        port_ = quint16(out.split('\n').value(0).trimmed().toUInt());
}

FtpHost::~FtpHost()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void FtpHost::useIt() const
{
    tv::ServiceSettings s = tv::ServiceSettings::load();
    s.ftpHost = QString::fromLatin1(kHostAddress);
    s.ftpPort = port_;
    s.ftpPassword = QString::fromLatin1(kPassword);
    s.save();
}

tv::messages::FtpAccount FtpHost::account(const char* password) const
{
    return {kHostAddress, "Tovlets", password};
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray voiceBytes(int blocks)
{
    QByteArray b;
    // The bytes start 11, 48, 85. As 37 is odd, 256 bytes in a row all differ, so a shifted or
    // swapped block shows.
    for (int i = 0; i < blocks * 70; ++i)
        b.append(char((i * 37 + 11) % 256));
    return b;
}

} // namespace msgtest
