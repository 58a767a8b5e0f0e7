/*
 * Provides the two FTP hosts, one a Python script in a child process, the other a thread with
 * blocking sockets. The scripted thread takes one control connection at a time, cuts the input
 * into lines, records each and offers it to the test's handler, then answers what the handler
 * left. PORT arguments are kept in the session, because the host opens the data connections to the
 * client. The test thread reads the recorded commands and data under a lock. Constructors return
 * once the host is up or has failed, and destructors end it.
 */
#include "FtpHosts.h"

#include "ServiceHarness.h"

#include <QDeadlineTimer>
#include <QTcpServer>
#include <future>

namespace asyncftptest
{

// Does not throw: on failure ready_ stays false and error_ tells why, so callers must check ok()
// first. The port is fixed, so the address is what varies.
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
    // Sent on standard input, which keeps the password out of the argument list. The channel stays
    // open, since closing it ends the host.
    process_.write(QByteArray(kPassword) + '\n');
    QByteArray out;
    const QDeadlineTimer limit(20000);
    // The output is gathered because "ready" can arrive in two pieces. The loop also ends after 20
    // seconds or when the process dies, so the result is tested again below.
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

// The host's thread runs no event loop, so the wait is what pushes the bytes out before the next
// step.
void ScriptSession::raw(const QByteArray& bytes)
{
    control_.write(bytes);
    control_.waitForBytesWritten(5000);
}

void ScriptSession::setPort(const QByteArray& argument)
{
    const QByteArrayList p = argument.split(',');
    if (p.size() != 6)
        return;
    dataHost_ = QHostAddress(QString::fromLatin1(p[0] + '.' + p[1] + '.' + p[2] + '.' + p[3]));
    dataPort_ = quint16(p[4].toUInt() * 256 + p[5].toUInt());
}

bool ScriptSession::sendData(const QByteArray& bytes, const QHostAddress& from)
{
    QTcpSocket data;
    // Sets the address the client sees as its peer; the system picks the port.
    data.bind(from.isNull() ? self_ : from);
    data.connectToHost(dataHost_, dataPort_);
    if (!data.waitForConnected(5000))
        return false;
    data.write(bytes);
    while (data.bytesToWrite() > 0 && data.waitForBytesWritten(5000)) {
    }
    data.disconnectFromHost();
    // With nothing left to send the socket may be closed already, and then there is nothing to
    // wait for.
    if (data.state() != QAbstractSocket::UnconnectedState)
        data.waitForDisconnected(5000);
    return true;
}

// No value means that no connection was made; an empty array means one that closed without data.
std::optional<QByteArray> ScriptSession::receiveData()
{
    QTcpSocket data;
    data.bind(self_);
    data.connectToHost(dataHost_, dataPort_);
    if (!data.waitForConnected(5000))
        return std::nullopt;
    QByteArray all;
    while (data.state() == QAbstractSocket::ConnectedState && data.waitForReadyRead(5000))
        all += data.readAll();
    // Takes bytes that came in together with the close, after the loop has ended.
    all += data.readAll();
    return all;
}

ScriptedHost::ScriptedHost(Handler handler, QByteArray greeting)
    : handler_(std::move(handler)), greeting_(std::move(greeting))
{
    std::promise<quint16> ready;
    auto listening = ready.get_future();
    thread_.reset(QThread::create([this, &ready] {
        const QHostAddress self(address());
        QTcpServer server;
        server.listen(self, 0);
        // Port 0 above lets the system choose; the constructor blocks until the number arrives
        // here, which also keeps the captured promise alive.
        ready.set_value(server.serverPort());
        while (!stop_) {
            // Short waits let the thread notice stop_ soon.
            if (!server.waitForNewConnection(20))
                continue;
            std::unique_ptr<QTcpSocket> control(server.nextPendingConnection());
            ++connections_;
            ScriptSession session(*control, self);
            if (!greeting_.isEmpty())
                session.raw(greeting_);
            QByteArray pending;
            while (!stop_ && control->state() == QAbstractSocket::ConnectedState) {
                // One read can bring half a line or several, so the rest is kept for the next
                // round.
                if (!pending.contains('\n')) {
                    control->waitForReadyRead(20);
                    pending += control->readAll();
                    continue;
                }
                const qsizetype end = pending.indexOf('\n');
                const QByteArray line = pending.left(end).trimmed();
                pending.remove(0, end + 1);
                {
                    std::lock_guard<std::mutex> l(lock_);
                    commands_ << line;
                }
                const qsizetype blank = line.indexOf(' ');
                const QByteArray verb = (blank < 0 ? line : line.left(blank)).toUpper();
                const QByteArray arg = blank < 0 ? QByteArray() : line.mid(blank + 1);
                // Noted before the handler runs, so a handler that answers PORT itself does not
                // lose the address.
                if (verb == "PORT")
                    session.setPort(arg);
                if (handler_ && handler_(session, verb, arg))
                    continue;
                if (verb == "USER") {
                    session.reply("331 Password required.");
                } else if (verb == "PASS") {
                    session.reply("230 Logged in.");
                } else if (verb == "CWD" || verb == "DELE" || verb == "RMD") {
                    session.reply("250 Done.");
                } else if (verb == "PWD" || verb == "MKD") {
                    session.reply("257 \"/m/7\" is the folder.");
                } else if (verb == "TYPE" || verb == "PORT" || verb == "MODE") {
                    session.reply("200 Ok.");
                } else if (verb == "STOR") {
                    session.reply("150 Opening data connection.");
                    const auto data = session.receiveData();
                    // Stored before the 226 goes out, so a test that has seen the upload succeed
                    // finds the data.
                    if (data) {
                        std::lock_guard<std::mutex> l(lock_);
                        stored_ << *data;
                    }
                    session.reply(data ? "226 Transfer complete." : "425 No data connection.");
                } else if (verb == "RETR") {
                    session.reply("150 Opening data connection for " + arg + " (4 bytes).");
                    session.sendData("Card");
                    session.reply("226 Transfer complete.");
                } else if (verb == "QUIT") {
                    session.reply("221 Bye.");
                    control->disconnectFromHost();
                } else {
                    session.reply("502 Not implemented.");
                }
            }
        }
    }));
    thread_->start();
    port_ = listening.get();
}

ScriptedHost::~ScriptedHost()
{
    // The thread uses the members, so it must have ended before they are destroyed.
    stop_ = true;
    thread_->wait();
}

QByteArrayList ScriptedHost::commands() const
{
    std::lock_guard<std::mutex> l(lock_);
    return commands_;
}

QByteArrayList ScriptedHost::stored() const
{
    std::lock_guard<std::mutex> l(lock_);
    return stored_;
}

} // namespace asyncftptest
