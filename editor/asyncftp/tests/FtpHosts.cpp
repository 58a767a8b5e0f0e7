#include "FtpHosts.h"

#include "ServiceHarness.h"

#include <QDeadlineTimer>

namespace asyncftptest
{

RealFtpHost::RealFtpHost()
{
    address_ = tvtest::pickLoopbackAddress(150, 159, {port_});
    if (address_.isEmpty()) {
        error_ = QStringLiteral("no free loopback address");
        return;
    }
    process_.setProgram(QStringLiteral("/usr/bin/python3"));
    process_.setArguments({QStringLiteral(TV_FTP_HOST_SCRIPT), QStringLiteral("--address"),
                           address_, QStringLiteral("--port"), QString::number(port_),
                           QStringLiteral("--home"), home_.path()});
    process_.start();
    if (!process_.waitForStarted(10000)) {
        error_ = QStringLiteral("cannot start the FTP host");
        return;
    }
    process_.write(QByteArray(kPassword) + '\n');
    QByteArray out;
    const QDeadlineTimer limit(20000);
    while (!out.contains("ready") && !limit.hasExpired() && process_.state() == QProcess::Running) {
        process_.waitForReadyRead(100);
        out += process_.readAllStandardOutput();
    }
    ready_ = out.contains("ready");
    if (!ready_)
        error_ = QString::fromLocal8Bit(process_.readAllStandardError());
}

RealFtpHost::~RealFtpHost()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.closeWriteChannel(); // the host ends when its input closes
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

} // namespace asyncftptest
