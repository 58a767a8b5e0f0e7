/*
 * Gives the FTP tests their hosts, their files and a record of what the library showed. RealHost
 * runs a Python server as a child process, while FakeHost answers on its own thread with blocking
 * socket calls and hands each connection to the handler as a FakeSession. Both learn their port
 * during construction, so a test gives port() to useFtpPort before the library connects. Progress
 * texts and received commands are guarded by mutexes, and readers get copies.
 */
#include "FtpTestSupport.h"

#include "tv/ServiceSettings.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>

#include <algorithm>
#include <future>

namespace ftptest
{

void ProgressLog::record(void* context, const char* text)
{
    auto* self = static_cast<ProgressLog*>(context);
    {
        // The lock covers only the append. A hook may call texts() or has(), which take this same
        // non-recursive mutex and would deadlock if it were still held.
        std::lock_guard<std::mutex> l(self->lock_);
        self->texts_.emplace_back(text);
    }
    // A hook can call the library again, and that call may report here before the outer one
    // returns; inHook_ keeps such nested texts from re-entering the hook.
    if (self->hook_ && !self->inHook_) {
        self->inHook_ = true;
        if (self->hook_(text))
            self->hook_ = nullptr;
        self->inHook_ = false;
    }
}

// Searches a snapshot, so a position holds until the next clear(). rfind with start 0 matches only
// at the front: the prefix "MKD" finds "MKD 42" but not "no MKD".
int ProgressLog::indexOf(const std::string& text, bool prefix) const
{
    const auto all = texts();
    for (size_t i = 0; i < all.size(); ++i)
        if (prefix ? all[i].rfind(text, 0) == 0 : all[i] == text)
            return int(i);
    return -1;
}

std::vector<std::string> ProgressLog::texts() const
{
    std::lock_guard<std::mutex> l(lock_);
    return texts_;
}

bool ProgressLog::has(const std::string& text) const
{
    const auto all = texts();
    return std::find(all.begin(), all.end(), text) != all.end();
}

bool ProgressLog::anyContains(const std::string& part) const
{
    const auto all = texts();
    return std::any_of(all.begin(), all.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

void ProgressLog::clear()
{
    std::lock_guard<std::mutex> l(lock_);
    texts_.clear();
}

RealHost::RealHost()
{
    process_.setProgram(QStringLiteral("/usr/bin/python3"));
    process_.setArguments({QStringLiteral(TV_FTP_TEST_DIR "/ftp_host.py"),
                           QString::fromLatin1(kRealHost), home_.path(),
                           QString::fromLatin1(kPassword)});
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    if (!process_.waitForStarted(10000))
        return;
    QByteArray out;
    const QDeadlineTimer limit(20000);
    // Output may arrive in pieces, so it is gathered until "ready" shows up, the child stops or 20
    // seconds pass.
    while (!out.contains("ready") && !limit.hasExpired() && process_.state() == QProcess::Running) {
        process_.waitForReadyRead(200);
        out += process_.readAllStandardOutput();
    }
    // The port is the first output line: "40123\nready" gives 40123. Without "ready", or with a
    // line that is no number, port_ stays 0 and ok() is false.
    if (out.contains("ready"))
        port_ = quint16(out.split('\n').value(0).trimmed().toUInt());
}

RealHost::~RealHost()
{
    // The child serves home_, so it is ended here, before the members and the temporary folder go.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void FakeSession::raw(const QByteArray& bytes)
{
    control_.write(bytes);
    control_.waitForBytesWritten(5000);
}

// The last two fields are the high and low byte of the port: 200 and 10 give 200 * 256 + 10 =
// 51210. An argument without exactly six fields leaves the earlier target in place.
void FakeSession::setPort(const QByteArray& argument)
{
    const QByteArrayList p = argument.split(',');
    if (p.size() != 6)
        return;
    dataHost_ = QHostAddress(QString::fromLatin1(p[0] + '.' + p[1] + '.' + p[2] + '.' + p[3]));
    dataPort_ = quint16(p[4].toUInt() * 256 + p[5].toUInt());
}

bool FakeSession::sendData(const QByteArray& bytes)
{
    QTcpSocket data;
    data.bind(QHostAddress(QString::fromLatin1(kFakeHost)));
    data.connectToHost(dataHost_, dataPort_);
    if (!data.waitForConnected(5000))
        return false;
    data.write(bytes);
    while (data.bytesToWrite() > 0 && data.waitForBytesWritten(5000)) {
    }
    data.disconnectFromHost();
    // The disconnect may complete at once when nothing is left to send, and waiting on an
    // unconnected socket would only fail.
    if (data.state() != QAbstractSocket::UnconnectedState)
        data.waitForDisconnected(5000);
    return true;
}

QByteArray FakeSession::receiveData()
{
    QTcpSocket data;
    data.bind(QHostAddress(QString::fromLatin1(kFakeHost)));
    data.connectToHost(dataHost_, dataPort_);
    if (!data.waitForConnected(5000))
        return {};
    QByteArray all;
    while (data.state() == QAbstractSocket::ConnectedState && data.waitForReadyRead(5000))
        all += data.readAll();
    // Picks up bytes still buffered when the peer closed and the loop ended.
    all += data.readAll();
    return all;
}

FakeHost::FakeHost(QByteArray greeting, Handler handler)
    : greeting_(std::move(greeting)), handler_(std::move(handler))
{
    // The constructor blocks on this promise until the thread has tried to listen, so port() can
    // be read as soon as the object exists.
    std::promise<quint16> ready;
    auto listening = ready.get_future();
    thread_.reset(QThread::create([this, &ready] {
        QTcpServer server;
        server.listen(QHostAddress(QString::fromLatin1(kFakeHost)), 0);
        ready.set_value(server.serverPort());
        while (!stop_) {
            if (!server.waitForNewConnection(50))
                continue;
            std::unique_ptr<QTcpSocket> control(server.nextPendingConnection());
            FakeSession session(*control);
            if (!greeting_.isEmpty())
                session.raw(greeting_);
            QByteArray pending;
            while (!stop_ && control->state() == QAbstractSocket::ConnectedState) {
                // TCP keeps no line borders: "USER a\r\nPA" yields one command and leaves "PA"
                // waiting for more. The 50 ms waits let stop_ be noticed.
                if (!pending.contains('\n')) {
                    control->waitForReadyRead(50);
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
                // Stored before the handler runs, so a handler that answers PORT itself can still
                // open the data connection.
                if (verb == "PORT")
                    session.setPort(arg);
                if (handler_ && handler_(session, verb, arg))
                    continue;
                if (verb == "USER")
                    session.reply("331 Password required.");
                else if (verb == "PASS")
                    session.reply("230 Logged in.");
                else if (verb == "TYPE")
                    session.reply("200 Type set.");
                else if (verb == "PORT")
                    session.reply("200 PORT command successful.");
                else if (verb == "CWD")
                    session.reply("250 Folder changed.");
                else if (verb == "PWD")
                    session.reply("257 \"/\" is the current folder.");
                else if (verb == "NOOP")
                    session.reply("200 NOOP ok.");
                else if (verb == "QUIT") {
                    session.reply("221 Bye.");
                    control->disconnectFromHost();
                } else
                    session.reply("502 Not implemented.");
            }
        }
    }));
    thread_->start();
    port_ = listening.get();
}

FakeHost::~FakeHost()
{
    stop_ = true;
    thread_->wait();
}

QByteArrayList FakeHost::commands() const
{
    std::lock_guard<std::mutex> l(lock_);
    return commands_;
}

void useFtpPort(quint16 port)
{
    // Loading first carries the other settings through the save.
    tv::ServiceSettings s = tv::ServiceSettings::load();
    s.ftpPort = port;
    s.save();
}

void storeAccount(const char* host, const char* password)
{
    // Port 1 stays in the settings afterwards, so useFtpPort has to be called again before a test
    // uses a host.
    useFtpPort(1);
    func32_ChakOffLineMessage(nullptr, host, "Tovlets", password, "0");
}

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened gives the same empty array as an empty one; QFile::exists tells
    // a missing file apart.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace ftptest
