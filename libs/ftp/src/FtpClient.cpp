// The blocking FTP client: one control connection per process, active-mode data connections,
// every wait sliced so that the reply time-out and cancellation can end it.

#include "FtpReply.h"
#include "FtpState.h"

#include "tv/InstallRoot.h"
#include "tv/ServiceSettings.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

namespace tvftp
{

std::atomic<int> waiting{0};
std::atomic<bool> abortWait{false};

State& state()
{
    static State s;
    return s;
}

namespace
{

std::mutex busyLock;
unsigned char busyByte = 0;

constexpr int kDefaultTimeoutMs = 20000;
constexpr int kBlockPauseMs = 300;
constexpr int kSliceMs = 25;
constexpr qsizetype kReadBlock = 4000;
constexpr qsizetype kSendBlock = 512;
constexpr qsizetype kWritePiece = 1024;

// The time-out may be shortened for tests.
int timeoutMs()
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue("TV_FTP_TIMEOUT_MS", &ok);
    return ok && v > 0 ? v : kDefaultTimeoutMs;
}

enum class WaitEnd { Ready, Closed, Failed, TimedOut, Cancelled };
enum class Timed { No, Yes };

// The reply timer fired (or a caller said so): ends the wait under way.
void expire(TvProgress* w)
{
    show(w, "Timer has Expired\n");
    if (waiting.load() > 0) {
        state().cancel = true;
        abortWait = true;
        std::lock_guard<std::mutex> l(busyLock);
        busyByte = 0;
    }
}

// Runs `step(sliceMs)` until it gives a result, the time-out passes (when timed) or a
// cancellation arrives.
template <class Step> WaitEnd waitUntil(Timed timed, Step step)
{
    abortWait = false;
    ++waiting;
    const QDeadlineTimer deadline(timed == Timed::Yes ? qint64(timeoutMs()) : qint64(-1));
    WaitEnd end;
    for (;;) {
        if (abortWait.exchange(false)) {
            end = WaitEnd::Cancelled;
            break;
        }
        if (timed == Timed::Yes && deadline.hasExpired()) {
            expire(state().window);
            abortWait = false;
            end = WaitEnd::TimedOut;
            break;
        }
        const int slice = timed == Timed::Yes
                              ? int(std::min<qint64>(kSliceMs, deadline.remainingTime()))
                              : kSliceMs;
        if (const std::optional<WaitEnd> r = step(std::max(slice, 0))) {
            end = *r;
            break;
        }
    }
    --waiting;
    return end;
}

// Waits until the stream has bytes to read (Ready), ended cleanly (Closed) or failed.
WaitEnd waitReadable(QAbstractSocket& s)
{
    return waitUntil(Timed::Yes, [&](int ms) -> std::optional<WaitEnd> {
        if (s.bytesAvailable() > 0)
            return WaitEnd::Ready;
        if (s.state() != QAbstractSocket::ConnectedState)
            return s.error() == QAbstractSocket::RemoteHostClosedError ||
                           s.error() == QAbstractSocket::UnknownSocketError
                       ? WaitEnd::Closed
                       : WaitEnd::Failed;
        s.waitForReadyRead(ms);
        return std::nullopt;
    });
}

// recv(): bytes read, 0 when the peer closed, -1 on a failure, time-out or cancellation.
qsizetype recvSome(QAbstractSocket& s, char* buf, qsizetype max)
{
    switch (waitReadable(s)) {
    case WaitEnd::Ready:
        return s.read(buf, max);
    case WaitEnd::Closed:
        return 0;
    default:
        return -1;
    }
}

bool writeAll(QAbstractSocket& s, const char* data, qsizetype length)
{
    if (s.state() != QAbstractSocket::ConnectedState || s.write(data, length) != length)
        return false;
    return waitUntil(Timed::Yes, [&](int ms) -> std::optional<WaitEnd> {
               if (s.bytesToWrite() == 0)
                   return WaitEnd::Ready;
               if (s.state() != QAbstractSocket::ConnectedState)
                   return WaitEnd::Failed;
               s.waitForBytesWritten(ms);
               return std::nullopt;
           }) == WaitEnd::Ready;
}

// A pause that a cancellation cuts short: false when cancelled.
bool pause(int ms)
{
    const QDeadlineTimer until(ms);
    return waitUntil(Timed::No, [&](int slice) -> std::optional<WaitEnd> {
               if (until.hasExpired())
                   return WaitEnd::Ready;
               QThread::msleep(ulong(std::min<qint64>(slice, until.remainingTime())));
               return std::nullopt;
           }) == WaitEnd::Ready;
}

std::shared_ptr<QAbstractSocket> stream(TvSocket h)
{
    auto& st = state();
    const auto it = st.streams.find(h);
    if (it == st.streams.end() || it->second->thread() != QThread::currentThread())
        return {};
    return it->second;
}

std::shared_ptr<QTcpServer> listener(TvSocket h)
{
    auto& st = state();
    const auto it = st.listeners.find(h);
    if (it == st.listeners.end() || it->second->thread() != QThread::currentThread())
        return {};
    return it->second;
}

TvSocket enroll(std::shared_ptr<QAbstractSocket> s)
{
    const TvSocket h = TvSocket(s->socketDescriptor());
    if (h == TV_INVALID_SOCKET)
        return TV_INVALID_SOCKET;
    state().streams[h] = std::move(s);
    return h;
}

void forget(TvSocket h)
{
    auto& st = state();
    st.streams.erase(h);
    st.listeners.erase(h);
    if (st.ctrl == h)
        st.ctrl = TV_INVALID_SOCKET;
    if (st.listen == h)
        st.listen = TV_INVALID_SOCKET;
    if (st.data == h)
        st.data = TV_INVALID_SOCKET;
}

// Closes a data or listening socket without a progress text.
void drop(TvSocket h)
{
    if (const auto s = stream(h))
        s->abort();
    if (const auto l = listener(h))
        l->close();
    forget(h);
}

quint16 servicePort(const char* service, bool* ok)
{
    *ok = true;
    const QByteArray name(service ? service : "");
    if (name.compare("ftp", Qt::CaseInsensitive) == 0)
        return tv::ServiceSettings::load().ftpPort;
    bool numeric = false;
    const uint port = name.toUInt(&numeric);
    if (numeric && port > 0 && port < 65536)
        return quint16(port);
    *ok = false;
    return 0;
}

QHostAddress lookUp(const char* host)
{
    const QString name = QString::fromLocal8Bit(host ? host : "");
    QHostAddress direct;
    if (direct.setAddress(name))
        return direct.protocol() == QAbstractSocket::IPv4Protocol ? direct : QHostAddress();
    if (name.isEmpty())
        return {};
    const QHostInfo info = QHostInfo::fromName(name);
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a;
    return {};
}

int vcommand(TvProgress* w, TvSocket ctrl, const char* format, va_list args)
{
    char text[1024];
    const int n = std::vsnprintf(text, sizeof text, format, args);
    if (n < 0 || n >= int(sizeof text)) {
        // A cut command could name something else; refuse it whole.
        show(w, "Sending Error");
        return 0;
    }
    return getreply(w, ctrl, text);
}

int commandf(TvProgress* w, TvSocket ctrl, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int commandf(TvProgress* w, TvSocket ctrl, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int r = vcommand(w, ctrl, format, args);
    va_end(args);
    return r;
}

void switchType(TvProgress* w, TvSocket ctrl, char type)
{
    auto& st = state();
    if (type == st.currentType)
        return;
    if (type == 'L')
        commandf(w, ctrl, "TYPE L 8");
    else
        commandf(w, ctrl, "TYPE %c", type);
    st.currentType = type;
}

// Accepts the server's data connection on `listen`; only the control connection's peer may
// make it (anything else is turned away and the wait goes on).
std::shared_ptr<QAbstractSocket> acceptData(QTcpServer& listen, TvSocket ctrl)
{
    const auto control = stream(ctrl);
    const QHostAddress peer = control ? control->peerAddress() : QHostAddress();
    std::shared_ptr<QAbstractSocket> accepted;
    const WaitEnd end = waitUntil(Timed::Yes, [&](int ms) -> std::optional<WaitEnd> {
        while (listen.hasPendingConnections()) {
            QTcpSocket* s = listen.nextPendingConnection();
            s->setParent(nullptr);
            std::shared_ptr<QAbstractSocket> owned(s);
            if (peer.isNull() ||
                owned->peerAddress().isEqual(peer, QHostAddress::TolerantConversion)) {
                accepted = std::move(owned);
                return WaitEnd::Ready;
            }
            owned->abort();
        }
        if (!listen.isListening())
            return WaitEnd::Failed;
        listen.waitForNewConnection(ms);
        return std::nullopt;
    });
    return end == WaitEnd::Ready ? accepted : nullptr;
}

// Sets up the data connection for a transfer: TYPE, PORT, the command, the accept.
// Class 1 to the command is the only way on.
enum class DataSetup { Ok, NoListen, Refused, NoAccept };
DataSetup openData(TvProgress* w, TvSocket ctrl, const char* commandText, char type, TvSocket* data)
{
    auto& st = state();
    switchType(w, ctrl, type);
    const TvSocket lh = GetFTPListenSocket(w, ctrl);
    const auto l = listener(lh);
    if (!l)
        return DataSetup::NoListen;
    if (getreply(w, ctrl, commandText) != 1) {
        drop(lh);
        return DataSetup::Refused;
    }
    auto s = acceptData(*l, ctrl);
    drop(lh);
    if (!s)
        return DataSetup::NoAccept;
    *data = enroll(std::move(s));
    st.data = *data;
    return *data == TV_INVALID_SOCKET ? DataSetup::NoAccept : DataSetup::Ok;
}

} // namespace

void show(TvProgress* w, const char* text)
{
    if (w && w->show)
        w->show(w->context, text);
}

void showf(TvProgress* w, const char* format, ...)
{
    if (!w || !w->show)
        return;
    char text[4400];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    w->show(w->context, text);
}

QString localFile(QByteArrayView name)
{
    if (!tv::isPlainFileName(name))
        return {};
    return tv::localPath(u"C:/Tovera/Message/") + QFile::decodeName(name.toByteArray());
}

bool retrieveWhole(TvProgress* w, const char* name, const char* localName)
{
    auto& st = state();
    show(w, "Receiving Data From Tovera");
    if (!localName)
        localName = name;
    if (!tv::isPlainFileName(name) || !tv::isPlainFileName(localName)) {
        show(w, "Failed to Open File...");
        return false;
    }
    char text[1024];
    const int n = std::snprintf(text, sizeof text, "RETR %s", name);
    if (n < 0 || n >= int(sizeof text))
        return false;
    st.lastWhole = false;
    return RetrieveFile(w, st.ctrl, text, localName, "", 'I') == 2 && st.lastWhole;
}

} // namespace tvftp

using namespace tvftp;

extern "C" {

int func32_Internet_Init(TvProgress*)
{
    return 1;
}

void func32_Internet_Destroy(TvProgress*)
{
}

TvSocket connectsock(TvProgress* w, const char* host, const char* service, const char* protocol)
{
    Lock l(state().lock);
    WindowScope ws(w);
    show(w, "C  o  n  n  e  c  t  i  n  g");
    bool known = false;
    const quint16 port = servicePort(service, &known);
    if (!known) {
        show(w, "can't get service");
        return TV_INVALID_SOCKET;
    }
    show(w, "Connecting ...");
    const QHostAddress address = lookUp(host);
    if (address.isNull()) {
        show(w, "can't get host");
        return TV_INVALID_SOCKET;
    }
    const QByteArray proto(protocol ? protocol : "");
    const bool udp = proto.compare("udp", Qt::CaseInsensitive) == 0;
    if (!udp && proto.compare("tcp", Qt::CaseInsensitive) != 0) {
        show(w, "can't get protocol");
        return TV_INVALID_SOCKET;
    }
    show(w, "C  o  n  n  e  c  t  i  n  g");
    std::shared_ptr<QAbstractSocket> s;
    if (udp)
        s = std::make_shared<QUdpSocket>();
    else
        s = std::make_shared<QTcpSocket>();
    const tv::ServiceSettings settings = tv::ServiceSettings::load();
    if (!settings.bindAddress.isEmpty() &&
        !s->bind(settings.bindHostAddress(), 0, QAbstractSocket::ReuseAddressHint)) {
        show(w, "Error: create socket");
        return TV_INVALID_SOCKET;
    }
    show(w, "Connecting ...");
    s->connectToHost(address, port);
    const WaitEnd end = waitUntil(Timed::Yes, [&](int ms) -> std::optional<WaitEnd> {
        if (s->state() == QAbstractSocket::ConnectedState)
            return WaitEnd::Ready;
        if (s->state() == QAbstractSocket::UnconnectedState)
            return WaitEnd::Failed;
        s->waitForConnected(ms);
        return std::nullopt;
    });
    if (end != WaitEnd::Ready) {
        s->abort();
        show(w, "Can't connect to server");
        return TV_INVALID_SOCKET;
    }
    show(w, "C  o  n  n  e  c  t  i  n  g");
    return enroll(std::move(s));
}

TvSocket connectTCP(TvProgress* w, const char* host, const char* service)
{
    return connectsock(w, host, service, "tcp");
}

TvSocket DoConnect2(TvProgress* w, const char* host)
{
    auto& st = state();
    Lock l(st.lock);
    WindowScope ws(w);
    show(w, "Connecting Tovera!");
    if (st.connected) {
        show(w, "Already connected!");
        return TV_INVALID_SOCKET;
    }
    TvSocket s = TV_INVALID_SOCKET;
    int cls = 0;
    {
        InProcess busy;
        s = connectTCP(w, host, "ftp");
        if (s == TV_INVALID_SOCKET) {
            show(w, "Connection failed");
            return TV_INVALID_SOCKET;
        }
        const auto sock = stream(s);
        st.ctrlLocal = sock ? sock->localAddress() : QHostAddress();
        if (st.ctrlLocal.isNull()) {
            DoClose(w, s);
            st.connected = false;
            return TV_INVALID_SOCKET;
        }
        // The transfer type and the server kind are the connection's: a new connection starts
        // in the server's default type, so the first transfer states its own.
        st.currentType = 0;
        st.exos = false;
        st.depth = 0;
        st.savedCode = 0;
        st.readingGreeting = true;
        do {
            cls = ReadDisplayLine(w, s);
        } while (cls == 1 && !st.cancel);
        st.readingGreeting = false;
    }
    if (cls == 2) {
        int r = commandf(w, s, "USER %s", st.user.constData());
        if (r == 3)
            r = commandf(w, s, "PASS %s", st.password.constData());
        if (r == 3)
            r = commandf(w, s, "ACCT %s", st.account.constData());
        if (r == 2) {
            st.connected = true;
            return s;
        }
        show(w, "logon failure, so quitting");
    }
    DoClose(w, s);
    st.connected = false;
    return TV_INVALID_SOCKET;
}

TvSocket DoConnect(TvProgress* w, const char* host)
{
    // The retry count is 0: one attempt.
    return DoConnect2(w, host);
}

int connect_fx(TvProgress* w)
{
    auto& st = state();
    Lock l(st.lock);
    WindowScope ws(w);
    show(w, "Connecting Tovera!");
    int result = 1;
    if (st.ctrl == TV_INVALID_SOCKET) {
        st.ctrl = DoConnect(w, st.host.constData());
        if (st.ctrl != TV_INVALID_SOCKET) {
            show(w, "You are connected!");
        } else {
            show(w, "You are NOT connected!");
            result = 0;
        }
    } else {
        show(w, "Already connected");
    }
    set_busy(0);
    return result;
}

TvSocket DoClose(TvProgress* w, TvSocket socket)
{
    // A wait under way on another thread ends first, then that call lets go of the lock.
    if (waiting.load() > 0) {
        state().cancel = true;
        abortWait = true;
    } else if (state().inProcess.load() > 0) {
        // A transfer under way (this may be a call made from its progress) is cut off: it
        // must not report the bytes it got as the whole file.
        state().cancel = true;
    }
    Lock l(state().lock);
    WindowScope ws(w);
    auto& st = state();
    const bool known = st.streams.count(socket) || st.listeners.count(socket);
    if (!known)
        return TV_INVALID_SOCKET;
    const auto s = stream(socket);
    const auto ls = listener(socket);
    if (!s && !ls) {
        show(w, "Error: closesocket");
        show(w, "Failed to close socket.");
        return socket;
    }
    if (s)
        s->abort();
    if (ls)
        ls->close();
    forget(socket);
    show(w, "Socket closed.");
    return TV_INVALID_SOCKET;
}

int close_fx(TvProgress* w)
{
    auto& st = state();
    Lock l(st.lock);
    WindowScope ws(w);
    if (st.data != TV_INVALID_SOCKET) {
        DoClose(w, st.data);
        st.data = TV_INVALID_SOCKET;
        show(w, "Waiting for Abort Response message. (550)\n");
        waitfor550(w, st.ctrl);
    }
    if (st.listen != TV_INVALID_SOCKET)
        drop(st.listen);
    if (st.ctrl != TV_INVALID_SOCKET) {
        commandf(w, st.ctrl, "QUIT");
        DoClose(w, st.ctrl);
        st.ctrl = TV_INVALID_SOCKET;
    }
    st.connected = false;
    return 0;
}

int command(TvProgress* w, TvSocket ctrl, const char* format, ...)
{
    Lock l(state().lock);
    WindowScope ws(w);
    va_list args;
    va_start(args, format);
    const int r = vcommand(w, ctrl, format, args);
    va_end(args);
    return r;
}

int qcommand(TvProgress* w, TvSocket ctrl, const char* format, ...)
{
    Lock l(state().lock);
    WindowScope ws(w);
    va_list args;
    va_start(args, format);
    vcommand(w, ctrl, format, args);
    va_end(args);
    return state().savedCode;
}

int getreply(TvProgress* w, TvSocket ctrl, const char* text)
{
    auto& st = state();
    Lock l(st.lock);
    WindowScope ws(w);
    st.savedCode = 0;
    const char* shown = text ? text : "";
    if (std::strncmp(shown, "PASS ", 5) == 0)
        shown = "PTVR ...";
    else if (std::strncmp(shown, "PORT", 4) == 0)
        shown = "PMPZ ...";
    show(w, shown);
    if (!stream(ctrl)) {
        show(w, "Not connected");
        return 0;
    }
    if (SendPacket(ctrl, text) < 0)
        return 0;
    return ReadDisplayLine(w, ctrl);
}

int SendPacket(TvSocket socket, const char* text)
{
    auto& st = state();
    Lock l(st.lock);
    if (!stream(socket) || st.inProcess.load() != 0 || !text)
        return -1;
    // A line break inside would smuggle in a second command.
    if (std::strpbrk(text, "\r\n"))
        return -1;
    InProcess busy;
    QByteArray packet(text);
    packet += "\r\n";
    return sendstr(socket, packet.constData(), int(packet.size()));
}

int sendstr(TvSocket socket, const char* data, int length)
{
    Lock l(state().lock);
    const auto s = stream(socket);
    if (!s || length < 0 || (!data && length > 0))
        return -1;
    for (qsizetype done = 0; done < length;) {
        const qsizetype piece = std::min<qsizetype>(kWritePiece, length - done);
        if (!writeAll(*s, data + done, piece))
            return -1;
        done += piece;
    }
    return length;
}

int ReadLine(TvProgress* w, TvSocket ctrl)
{
    auto& st = state();
    Lock l(st.lock);
    WindowScope ws(w);
    const auto s = stream(ctrl);
    if (!s)
        return 0;
    InProcess busy;
    st.cancel = false;
    st.line.clear();

    char at[kPeek];
    qsizetype peeked = 0;
    if (waitReadable(*s) == WaitEnd::Ready)
        peeked = s->peek(at, kPeek);
    if (peeked <= 0) {
        // Nothing came: a time-out, a failure or the server hung up.
        show(w, "socket recv (peek)");
        return -1;
    }
    for (bool first = true; st.line.size() < kMaxLine; first = false) {
        // The first pass takes what the peek saw; the rest of a long line comes one byte at
        // a time.
        qsizetype count = first ? firstReadCount(at, peeked, st.exos) : 1;
        count = std::min(count, kMaxLine - st.line.size());
        char got[kPeek];
        const qsizetype received = recvSome(*s, got, count);
        if (received > 0)
            st.line.append(got, received);
        showf(w, "[%u] readline %u - %u - %u %s", unsigned(ctrl), unsigned(first ? peeked : 1),
              unsigned(count), unsigned(std::max<qsizetype>(received, 0)),
              cText(st.line).constData());
        if (received <= 0 || st.line.endsWith('\n'))
            break;
    }
    int code = leadingCode(st.line);
    if (st.cancel)
        code = 421;
    trimLineEnd(st.line);
    return code;
}

} // extern "C"

extern "C" {

int ReadDisplayLine(TvProgress* w, TvSocket ctrl)
{
    auto& st = state();
    Lock l(st.lock);
    WindowScope ws(w);
    InProcess busy;
    // Read line by line (no recursion: a server cannot make the stack grow).
    const int entryDepth = st.depth;
    for (;;) {
        ++st.depth;
        const int code = ReadLine(w, ctrl);
        if (code == -1) {
            st.depth = entryDepth;
            return -1;
        }
        const QByteArray text = cText(st.line);
        if (!text.isEmpty())
            show(w, text.constData());
        if (st.readingGreeting && text.contains("(EXOS"))
            st.exos = true;
        if (st.cancel) {
            st.savedCode = 421;
            break;
        }
        if (!replyGoesOn(st.savedCode, st.depth, code, st.line))
            break;
    }
    st.depth = entryDepth;
    return replyClass(st.savedCode);
}

int DoCWD(TvProgress* w, TvSocket ctrl, const char* folder)
{
    Lock l(state().lock);
    int r = commandf(w, ctrl, "CWD %s", folder ? folder : "");
    if (r == 5 && state().savedCode == 500)
        r = commandf(w, ctrl, "XCWD %s", folder ? folder : "");
    return r;
}

int remote_cwd_fx(TvProgress* w, const char* folder)
{
    Lock l(state().lock);
    return DoCWD(w, state().ctrl, folder) == 2 ? 1 : 0;
}

int DoPWD(TvProgress* w, TvSocket ctrl)
{
    Lock l(state().lock);
    int r = commandf(w, ctrl, "PWD");
    if (r == 5 && state().savedCode == 500)
        r = commandf(w, ctrl, "XPWD");
    return r;
}

int DoDELE(TvProgress* w, TvSocket ctrl, const char* name)
{
    return command(w, ctrl, "DELE %s", name ? name : "");
}

int func32_MakeDir2(TvProgress* w, const char* folder)
{
    auto& st = state();
    Lock l(st.lock);
    const int r = commandf(w, st.ctrl, "MKD %s", folder ? folder : "");
    if (r == 5 && st.savedCode == 500)
        commandf(w, st.ctrl, "XMKD %s", folder ? folder : "");
    return st.savedCode == 550 ? 0 : 1;
}

int DoDirList(TvProgress* w, TvSocket ctrl, const char* listCommand)
{
    return RetrieveFile(w, ctrl, listCommand, "Vjunk", "", 'A');
}

TvSocket GetFTPListenSocket(TvProgress* w, TvSocket ctrl)
{
    auto& st = state();
    Lock l(st.lock);
    WindowScope ws(w);
    const auto control = stream(ctrl);
    const QHostAddress local = control ? control->localAddress() : QHostAddress();
    // Listen where the server reaches us: the control connection's own address.
    auto server = std::make_shared<QTcpServer>();
    server->setMaxPendingConnections(1);
    if (local.isNull() || !server->listen(local, 0)) {
        show(w, "Error Connection Creation");
        return TV_INVALID_SOCKET;
    }
    bool isV4 = false;
    const quint32 a = local.toIPv4Address(&isV4);
    if (!isV4)
        show(w, "Error Connection Creation");
    const quint16 port = server->serverPort();
    const TvSocket h = TvSocket(server->socketDescriptor());
    st.listeners[h] = server;
    st.listen = h;
    commandf(w, ctrl, "PORT %d,%d,%d,%d,%d,%d", int(a >> 24 & 0xff), int(a >> 16 & 0xff),
             int(a >> 8 & 0xff), int(a & 0xff), int(port >> 8), int(port & 0xff));
    show(w, "OK...");
    return h;
}

int RetrieveFile(TvProgress* w, TvSocket ctrl, const char* commandText, const char* localName,
                 const char* unused, char type)
{
    auto& st = state();
    Lock l(st.lock);
    WindowScope ws(w);
    st.savedCode = 0;
    st.depth = 0;
    st.lastWhole = false;
    if (!stream(ctrl)) {
        show(w, "no ctrl_skt, ignored");
        return 0;
    }
    if (st.inProcess.load() != 0) {
        show(w, "command in process, ignored");
        return 0;
    }
    TvSocket data = TV_INVALID_SOCKET;
    switch (openData(w, ctrl, commandText ? commandText : "", type, &data)) {
    case DataSetup::Ok:
        break;
    case DataSetup::NoAccept:
        show(w, "accept for retrieve");
        return 0;
    default:
        return 0;
    }
    showf(w, "[%u] accept from Tovera ...", unsigned(data));
    ReadMass(w, data, localName, unused, type == 'I');
    drop(data);
    const int r = ReadDisplayLine(w, ctrl);
    if (r != 2)
        st.lastWhole = false;
    return r;
}

int ReadMass(TvProgress* w, TvSocket data, const char* localName, const char*, int)
{
    auto& st = state();
    Lock l(st.lock);
    WindowScope ws(w);
    st.lastWhole = false;
    st.lastCut = false;
    const auto s = stream(data);
    if (!s)
        return 0;
    InProcess busy;
    st.cancel = false;
    // Bytes are stored as they come: ASCII data already has the CR LF line ends of the disk.
    const QString path = localFile(localName ? localName : "");
    QFile file(path);
    bool writing = !path.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!writing) {
        show(w, "Failed to Open File...");
        writing = !path.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (!writing)
            show(w, "Still Failed to Open File...");
    }
    const std::time_t started = std::time(nullptr);
    unsigned long total = 0;
    bool failed = false;
    bool stored = writing;
    for (;;) {
        char block[kReadBlock];
        const qsizetype n = recvSome(*s, block, kReadBlock);
        if (n < 0)
            failed = true;
        if (n <= 0)
            break;
        if (st.readCap > 0 && qint64(total) + n > st.readCap) {
            show(w, "File too large, transfer cut off");
            stored = false;
            st.lastCut = true;
            break;
        }
        if (writing && file.write(block, n) != n)
            stored = false;
        total += static_cast<unsigned long>(n);
        showf(w, "%lu", total);
        if (st.cancel)
            break;
    }
    if (writing)
        file.close();
    if (failed) {
        show(w, "Reciving Error");
        if (total == 0)
            return 0;
    }
    long secs = long(std::time(nullptr) - started);
    if (secs <= 0)
        secs = 1;
    const char* outcome = !stored || st.cancel ? "failed" : "succeeded";
    if (total <= 1024)
        showf(w, "Received %ld bytes in %ld secs, %ld bps, transfer %s", long(total), secs,
              long(total) * 8 / secs, outcome);
    else
        showf(w, "%ld bytes received in %.2f seconds, (%3.2fKbytes/sec), transfer %s", long(total),
              double(secs), double(total) / 1024.0 / double(secs), outcome);
    st.lastWhole = stored && !failed && !st.cancel;
    return 1;
}

int SendFile(TvProgress* w, TvSocket ctrl, const char* commandText, const char* localName,
             char type)
{
    auto& st = state();
    Lock l(st.lock);
    WindowScope ws(w);
    st.savedCode = 0;
    if (!stream(ctrl) || st.inProcess.load() != 0) {
        show(w, "Sending Error");
        return 0;
    }
    // A file that cannot be read is not announced: the host would store (or replace its copy
    // with) an empty file and could well call that a success.
    {
        const QString path = localFile(localName ? localName : "");
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            show(w, "Failed to Open File");
            return 0;
        }
    }
    TvSocket data = TV_INVALID_SOCKET;
    switch (openData(w, ctrl, commandText ? commandText : "", type, &data)) {
    case DataSetup::Ok:
        break;
    case DataSetup::NoAccept:
        show(w, "Go On ...");
        return 0;
    default:
        return 0;
    }
    showf(w, "[%u] accept Tovera", unsigned(data));
    SendMass(w, data, localName, type == 'I');
    // Everything sent has reached the system's buffers; closing lets it go out, then FIN.
    drop(data);
    return ReadDisplayLine(w, ctrl);
}

int SendMass(TvProgress* w, TvSocket data, const char* localName, int)
{
    auto& st = state();
    Lock l(st.lock);
    WindowScope ws(w);
    const auto s = stream(data);
    if (!s)
        return 0;
    const QString path = localFile(localName ? localName : "");
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        show(w, "Failed to Open File");
        return 0;
    }
    InProcess busy;
    unsigned long total = 0;
    bool sent = true;
    for (;;) {
        char block[kSendBlock];
        const qint64 n = file.read(block, kSendBlock);
        if (n < 0)
            sent = false;
        if (n <= 0)
            break;
        if (sendstr(data, block, int(n)) < 0) {
            sent = false;
            break;
        }
        total += static_cast<unsigned long>(n);
        showf(w, "%lu", total);
        if (!pause(kBlockPauseMs)) {
            sent = false;
            break;
        }
    }
    file.close();
    return sent ? 1 : 0;
}

void login_retrieve(TvProgress* w, const char* name)
{
    Lock l(state().lock);
    WindowScope ws(w);
    retrieveWhole(w, name ? name : "");
}

int login_send(TvProgress* w, const char* localName, char type)
{
    auto& st = state();
    Lock l(st.lock);
    WindowScope ws(w);
    show(w, "Sending Data To Tovera");
    if (!tv::isPlainFileName(localName ? localName : "")) {
        show(w, "Failed to Open File");
        return 0;
    }
    char text[1024];
    const int n = std::snprintf(text, sizeof text, "STOR %s", localName ? localName : "");
    if (n < 0 || n >= int(sizeof text))
        return 0;
    return SendFile(w, st.ctrl, text, localName, type) == 2 ? 1 : 0;
}

char* FindName(char* line)
{
    return lastWord(line);
}

int waitfor550(TvProgress* w, TvSocket ctrl)
{
    Lock l(state().lock);
    WindowScope ws(w);
    ReadDisplayLine(w, ctrl);
    showf(w, "Got abort response = %d \n", 550);
    return 0;
}

void mytimerproc(TvProgress* w, unsigned int, uintptr_t, unsigned long)
{
    // No lock: this ends a wait that another thread may be holding the lock for.
    expire(w);
}

void myaborttimerproc(TvProgress*, unsigned int, uintptr_t, unsigned long)
{
}

void set_busy(unsigned char busy)
{
    std::lock_guard<std::mutex> l(busyLock);
    busyByte = busy;
}

unsigned char check_busy(void)
{
    std::lock_guard<std::mutex> l(busyLock);
    return busyByte;
}

} // extern "C"
