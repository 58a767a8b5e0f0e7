// The blocking client's transfers: the data connection (PORT, then the server connects to
// us), retrieving into and sending from the Message folder.

#include "FtpWaits.h"

#include "tv/InstallRoot.h"

#include <QFile>
#include <QTcpSocket>

#include <cstdio>
#include <ctime>

namespace tvftp
{

namespace
{

constexpr int kBlockPauseMs = 300;
constexpr qsizetype kReadBlock = 4000;
constexpr qsizetype kSendBlock = 512;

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

} // extern "C"
