/*
 * Places and answers calls by a byte dialogue on the control connection. The caller connects, and
 * the callee opens its devices and sends "1"; the caller opens a second connection and gets "2",
 * then a third and gets "c". With both speech connections up the caller sends "k", starts its
 * streams and sends its nickname, while the callee starts its own streams on "k" and answers "a".
 * role_ decides which bytes count, count_ tracks the connections the callee has accepted, and
 * generation_ voids device prompts of a call that is over.
 */
#include "CallEngine.h"
#include "tv/CodePage.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace tv::voice
{

namespace
{
constexpr int kCallConnectLimitMs = 15000;
constexpr int kNickMax = 19;
constexpr int kNickRead = 20;

// Two spellings of one IPv4 address (a v4-mapped peer address included) are the same peer.
bool sameAddress(const QHostAddress& a, const QString& b)
{
    // An address with no IPv4 form, or text that is no address, matches nothing.
    bool ok = false;
    const QHostAddress other(b);
    const quint32 x = a.toIPv4Address(&ok);
    return ok && !other.isNull() && x == other.toIPv4Address();
}

QString ipText(const QHostAddress& a)
{
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : a.toString();
}
} // namespace

// ---- placing a call

void CallEngine::placeCall(const QString& peerIp, const QString& peerNick, const QString& ownNick)
{
    if (busy_ || !voicesAllowed_)
        return;
    busy_ = true;
    echoOn_ = echoLabelStop_ = false;
    audio_.setEcho(false);
    // Cut to 19 characters, which is enough for dotted IPv4 text of at most 15.
    peerIp_ = peerIp.left(kNickMax).trimmed();
    peerNick_ = peerNick.left(kNickMax);
    ownNick_ = ownNick.left(kNickMax);
    // Compared after the cut, so names alike in their first 19 characters count as the same and no
    // call is made.
    if (peerNick_ == ownNick_) {
        busy_ = false;
        return;
    }
    ++generation_;
    role_ = Role::Caller;
    setTitle(CallTexts::idleTitle());
    emit visibilityRequested(true);
    const int generation = generation_;
    // Runs at once when both devices open, otherwise after the user has answered; by then this
    // call may be over.
    openDevices(Role::Caller, [this, generation](bool ok) {
        if (generation != generation_)
            return;
        if (!ok) {
            reset();
            return;
        }
        setTitle(CallTexts::connecting());
        const QHostAddress peer(peerIp_);
        if (peer.isNull()) {
            prompts_.inform(QStringLiteral("Error"),
                            QStringLiteral("Can't Connect to requested Tovlet"));
            reset();
            return;
        }
        auto* socket = new QTcpSocket(this);
        control_ = socket;
        if (!bind_.isNull() && bind_ != QHostAddress::Any)
            socket->bind(bind_);
        connect(socket, &QTcpSocket::connected, this, [this, socket] {
            if (socket != control_)
                return;
            connectTimer_.stop();
            watchControl(socket);
        });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
            // An active timer means we are still connecting. Later errors are left to the
            // disconnected handler in watchControl().
            if (socket != control_ || !connectTimer_.isActive())
                return;
            connectTimer_.stop();
            prompts_.inform(QStringLiteral("Error"),
                            QStringLiteral("Can't Connect to requested Tovlet"));
            setTitle(CallTexts::idleTitle());
            closeCallSockets();
            reset();
        });
        connectTimer_.start(kCallConnectLimitMs);
        socket->connectToHost(peer, ports_.call);
    });
}

void CallEngine::watchControl(QTcpSocket* socket)
{
    connect(socket, &QTcpSocket::readyRead, this, &CallEngine::onControlReadable,
            Qt::UniqueConnection);
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        // The peer closed the control connection: close our end too. Before the streams
        // run nothing else would end the set-up, so it ends here.
        if (socket != control_)
            return;
        // Cleared first so that closeCallSockets() below skips this socket, which is already
        // scheduled for deletion.
        control_ = nullptr;
        socket->deleteLater();
        if (!sender_ && role_ != Role::None && busy_) {
            closeCallSockets();
            stopStreams();
            reset();
        }
    });
}

void CallEngine::sendControl(const QByteArray& bytes)
{
    if (control_ && control_->state() == QAbstractSocket::ConnectedState)
        control_->write(bytes);
}

void CallEngine::onControlReadable()
{
    // control_ is tested again each round because a byte such as "f" or "e" makes onControlByte()
    // clear it.
    while (control_ && control_->bytesAvailable() > 0) {
        // Set by "k": what follows that byte is text, not commands.
        if (expectNick_) {
            expectNick_ = false;
            const QString nick = tv::fromWire(control_->read(kNickRead));
            peerNick_ = nick.left(kNickMax);
            setTitle(CallTexts::connectedTo(peerNick_));
            connected_ = true;
            setupTimer_.stop();
            emit stateChanged();
            continue;
        }
        char c = 0;
        if (!control_->getChar(&c))
            break;
        onControlByte(c);
    }
}

void CallEngine::connectSpeech(QTcpSocket*& slot)
{
    auto* socket = new QTcpSocket(this);
    slot = socket;
    if (!bind_.isNull() && bind_ != QHostAddress::Any)
        socket->bind(bind_);
    connect(socket, &QTcpSocket::connected, this, &CallEngine::tryStartCaller);
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
        // Only errors before the streams start abort the call, and a socket already dropped from
        // its slot is ignored.
        if (socket == sendSocket_ || socket == receiveSocket_)
            if (!sender_ && !receiver_)
                abortCall();
    });
    socket->connectToHost(QHostAddress(peerIp_), ports_.call);
}

void CallEngine::onControlByte(char c)
{
    switch (c) {
    case '1':
        // A repeated "1" is ignored once sendSocket_ is set, and "2" counts only after "1", so the
        // caller's connections keep the order by which the callee tells them apart.
        if (role_ == Role::Caller && !sendSocket_) {
            QTcpSocket* s = nullptr;
            connectSpeech(s);
            sendSocket_ = s;
        }
        break;
    case '2':
        if (role_ == Role::Caller && sendSocket_ && !receiveSocket_) {
            QTcpSocket* s = nullptr;
            connectSpeech(s);
            receiveSocket_ = s;
        }
        break;
    case 'c':
        if (role_ == Role::Caller) {
            // The callee may accept before our socket reports connected, so the wish to start is
            // kept and tryStartCaller() runs again from each connected signal.
            startPending_ = true;
            tryStartCaller();
        }
        break;
    case 'k':
        // count_ 3 means control and both speech connections are in place.
        if (role_ == Role::Callee && count_ == 3 && !sender_) {
            expectNick_ = true;
            // The second connection carries the caller's speech to us.
            if (startStreams(sendSocket_, receiveSocket_)) {
                sendControl("a");
            } else {
                sendControl("f");
                stopStreams();
                reset();
            }
        }
        break;
    case 'a':
        if (role_ == Role::Caller && sender_) {
            setTitle(CallTexts::connectedTo(peerNick_));
            connected_ = true;
            emit stateChanged();
        }
        break;
    case 'b':
    case 'v':
        if (role_ == Role::Caller) {
            // The callee sends "b" or "v" before any "1", so no streams exist yet and closing the
            // sockets is enough.
            if (c == 'b')
                prompts_.inform(QStringLiteral("Tovlet Busy"),
                                QStringLiteral("The Tovlet you are trying to call is currently "
                                               "Busy in another call"));
            else
                prompts_.inform(QStringLiteral("Error"),
                                QStringLiteral("The Tovlet you are trying to call can't recieve "
                                               "voice right now"));
            closeCallSockets();
            reset();
        }
        break;
    case 'f':
    case 's':
        failCall();
        break;
    case 'e':
        // Unlike "f" and "s", a hang-up does not go through failCall(): the speech sockets, the
        // streams and busy_ are left as they are here.
        connected_ = false;
        emit visibilityRequested(false);
        count_ = 0;
        echoOn_ = echoLabelStop_ = false;
        audio_.setEcho(false);
        audio_.stopCapture();
        peerIp_.clear();
        if (control_) {
            QTcpSocket* s = control_;
            control_ = nullptr;
            // Keeps our own close from running the disconnected handler.
            s->disconnect(this);
            s->close();
            s->deleteLater();
        }
        emit stateChanged();
        break;
    default:
        break;
    }
}

void CallEngine::tryStartCaller()
{
    if (!startPending_ || !sendSocket_ || !receiveSocket_ ||
        sendSocket_->state() != QAbstractSocket::ConnectedState ||
        receiveSocket_->state() != QAbstractSocket::ConnectedState)
        return;
    startPending_ = false;
    sendControl("k");
    if (!startStreams(sendSocket_, receiveSocket_)) {
        sendControl("f");
        stopStreams();
        reset();
        return;
    }
    sendControl(tv::toWire(ownNick_));
}

// ---- answering

void CallEngine::onCallConnection()
{
    while (callListener_ && callListener_->hasPendingConnections()) {
        QTcpSocket* socket = callListener_->nextPendingConnection();
        socket->setParent(this);
        const QHostAddress from = socket->peerAddress();
        if (busy_) {
            // count_ says how many of the peer's connections are in: at 1 the next is the caller's
            // send side, at 2 its receive side. The address is what tells the peer from a new
            // caller.
            const bool fromPeer = role_ == Role::Callee && sameAddress(from, peerIp_);
            if (fromPeer && count_ == 1) {
                // The caller's send connection: it carries the caller's speech to us.
                receiveSocket_ = socket;
                count_ = 2;
                sendControl("2");
            } else if (fromPeer && count_ == 2) {
                // The caller's receive connection: our speech goes out on it.
                sendSocket_ = socket;
                count_ = 3;
                sendControl("c");
            } else if (fromPeer) {
                socket->abort(); // a fourth connection from the peer is ignored
                socket->deleteLater();
            } else {
                socket->write("b");
                socket->flush();
                // Unlike abort(), this lets the "b" go out before the connection closes.
                socket->disconnectFromHost();
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
            continue;
        }
        busy_ = true;
        ++generation_;
        role_ = Role::Callee;
        echoOn_ = echoLabelStop_ = false;
        audio_.setEcho(false);
        emit visibilityRequested(true);
        control_ = socket;
        watchControl(socket);
        setTitle(CallTexts::connecting());
        const int generation = generation_;
        // The address is captured by value, since the socket can be gone by the time a prompt is
        // answered.
        openDevices(Role::Callee, [this, generation, from](bool ok) {
            if (generation != generation_)
                return;
            if (!ok) {
                sendControl("v");
                // closeCallSockets() aborts, which would discard an unsent "v".
                if (control_)
                    control_->flush();
                closeCallSockets();
                reset();
                return;
            }
            if (!control_) { // the caller went away while we asked the user
                reset();
                return;
            }
            // Address and count are set before "1" goes out, because that byte makes the caller
            // open the connection that is matched against them.
            peerIp_ = ipText(from);
            count_ = 1;
            sendControl("1");
            setupTimer_.start(kCallConnectLimitMs);
        });
        emit stateChanged();
    }
}

} // namespace tv::voice
