/*
 * Runs the FTP server script as a child process and turns its life into signals. start launches it
 * and hands over the password on standard input; a "ready" line on its standard output emits
 * ready, while a failed launch or the child's end emits failed. stop closes the input pipe, which
 * tells the child to finish, and kills it if it lingers.
 */
#include "FtpHost.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace tvs
{

FtpHost::FtpHost(QObject* parent) : QObject(parent)
{
    process_.setReadChannel(QProcess::StandardOutput);
    // The host's complaints go to the service's own standard error.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&process_, &QProcess::readyReadStandardOutput, this, [this] {
        // Output comes in arbitrary chunks, so it is gathered: "rea" followed by "dy\n" still
        // matches.
        output_ += process_.readAllStandardOutput();
        if (!ready_ && output_.contains("ready\n")) {
            ready_ = true;
            emit ready();
        }
        if (output_.size() > 4096)
            output_.clear();
    });
    connect(&process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus) {
        if (!ready_)
            emit failed(
                QStringLiteral("the FTP host ended before it was ready (exit %1)").arg(code));
        else
            emit failed(QStringLiteral("the FTP host ended (exit %1)").arg(code));
        ready_ = false;
    });
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        // A crash also raises finished, which reports it; a failed launch does not, so only that
        // is reported here.
        if (e == QProcess::FailedToStart)
            emit failed(QStringLiteral("the FTP host did not start: ") + process_.errorString());
    });
}

FtpHost::~FtpHost()
{
    stop();
}

QString FtpHost::defaultScript()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tovera-ftp-host.py");
}

void FtpHost::start(const QString& python, const QString& script, const QString& address,
                    quint16 port, const QString& home, const QString& user, const QString& password)
{
    QString interpreter = python;
    if (!QFileInfo(interpreter).isExecutable())
        interpreter = QStringLiteral("python3");
    process_.start(interpreter, {script, QStringLiteral("--address"), address,
                                 QStringLiteral("--port"), QString::number(port),
                                 QStringLiteral("--home"), home, QStringLiteral("--user"), user});
    if (!process_.waitForStarted(5000))
        return; // errorOccurred has reported it
    // Arguments show up in process listings, so the password goes through the pipe, which then
    // stays open because closing it ends the host.
    process_.write(password.toUtf8() + '\n');
}

void FtpHost::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // Disconnected first, so that a wanted stop is not reported as failed.
    disconnect(&process_, nullptr, this, nullptr);
    process_.closeWriteChannel(); // the host ends when its input closes
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

} // namespace tvs
