// The blocking FTP client: one control connection per process, active-mode data connections,
// every wait sliced so that the reply time-out and cancellation can end it. This part makes
// and ends the control connection, sends commands and reads the replies.

#include "FtpReply.h"
#include "FtpWaits.h"

#include "tv/ServiceSettings.h"

#include <QHostInfo>
#include <QTcpSocket>
#include <QUdpSocket>

#include <cstring>

namespace tvftp
{

namespace
{

constexpr qsizetype kWritePiece = 1024;

quint16 servicePort(const char* service, bool* ok)
{
    *ok = true;
    // "ftp" takes the configured port, read afresh on each call. Otherwise the text must be a
    // number from 1 to 65535: "2121" is taken, while "0", "70000" and an empty or null name are
    // refused.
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
    // A numeric address needs no name lookup. A numeric IPv6 address gives a null result, since
    // the PORT command used for data connections has room for four address bytes only.
    if (direct.setAddress(name))
        return direct.protocol() == QAbstractSocket::IPv4Protocol ? direct : QHostAddress();
    if (name.isEmpty())
        return {};
    const QHostInfo info = QHostInfo::fromName(name);
    // The first IPv4 address wins. A null address tells connectsock that the host cannot be used.
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a;
    return {};
}

} // namespace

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
    // Library functions call each other while holding this lock, as DoConnect2 does here through
    // connectTCP, so the lock must allow the same thread to take it again.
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
    // Port 0 leaves the local port to the system; only the address is fixed by the settings.
    if (!settings.bindAddress.isEmpty() &&
        !s->bind(settings.bindHostAddress(), 0, QAbstractSocket::ReuseAddressHint)) {
        show(w, "Error: create socket");
        return TV_INVALID_SOCKET;
    }
    show(w, "Connecting ...");
    s->connectToHost(address, port);
    // connectToHost merely starts the attempt. A return to UnconnectedState means it was given up,
    // which ends the wait before the time-out.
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
    // Only a connected socket gets a handle, so every failure above leaves nothing to clean up in
    // the maps.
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
    // An existing connection gives TV_INVALID_SOCKET too, so the result alone does not tell it
    // from a failure. connect_fx avoids this by looking at the stored control socket first.
    if (st.connected) {
        show(w, "Already connected!");
        return TV_INVALID_SOCKET;
    }
    TvSocket s = TV_INVALID_SOCKET;
    int cls = 0;
    {
        // The busy mark covers connecting and the greeting only. It has to be gone before USER is
        // sent, because SendPacket refuses to send while it is set.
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
        // Class 1 announces that a further reply follows, such as 120 before the final 220, so
        // reading goes on. The cancel flag, set by a time-out or by DoClose, also ends the loop.
        do {
            cls = ReadDisplayLine(w, s);
        } while (cls == 1 && !st.cancel);
        st.readingGreeting = false;
    }
    if (cls == 2) {
        // Class 3 asks for the next item. A usual login is USER answered 331, then PASS answered
        // 230; a 332 after PASS leads to ACCT, and a 230 straight after USER skips both.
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
        // The handle is stored here and not in DoConnect2, so a program that calls DoConnect
        // itself has to keep the returned socket.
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
    // A handle that is not listed counts as already closed, so closing twice gives the same result
    // as closing once.
    const bool known = st.streams.count(socket) || st.listeners.count(socket);
    if (!known)
        return TV_INVALID_SOCKET;
    const auto s = stream(socket);
    const auto ls = listener(socket);
    // Listed but not returned by either lookup means that the socket belongs to another thread,
    // where Qt forbids closing it from here.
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
    // The data connection goes first. The server answers its loss on the control connection, and
    // that reply must be read before QUIT, or it would be taken for the answer to QUIT.
    if (st.data != TV_INVALID_SOCKET) {
        DoClose(w, st.data);
        st.data = TV_INVALID_SOCKET;
        show(w, "Waiting for Abort Response message. (550)\n");
        waitfor550(w, st.ctrl);
    }
    if (st.listen != TV_INVALID_SOCKET)
        drop(st.listen);
    if (st.ctrl != TV_INVALID_SOCKET) {
        // commandf also reads the reply to QUIT, so the server has answered, or the wait has
        // ended, before the socket is closed.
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
    // The class is ignored in favour of the full code: a PWD answered 257 gives 257 here and 2
    // from command.
    return state().savedCode;
}

int getreply(TvProgress* w, TvSocket ctrl, const char* text)
{
    auto& st = state();
    Lock l(st.lock);
    WindowScope ws(w);
    // Cleared first so that a command that is never sent leaves 0 and not the code of the one
    // before it.
    st.savedCode = 0;
    const char* shown = text ? text : "";
    // Only the displayed text is replaced, which keeps the password and the local address off the
    // screen. The real text goes out through SendPacket below.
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
    // The lock does not stop a progress callback, which runs on the same thread, from calling in
    // again. The busy mark does, so no command slips in between a reply's lines or into a
    // transfer.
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
    // 2500 bytes go out as 1024, 1024 and 452. A length of 0 sends nothing and returns 0.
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
    // Reset for each line, so that a set flag afterwards means this line was cut off.
    // ReadDisplayLine and DoConnect2 rely on that.
    st.cancel = false;
    st.line.clear();

    char at[kPeek];
    qsizetype peeked = 0;
    // Peeking leaves the bytes in the socket's buffer. firstReadCount can then choose how many to
    // take, and whatever belongs to the next line stays for the next call.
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
        // The line never grows past kMaxLine. The rest of an overlong line stays unread and is
        // taken as the next line.
        count = std::min(count, kMaxLine - st.line.size());
        char got[kPeek];
        const qsizetype received = recvSome(*s, got, count);
        if (received > 0)
            st.line.append(got, received);
        showf(w, "[%u] readline %u - %u - %u %s", unsigned(ctrl), unsigned(first ? peeked : 1),
              unsigned(count), unsigned(std::max<qsizetype>(received, 0)),
              cText(st.line).constData());
        // A line feed is the normal end. If the connection ends or a wait fails midway, the part
        // received so far is still evaluated.
        if (received <= 0 || st.line.endsWith('\n'))
            break;
    }
    int code = leadingCode(st.line);
    // Part of a line had arrived, so this differs from the -1 given when nothing came. 421 is the
    // standard code for a service that is closing the connection.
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
        // The depth numbers the lines of this reply for replyGoesOn. Each way out puts the entry
        // value back, so a nested or later call starts from the right count.
        ++st.depth;
        const int code = ReadLine(w, ctrl);
        if (code == -1) {
            st.depth = entryDepth;
            return -1;
        }
        const QByteArray text = cText(st.line);
        if (!text.isEmpty())
            show(w, text.constData());
        // The mark is looked for only while DoConnect2 reads the greeting. It then steers how
        // firstReadCount takes lines for the rest of the connection.
        if (st.readingGreeting && text.contains("(EXOS"))
            st.exos = true;
        // A reply cut off midway is recorded as 421, which gives class 4, instead of keeping the
        // code of a first line whose reply never finished.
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

} // extern "C"
