// winbus framing, endpoint names and the senders.
#include "tv/Winbus.h"

#include "tv/InstallRoot.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tv::winbus
{

namespace
{

// A local connect either succeeds at once or the endpoint is busy beyond help; a window
// that posts must never wait long for another program.
constexpr int ConnectMs = 500;
// The whole time isVisible() allows for an answer, however many pieces it comes in.
constexpr int ReplyMs = 500;
// Longest pause between two looks while waiting for a window to come or go.
constexpr int PollMs = 20;

void putInt(QByteArray& out, std::int32_t v)
{
    // Most significant byte first, so 258 is written as 00 00 01 02.
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

std::int32_t getInt(const char* p)
{
    // Reads four bytes unchecked; decode() tests the sizes before it calls this.
    return qFromBigEndian<std::int32_t>(p);
}

#ifndef Q_OS_WIN
// Sockets live in a folder only the user can enter, so no other user can reach an
// endpoint or plant one under a name the suite will look up.
QString privateSocketDir()
{
    const QString dir =
        QDir::tempPath() + QStringLiteral("/tovera-wb-") + QString::number(::getuid());
    // The result of mkdir is not looked at, since the folder usually exists already; what counts
    // is what lstat finds there.
    const QByteArray path = QFile::encodeName(dir);
    ::mkdir(path.constData(), 0700);
    struct stat st {
    };
    // lstat does not follow links, so a link under this name fails the directory test, as does a
    // folder of another owner.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    // A folder open to group or others is narrowed to its owner, or refused if that fails.
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return {};
    return dir;
}
#endif

QString userKey()
{
#ifdef Q_OS_WIN
    return qEnvironmentVariable("USERNAME").toLower();
#else
    return QString::number(::getuid());
#endif
}

QString rootKey()
{
    const QString root = installRoot();
    // Resolving links lets programs started through different paths to one installation agree on
    // its names. The result is empty for a path that does not exist, hence the fallback.
    QString canonical = QFileInfo(root).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QDir(root).absolutePath());
#ifdef Q_OS_WIN
    canonical = canonical.toLower();
#endif
    return canonical;
}

// True means that something accepted the connection, not that it acted on the frame. An empty
// frame makes this a mere test for a listener.
bool send(const QString& name, const QByteArray& frame)
{
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(ConnectMs))
        return false;
    if (!frame.isEmpty()) {
        socket.write(frame);
        // One wait may write just a part of the frame, so it is repeated until the buffer is empty
        // or a wait fails.
        while (socket.bytesToWrite() > 0)
            if (!socket.waitForBytesWritten(ConnectMs))
                break;
    }
    socket.disconnectFromServer();
    // The socket may have closed at once, and waiting on an unconnected socket is an error in Qt.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(ConnectMs);
    return true;
}

PostObserver& postObserver()
{
    // One observer for the whole program, created on first use; setPostObserver() assigns through
    // this reference without a lock.
    static PostObserver observer;
    return observer;
}

// Without a title, the class name, else the first numbered place that answers (the first
// window of a class that may be open several times may have gone before the others).
bool sendToClass(const QString& cls, const QString& title, const QByteArray& frame)
{
    if (send(serverName(cls, title), frame))
        return true;
    if (!title.isEmpty())
        return false;
    for (int place = 1; place <= MaxInstances; ++place)
        if (send(placeName(cls, place), frame))
            return true;
    return false;
}

bool post(const QString& cls, const QString& title, const Message& message)
{
    // Told before sending, and so also of messages that reach no window. find() goes round this
    // function and is not reported.
    if (postObserver())
        postObserver()(cls, title, message);
    return sendToClass(cls, title, encode(message));
}

int postAll(const QString& cls, const Message& message)
{
    if (postObserver())
        postObserver()(cls, {}, message);
    const QByteArray frame = encode(message);
    int reached = 0;
    // Goes through all the places even after a miss, as a closed window may leave a gap between
    // two open ones.
    for (int place = 1; place <= MaxInstances; ++place)
        reached += send(placeName(cls, place), frame) ? 1 : 0;
    // The plain name is tried only when no place answered, so a window is not sent the message
    // under both names.
    if (reached == 0 && send(serverName(cls), frame))
        reached = 1;
    return reached;
}
} // namespace

QByteArray encode(const Message& message)
{
    QByteArray body;
    // The body starts with one byte for the kind. A Command with id 7 has a body of 5 bytes, and
    // its frame is 00 00 00 05, the kind, then 00 00 00 07.
    body.append(char(message.kind));
    switch (message.kind) {
    case Kind::Command:
        putInt(body, message.id);
        break;
    case Kind::SetText:
    case Kind::AddString:
        putInt(body, message.id);
        body.append(message.text.toUtf8());
        break;
    case Kind::Answer:
        body.append(char(message.flag ? 1 : 0));
        break;
    case Kind::Geometry:
        putInt(body, message.rect.x());
        putInt(body, message.rect.y());
        putInt(body, message.rect.width());
        putInt(body, message.rect.height());
        break;
    case Kind::Close:
    case Kind::Destroy:
    case Kind::QueryVisible:
        break;
    }
    QByteArray frame;
    putInt(frame, std::int32_t(body.size()));
    return frame + body;
}

Decoded decode(QByteArrayView bytes)
{
    // An incomplete frame returns this result as constructed; the caller adds more bytes and
    // decodes again from the start.
    Decoded d;
    if (bytes.size() < 4)
        return d;
    const std::int32_t length = getInt(bytes.data());
    // Tested before waiting for the body, so a senseless length cannot keep a reader collecting
    // bytes.
    if (length < 0 || length > MaxFrame) {
        d.status = DecodeStatus::Oversized;
        return d;
    }
    if (bytes.size() < 4 + length)
        return d;
    // Set before the body is judged, so a caller can step over a malformed frame. The status stays
    // Malformed through each early return below and turns Ok only at the end.
    d.consumed = 4 + length;
    d.status = DecodeStatus::Malformed;
    if (length < 1)
        return d;
    // The payload follows the 4 length bytes and the kind byte: a length of 5 leaves 4 bytes from
    // offset 5.
    const QByteArrayView body = bytes.sliced(5, length - 1);
    Message& m = d.message;
    m.kind = Kind(std::uint8_t(bytes[4]));
    switch (m.kind) {
    case Kind::Command:
        if (body.size() != 4)
            return d;
        m.id = getInt(body.data());
        break;
    case Kind::SetText:
    case Kind::AddString:
        // Exactly 4 bytes is valid here and means an empty text.
        if (body.size() < 4)
            return d;
        m.id = getInt(body.data());
        m.text = QString::fromUtf8(body.sliced(4));
        break;
    case Kind::Answer:
        if (body.size() != 1)
            return d;
        m.flag = body[0] != 0;
        break;
    case Kind::Geometry:
        if (body.size() != 16)
            return d;
        // The order of the four numbers must match encode(): left, top, width, height.
        m.rect = QRect(getInt(body.data()), getInt(body.data() + 4), getInt(body.data() + 8),
                       getInt(body.data() + 12));
        break;
    case Kind::Close:
    case Kind::Destroy:
    case Kind::QueryVisible:
        if (!body.isEmpty())
            return d;
        break;
    // A kind byte that names no known kind ends up here and stays Malformed.
    default:
        return d;
    }
    d.status = DecodeStatus::Ok;
    return d;
}

QString serverName(const QString& cls, const QString& title)
{
    // Sender and receiver must build the same key, so user, installation, class and title all have
    // to agree. The line breaks keep neighbouring parts from running together.
    const QByteArray key = (QStringLiteral("tovera-winbus\n") + userKey() + u'\n' + rootKey() +
                            u'\n' + cls + u'\n' + title)
                               .toUtf8();
    // 128 bits of the hash keep Unix socket paths short and names unique enough.
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex())
            .left(32);
#ifdef Q_OS_WIN
    return QStringLiteral("tovera-wb-") + hash;
#else
    const QString dir = privateSocketDir();
    // An empty name tells callers that there is no usable socket folder; send() and isVisible()
    // then fail without connecting.
    return dir.isEmpty() ? QString() : dir + u'/' + hash;
#endif
}

QString placeName(const QString& cls, int place)
{
    // The leading line break keeps place 2 apart from a window whose title is simply "#2".
    return serverName(cls, QStringLiteral("\n#") + QString::number(place));
}

bool find(const QString& cls, const QString& title)
{
    return sendToClass(cls, title, {});
}

int postCloseAll(const QString& cls)
{
    return postAll(cls, {Kind::Close, 0, {}, false, {}});
}

int postDestroyAll(const QString& cls)
{
    return postAll(cls, {Kind::Destroy, 0, {}, false, {}});
}

void setPostObserver(PostObserver observer)
{
    postObserver() = std::move(observer);
}

bool postCommand(const QString& cls, int id, const QString& title)
{
    return post(cls, title, {Kind::Command, id, {}, false, {}});
}

bool setText(const QString& cls, int control, const QString& text, const QString& title)
{
    return post(cls, title, {Kind::SetText, control, text, false, {}});
}

bool addString(const QString& cls, int control, const QString& text, const QString& title)
{
    return post(cls, title, {Kind::AddString, control, text, false, {}});
}

bool postClose(const QString& cls, const QString& title)
{
    return post(cls, title, {Kind::Close, 0, {}, false, {}});
}

bool postDestroy(const QString& cls, const QString& title)
{
    return post(cls, title, {Kind::Destroy, 0, {}, false, {}});
}

bool postGeometry(const QString& cls, const QRect& rect, const QString& title)
{
    // An empty rectangle is turned away before the observer hears of it.
    if (rect.width() <= 0 || rect.height() <= 0)
        return false;
    return post(cls, title, {Kind::Geometry, 0, {}, false, rect});
}

std::optional<bool> isVisible(const QString& cls, const QString& title)
{
    // Asks this one name and does not fall back to the numbered places as the posting functions
    // do. No value means that no answer came, which differs from a window saying it is hidden.
    const QString name = serverName(cls, title);
    if (name.isEmpty())
        return std::nullopt;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(ConnectMs))
        return std::nullopt;
    socket.write(encode({Kind::QueryVisible, 0, {}, false, {}}));
    QDeadlineTimer deadline(ReplyMs);
    QByteArray buffer;
    while (!deadline.hasExpired()) {
        // The answer may arrive in pieces, so bytes are gathered until a whole frame decodes.
        buffer += socket.readAll();
        const Decoded d = decode(buffer);
        if (d.status == DecodeStatus::Ok && d.message.kind == Kind::Answer) {
            socket.disconnectFromServer();
            return d.message.flag;
        }
        // A broken frame, or a whole one that is no Answer, ends the wait.
        if (d.status != DecodeStatus::NeedMore)
            break;
        // A peer may answer and close at once, so a closed connection ends the wait only when no
        // bytes are left to read.
        if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        // At least 1 ms, because a negative time would wait without limit.
        socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    socket.abort();
    return std::nullopt;
}

bool waitForWindow(const QString& cls, int msTimeout, const QString& title)
{
    QDeadlineTimer deadline(std::max(0, msTimeout));
    // Looking once before the loop gives even a timeout of 0 a real answer.
    if (find(cls, title))
        return true;
    const bool hasLoop = QThread::currentThread()->eventDispatcher() != nullptr;
    while (!deadline.hasExpired()) {
        const int step =
            int(std::min<qint64>(PollMs, std::max<qint64>(1, deadline.remainingTime())));
        // A thread with an event dispatcher keeps handling its events while it waits, so other
        // code of the caller may run in here; a plain thread just sleeps.
        if (hasLoop) {
            QEventLoop loop;
            QTimer::singleShot(step, &loop, &QEventLoop::quit);
            loop.exec();
        } else {
            QThread::msleep(step);
        }
        if (find(cls, title))
            return true;
    }
    return false;
}

bool waitForWindowGone(const QString& cls, int msTimeout, const QString& title)
{
    QDeadlineTimer deadline(std::max(0, msTimeout));
    while (find(cls, title)) {
        // Checked after a look has found the window, so one that vanishes during the last pause
        // still counts as gone.
        if (deadline.hasExpired())
            return false;
        // Sleeps without handling events, unlike waitForWindow(). With 7 ms left it sleeps 7, not
        // 20.
        QThread::msleep(
            unsigned(std::min<qint64>(PollMs, std::max<qint64>(1, deadline.remainingTime()))));
    }
    return true;
}

} // namespace tv::winbus
