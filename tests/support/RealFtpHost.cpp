/*
 * Runs a python3 script as a child process and judges from its standard output whether it is up.
 * start() launches it, hands over the input and gathers output until "ready" appears. The
 * destructor ends the process in the way start() was told to.
 */
#include "RealFtpHost.h"

#include <QDeadlineTimer>

namespace tvtest
{

RealFtpHost::~RealFtpHost()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    if (end_ == End::CloseInput) {
        process_.closeWriteChannel();
        if (process_.waitForFinished(5000))
            return;
    }
    process_.kill();
    process_.waitForFinished(5000);
}

bool RealFtpHost::startTestHost(const QString& address, const QString& password)
{
    return start(QStringLiteral(TVTEST_FTP_HOST_SCRIPT), {address, home(), password});
}

bool RealFtpHost::start(const QString& script, const QStringList& arguments,
                        const QByteArray& input, End end)
{
    end_ = end;
    process_.setProgram(QStringLiteral("/usr/bin/python3"));
    process_.setArguments(QStringList{script} + arguments);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    if (!process_.waitForStarted(10000)) {
        error_ = QStringLiteral("cannot start the FTP host");
        return false;
    }
    if (!input.isEmpty())
        process_.write(input);
    const QDeadlineTimer limit(20000);
    // The search covers all output so far, so a "ready" split over two reads is still found. A
    // script that ends early stops the wait before the 20 seconds are up.
    while (!output_.contains("ready") && !limit.hasExpired() &&
           process_.state() == QProcess::Running) {
        process_.waitForReadyRead(100);
        output_ += process_.readAllStandardOutput();
    }
    ready_ = output_.contains("ready");
    if (!ready_)
        error_ = QString::fromLocal8Bit(process_.readAllStandardError());
    return ready_;
}

quint16 RealFtpHost::printedPort() const
{
    if (!ready_)
        return 0;
    // Output "2121\nready\n" gives 2121; a first line that is no number gives 0.
    return quint16(output_.split('\n').value(0).trimmed().toUInt());
}

} // namespace tvtest
