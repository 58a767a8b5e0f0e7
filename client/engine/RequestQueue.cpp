/*
 * Sends queued requests one at a time through a chain of callbacks. An accepted request enters
 * through append, which starts a cycle when none is running: startCycle looks up the host,
 * onLookedUp opens the socket, onConnected writes the head of the queue, onReadyRead stores the
 * answer, and onDisconnected ends the cycle and begins the next if requests remain. The members
 * socket_ and lookingUp_ together mark a cycle in progress, so that two never overlap. A failure
 * along the way goes to drop, which empties the whole queue and not just the failing request.
 */
#include "RequestQueue.h"

#include "Net.h"

#include "Records.h"
#include "tv/Caret.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>

namespace tv::client
{

RequestQueue::RequestQueue(QString host, quint16 port, QHostAddress bindAddress, QString folder,
                           QObject* parent)
    : QObject(parent), host_(std::move(host)), port_(port), bind_(std::move(bindAddress)),
      folder_(std::move(folder))
{
    // One shot per wait: the timer is started when connecting begins and started again on
    // connection and on arriving data, so the limit measures silence and not the total length of a
    // transfer. The host lookup runs before the first start and is not covered by it.
    stall_.setSingleShot(true);
    stall_.setInterval(30000);
    connect(&stall_, &QTimer::timeout, this,
            [this] { drop(QStringLiteral("Connection timed out\r\n")); });
}

QString RequestQueue::productListFileName(const QString& folder, int categoryId)
{
    return folder + u'/' + QString::number(categoryId) + QStringLiteral(".txt");
}

bool RequestQueue::queueProductListRequest(int categoryId)
{
    if (!validCategory(categoryId))
        return false;
    // Category 12 gives the line "G:12" followed by CR LF.
    Request r{Kind::ProductList, "G:" + QByteArray::number(categoryId) + "\r\n", categoryId};
    return append(std::move(r));
}

namespace
{

// Empty text is refused before the conversion, because decimalValue would turn it into 0 and let
// it pass.
bool nonNegative(const QString& text)
{
    return !text.isEmpty() && decimalValue(toWire(text)) >= 0;
}

// Builds the line shared by both directory requests. The product text follows the count only when
// the count is positive: count 3 with text "7" ends the line in "3^7", while count 0 ends it in
// "0" and ignores the text.
QByteArray directoryLine(const char* prefix, const QString& number, int categoryId,
                         const QString& nickname, const QString& country, const QString& ip,
                         int count, const QByteArray& productText)
{
    QByteArray line = prefix;
    line += buildCaret(QByteArrayList{toWire(number), toWire(nickname),
                                      QByteArray::number(categoryId), toWire(country), toWire(ip)});
    line += QByteArray::number(count);
    if (count > 0) {
        line += '^';
        line += productText;
    }
    line += "\r\n";
    return line;
}

} // namespace

bool RequestQueue::queueRegistration(const QString& number, int categoryId, const QString& nickname,
                                     const QByteArray& productCategoryText, int count,
                                     const QString& country, const QString& ipText)
{
    if (!nonNegative(number) || !nonNegative(country) || !validCategory(categoryId) ||
        nickname.size() < 2 || (count > 0 && productCategoryText.isEmpty()) || ipText.size() < 7)
        return false;
    return append({Kind::Registration,
                   directoryLine("A:", number, categoryId, nickname, country, ipText, count,
                                 productCategoryText),
                   categoryId});
}

// Applies the checks of queueRegistration except the one for the IP, since the line carries a
// fixed loopback address in that field.
bool RequestQueue::queueDeregistration(const QString& number, int categoryId,
                                       const QString& nickname,
                                       const QByteArray& productCategoryText, int count,
                                       const QString& country)
{
    if (!nonNegative(number) || !nonNegative(country) || !validCategory(categoryId) ||
        nickname.size() < 2 || (count > 0 && productCategoryText.isEmpty()))
        return false;
    return append({Kind::Deregistration,
                   directoryLine("E:", number, categoryId, nickname, country,
                                 QStringLiteral("127.0.0.1"), count, productCategoryText),
                   categoryId});
}

bool RequestQueue::append(Request r)
{
    queue_.push_back(std::move(r));
    // A request can be alone in the queue while the socket of the one before it is still open,
    // because onConnected removes a request once its line is written. The socket and lookup tests
    // make it wait; onDisconnected then starts its cycle.
    if (queue_.size() == 1 && !socket_ && !lookingUp_)
        startCycle();
    return true;
}

void RequestQueue::startCycle()
{
    emit diagnostic(QStringLiteral("----- FIND HOST -----\r\n"));
    emit diagnostic(QStringLiteral("Calling WSAAsyncGetHostByName() to find server\r\n"));
    lookingUp_ = true;
    // The timer is shared with the callback because the lookup finishes after this function has
    // returned.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    lookupId_ = QHostInfo::lookupHost(host_, this, [this, started](const QHostInfo& info) {
        emit diagnostic(QStringLiteral("SM_GETHOST message received\r\n"));
        emit diagnostic(
            QStringLiteral("WSAAsyncGetHostByName() took %1 milliseconds to complete\r\n")
                .arg(started->elapsed()));
        onLookedUp(info.lookupId(), info.addresses(), info.error() != QHostInfo::NoError,
                   int(info.error()));
    });
}

void RequestQueue::onLookedUp(int lookupId, const QList<QHostAddress>& addresses, bool error,
                              int code)
{
    // Ignores the answer of an abandoned lookup. The lookup itself is not cancelled by drop, which
    // only sets lookupId_ to -1, so a late answer no longer matches and cannot open a socket.
    if (lookupId != lookupId_)
        return;
    lookingUp_ = false;
    const QHostAddress target = firstIpv4(addresses);
    // A lookup may succeed and still yield no usable IPv4 address; that ends the cycle too, and
    // the message then shows code 0.
    if (error || target.isNull()) {
        drop(QStringLiteral("WSAAsyncGetHostByName() error: %1\r\n").arg(code));
        return;
    }
    if (queue_.empty())
        return;
    emit diagnostic(QStringLiteral("Server found OK\r\n\r\n"));
    emit diagnostic(QStringLiteral("----- CONNECT TO HOST -----\r\n"));
    emit diagnostic(QStringLiteral("Calling socket(AF_INET, SOCK_STREAM, 0);\r\n"));
    auto* s = new QTcpSocket(this);
    // Stored before the bind, so that drop can find and release the socket if binding fails.
    socket_ = s;
    if (!bindOutgoing(*s, bind_)) {
        drop(QStringLiteral("Could not create a socket\r\n"));
        return;
    }
    connect(s, &QTcpSocket::connected, this, &RequestQueue::onConnected);
    connect(s, &QTcpSocket::readyRead, this, &RequestQueue::onReadyRead);
    connect(s, &QTcpSocket::disconnected, this, &RequestQueue::onDisconnected);
    connect(s, &QTcpSocket::errorOccurred, this, &RequestQueue::onError);
    emit diagnostic(QStringLiteral("Calling WSAAsyncSelect()\r\n"));
    emit diagnostic(QStringLiteral("Calling connect()\r\n"));
    emit diagnostic(QStringLiteral("WSAEWOULDBLOCK IN CONNECT\r\n"));
    emit diagnostic(QStringLiteral("\r\n----- PROCESS MESSAGES -----\r\n"));
    stall_.start();
    s->connectToHost(target, port_);
}

void RequestQueue::onConnected()
{
    emit diagnostic(QStringLiteral("FD_CONNECT notification received\r\n"));
    stall_.start();
    if (queue_.empty() || !socket_)
        return;
    Request& head = queue_.front();
    const qint64 sent = socket_->write(head.line);
    socket_->flush(); // out now: a closing window ends right after this line
    // Copied now because head refers into the queue and is no longer valid after pop_front.
    const Kind kind = head.kind;
    const int category = head.categoryId;
    if (sent == head.line.size()) {
        queue_.pop_front();
    } else {
        // The count is kept in the request, so it carries over to a later connection. The tenth
        // failure, or the first with an error other than TemporaryError, gives up the whole queue.
        ++head.failures;
        const bool wouldBlock = socket_->error() == QAbstractSocket::TemporaryError;
        if (head.failures >= 10 || !wouldBlock) {
            if (kind != Kind::ProductList)
                emit registrationLineDone();
            drop(QStringLiteral("would block\r\n"));
            return;
        }
        emit diagnostic(QStringLiteral("would block\r\n"));
    }
    if (kind != Kind::ProductList) {
        emit registrationLineDone();
        return;
    }
    listFile_ = productListFileName(folder_, category);
    listBytes_ = 0;
    // Empties the file before the first bytes come. onReadyRead opens it in append mode for each
    // chunk, so without this step the new list would land behind the old one.
    QFile f(listFile_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        drop(QStringLiteral("could not open file\r\n"));
}

void RequestQueue::onReadyRead()
{
    if (!socket_)
        return;
    stall_.start();
    while (socket_ && socket_->bytesAvailable() > 0) {
        const QByteArray chunk = socket_->read(511);
        if (chunk.isEmpty())
            break;
        if (listFile_.isEmpty())
            continue; // no product list requested yet: the answer is discarded
        // Tested before writing, so a chunk that would cross the cap is refused whole. With
        // 4194000 bytes stored, a chunk of 304 just reaches 4194304 and is kept, while one of 511
        // ends the answer.
        if (listBytes_ + chunk.size() > kProductListMaxBytes) {
            stopOversizedAnswer();
            return;
        }
        QFile f(listFile_);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            emit diagnostic(QStringLiteral("could not open file\r\n"));
            continue;
        }
        listBytes_ += f.write(chunk);
    }
}

void RequestQueue::stopOversizedAnswer()
{
    // The list that came so far is kept and loaded as if the server had closed; the rest is
    // refused so that neither the file nor the memory of the list grows without end.
    emit diagnostic(
        QStringLiteral("The product list answer passed %1 bytes: the rest was refused\r\n")
            .arg(kProductListMaxBytes));
    finishSocket();
    emit connectionClosed();
    // A handler of connectionClosed may already have queued a request and so started a cycle.
    // lookingUp_ is then set, and this test keeps a second cycle from starting beside it.
    if (!queue_.empty() && !socket_ && !lookingUp_)
        startCycle();
}

void RequestQueue::onDisconnected()
{
    if (!socket_)
        return;
    emit diagnostic(QStringLiteral("FD_CLOSE notification received\r\n"));
    // Takes what is still buffered in the socket, which the abort in finishSocket would discard.
    onReadyRead();
    if (!socket_)
        return; // the last bytes passed the cap: that already ended the answer
    finishSocket();
    emit connectionClosed();
    if (!queue_.empty() && !socket_ && !lookingUp_) {
        emit diagnostic(QStringLiteral("starting another request\r\n"));
        startCycle();
    }
}

void RequestQueue::onError(QAbstractSocket::SocketError e)
{
    // A server that closes after its answer is the normal end of a cycle; treating it as an error
    // would clear the requests still waiting.
    if (e == QAbstractSocket::RemoteHostClosedError)
        return; // the close notification follows
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState)
        emit diagnostic(QStringLiteral("recv() error: %1\r\n").arg(int(e)));
    else
        emit diagnostic(QStringLiteral("Error connecting\r\n"));
    drop(QString());
}

// Clears socket_ and cuts the signals before abort, since abort can emit disconnected and would
// otherwise lead back into onDisconnected. Deletion is deferred because this often runs inside a
// signal of that same socket.
void RequestQueue::finishSocket()
{
    stall_.stop();
    if (QTcpSocket* s = socket_) {
        socket_ = nullptr;
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}

// Resets all cycle state before emitting dropped, so that a handler can queue a new request at
// once and have it start a fresh cycle.
void RequestQueue::drop(const QString& why)
{
    if (!why.isEmpty())
        emit diagnostic(why);
    queue_.clear();
    lookingUp_ = false;
    lookupId_ = -1;
    finishSocket();
    emit dropped();
}

} // namespace tv::client
