/*
 * Plays the server side of FTP on a worker thread, with blocking socket calls instead of an event
 * loop. The thread accepts one control connection at a time; serve() cuts its input into lines,
 * records each and offers it to the handler, then to answer(), and sends 502 when neither takes
 * it. A session keeps the target of the last PORT, to which sendData() and receiveData() connect.
 * The test's thread reads the recorded lists under lock_.
 */
#include "ScriptedFtpHost.h"

#include <QTcpServer>

#include <future>

namespace tvtest
{

void ScriptedFtpSession::raw(const QByteArray& bytes)
{
    control_.write(bytes);
    control_.waitForBytesWritten(5000);
}

void ScriptedFtpSession::setPort(const QByteArray& argument)
{
    const QByteArrayList p = argument.split(',');
    if (p.size() != 6)
        return;
    dataHost_ = QHostAddress(QString::fromLatin1(p[0] + '.' + p[1] + '.' + p[2] + '.' + p[3]));
    dataPort_ = quint16(p[4].toUInt() * 256 + p[5].toUInt());
}

bool ScriptedFtpSession::sendData(const QByteArray& bytes, const QHostAddress& from)
{
    QTcpSocket data;
    data.bind(from.isNull() ? self_ : from);
    data.connectToHost(dataHost_, dataPort_);
    if (!data.waitForConnected(5000))
        return false;
    data.write(bytes);
    // Ends when the buffer is empty or when 5 seconds pass without progress. The return value
    // tells only whether the connection was made.
    while (data.bytesToWrite() > 0 && data.waitForBytesWritten(5000)) {
    }
    data.disconnectFromHost();
    if (data.state() != QAbstractSocket::UnconnectedState)
        data.waitForDisconnected(5000);
    return true;
}

std::optional<QByteArray> ScriptedFtpSession::receiveData()
{
    QTcpSocket data;
    data.bind(self_);
    data.connectToHost(dataHost_, dataPort_);
    if (!data.waitForConnected(5000))
        return std::nullopt;
    QByteArray all;
    while (data.state() == QAbstractSocket::ConnectedState && data.waitForReadyRead(5000))
        all += data.readAll();
    // Takes the bytes that arrived together with the close, after which the loop no longer runs.
    all += data.readAll();
    return all;
}

ScriptedFtpHost::ScriptedFtpHost(QHostAddress address, Answers answers, Handler handler,
                                 QByteArray greeting)
    : address_(std::move(address)), answers_(answers), handler_(std::move(handler)),
      greeting_(std::move(greeting))
{
    // Carries the port from the worker to the constructor, which blocks on it below, so port() is
    // valid as soon as the object exists. The thread starts in the constructor's body, when all
    // members it uses are built.
    std::promise<quint16> ready;
    auto listening = ready.get_future();
    thread_.reset(QThread::create([this, &ready] {
        QTcpServer server;
        server.listen(address_, 0);
        ready.set_value(server.serverPort());
        while (!stop_) {
            // The short wait lets the loop notice stop_ soon after the destructor sets it.
            if (!server.waitForNewConnection(20))
                continue;
            std::unique_ptr<QTcpSocket> control(server.nextPendingConnection());
            ++connections_;
            serve(*control);
        }
    }));
    thread_->start();
    port_ = listening.get();
}

ScriptedFtpHost::~ScriptedFtpHost()
{
    stop_ = true;
    // The worker uses this object's members, so it must have ended before they go. A data transfer
    // does not look at stop_, so this can wait for one to finish or time out.
    thread_->wait();
}

void ScriptedFtpHost::serve(QTcpSocket& control)
{
    ScriptedFtpSession session(control, address_);
    if (!greeting_.isEmpty())
        session.raw(greeting_);
    QByteArray pending;
    while (!stop_ && control.state() == QAbstractSocket::ConnectedState) {
        if (!pending.contains('\n')) {
            control.waitForReadyRead(20);
            pending += control.readAll();
            continue;
        }
        // With "TYPE I\r\nPWD\r\n" pending, this pass handles "TYPE I" and leaves "PWD\r\n" for
        // the next, which then reads nothing from the socket. trimmed() drops the "\r".
        const qsizetype end = pending.indexOf('\n');
        const QByteArray line = pending.left(end).trimmed();
        pending.remove(0, end + 1);
        {
            // The line is recorded before it is answered, so a client that has its reply finds the
            // command in commands(). The lock is released before the handler runs, so the handler
            // may call commands() itself.
            std::lock_guard<std::mutex> l(lock_);
            commands_ << line;
        }
        const qsizetype blank = line.indexOf(' ');
        const QByteArray verb = (blank < 0 ? line : line.left(blank)).toUpper();
        const QByteArray arg = blank < 0 ? QByteArray() : line.mid(blank + 1);
        // Done before the handler is asked, so a handler that answers PORT itself can still use
        // sendData() and receiveData().
        if (verb == "PORT")
            session.setPort(arg);
        if (handler_ && handler_(session, verb, arg))
            continue;
        if (!answer(session, verb, arg))
            session.reply("502 Not implemented.");
    }
}

bool ScriptedFtpHost::answer(ScriptedFtpSession& session, const QByteArray& verb,
                             const QByteArray& arg)
{
    if (verb == "USER") {
        session.reply("331 Password required.");
    } else if (verb == "PASS") {
        session.reply("230 Logged in.");
    } else if (verb == "QUIT") {
        session.reply("221 Bye.");
        session.hangUp();
    } else if (answers_ == Answers::Session) {
        if (verb == "TYPE")
            session.reply("200 Type set.");
        else if (verb == "PORT")
            session.reply("200 PORT command successful.");
        else if (verb == "CWD")
            session.reply("250 Folder changed.");
        else if (verb == "PWD")
            session.reply("257 \"/\" is the current folder.");
        else if (verb == "NOOP")
            session.reply("200 NOOP ok.");
        else
            return false;
    } else if (verb == "CWD" || verb == "DELE" || verb == "RMD") {
        session.reply("250 Done.");
    } else if (verb == "PWD" || verb == "MKD") {
        session.reply("257 \"/m/7\" is the folder.");
    } else if (verb == "TYPE" || verb == "PORT" || verb == "MODE") {
        session.reply("200 Ok.");
    } else if (verb == "STOR") {
        session.reply("150 Opening data connection.");
        const auto data = session.receiveData();
        // The lock is taken after the transfer, so stored() never waits for the network, and the
        // data is in the list before the client sees 226.
        if (data) {
            std::lock_guard<std::mutex> l(lock_);
            stored_ << *data;
        }
        session.reply(data ? "226 Transfer complete." : "425 No data connection.");
    } else if (verb == "RETR") {
        session.reply("150 Opening data connection for " + arg + " (4 bytes).");
        session.sendData("Card");
        session.reply("226 Transfer complete.");
    } else {
        return false;
    }
    return true;
}

QByteArrayList ScriptedFtpHost::commands() const
{
    std::lock_guard<std::mutex> l(lock_);
    return commands_;
}

QByteArrayList ScriptedFtpHost::stored() const
{
    std::lock_guard<std::mutex> l(lock_);
    return stored_;
}

} // namespace tvtest
