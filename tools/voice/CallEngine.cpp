/*
 * Runs one voice session at a time, either a two-way call or a public message, with busy_ keeping
 * them apart because they share the rings outgoing_ and incoming_. A call is set up over a control
 * connection by one-byte codes, which lead the caller to open two speech connections before both
 * sides start their streams. Microphone blocks then pass through outgoing_ to the sender, received
 * ones through incoming_ to the player. Prompts are answered later, so generation_ exposes answers
 * that belong to an earlier session. A failed set-up ends in reset(), while running streams end
 * through their callbacks.
 */
#include "CallEngine.h"

#include "PublicStreams.h"
#include "Tv_EncDec.h"
#include "VoicePacket.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace tv::voice
{

namespace
{
constexpr int kCallConnectLimitMs = 15000;
constexpr int kPublicLimitMs = 15000;
// A public recording holds at most 15 seconds of whole capture buffers.
constexpr int kPublicBlocks = 15000 / 225;
constexpr int kClosingLimitMs = 15000;
constexpr int kNickMax = 19;
constexpr int kNickRead = 20;

QString firstInputText(bool calling)
{
    return calling ? QStringLiteral("  Another application is recording voice. Close this "
                                    "application and press OK")
                   : QStringLiteral("  Another Tovlet is trying to connect you via Voice, but "
                                    "another application is currently recording voice. Close "
                                    "this application and press OK");
}

QString firstOutputText(bool calling)
{
    return calling ? QStringLiteral("  Another application is playing audio. Close this "
                                    "application and press OK")
                   : QStringLiteral("  Another Tovlet is trying to connect you via Voice, but "
                                    "another application is playing audio. Close this "
                                    "application and press OK");
}

// Two spellings of one IPv4 address (a v4-mapped peer address included) are the same peer.
bool sameAddress(const QHostAddress& a, const QString& b)
{
    // An address with no IPv4 form leaves ok false and never matches. Text that is empty or
    // malformed gives a null address, so once peerIp_ is cleared nobody counts as the peer.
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

CallEngine::CallEngine(AudioDevices& devices, QHostAddress bind, VoicePrompts& prompts,
                       QObject* parent)
    : CallEngine(devices, std::move(bind), prompts, Ports{}, parent)
{
}

CallEngine::CallEngine(AudioDevices& devices, QHostAddress bind, VoicePrompts& prompts, Ports ports,
                       QObject* parent)
    : QObject(parent), devices_(devices), bind_(std::move(bind)), prompts_(prompts), ports_(ports),
      audio_(devices, outgoing_, incoming_, this), title_(CallTexts::idleTitle())
{
    lpc10init();
    connectTimer_.setSingleShot(true);
    connect(&connectTimer_, &QTimer::timeout, this, [this] {
        prompts_.inform(QStringLiteral("Error"),
                        QStringLiteral("Can't Connect to requested Tovlet"));
        setTitle(CallTexts::idleTitle());
        closeCallSockets();
        reset();
    });
    publicTimer_.setSingleShot(true);
    connect(&publicTimer_, &QTimer::timeout, this, [this] { stopPublicRecording(); });
    connect(&audio_, &VoiceAudio::blockCaptured, this, [this] {
        if (sender_)
            sender_->wake();
    });
    connect(&audio_, &VoiceAudio::captureFinished, this, &CallEngine::onCaptureFinished);
    connect(&audio_, &VoiceAudio::playbackFinished, this, [this] {
        busy_ = false;
        publicMode_ = false;
        emit publicMessagePlayed();
        emit stateChanged();
    });
}

CallEngine::~CallEngine()
{
    // The streams are destroyed here, while the rings and audio_ they were built on still exist.
    // receiver_ goes before player_ because its callback holds a plain pointer to the player.
    closing_ = true;
    sender_.reset();
    receiver_.reset();
    player_.reset();
    publicSender_.reset();
    publicReceiver_.reset();
    retiring_.clear();
}

void CallEngine::probeDevices()
{
    micUsable_ = devices_.openInput() != nullptr;
    auto output = devices_.openOutput();
    speakerUsable_ = output != nullptr;
    if (output)
        output->setVolume(audio::DefaultVolume);
    emit stateChanged();
}

// server is replaced only after listen() has succeeded, so a failed try leaves it as it was. The
// port alone decides which handler is connected, which is why the two ports must differ.
bool CallEngine::openListener(std::unique_ptr<QTcpServer>& server, quint16 port)
{
    auto s = std::make_unique<QTcpServer>();
    s->setMaxPendingConnections(5);
    if (!s->listen(bind_, port))
        return false;
    server = std::move(s);
    if (port == ports_.call)
        connect(server.get(), &QTcpServer::newConnection, this, &CallEngine::onCallConnection);
    else
        connect(server.get(), &QTcpServer::newConnection, this, &CallEngine::onPublicConnection);
    return true;
}

bool CallEngine::listen()
{
    // Both or neither: if the public port cannot be opened, the call listener that was already
    // open is closed again and the allowed flags stay untouched.
    if (!openListener(callListener_, ports_.call) ||
        !openListener(publicListener_, ports_.publicVoice)) {
        callListener_.reset();
        publicListener_.reset();
        return false;
    }
    voicesAllowed_ = publicAllowed_ = true;
    return true;
}

bool CallEngine::toggleVoices()
{
    if (voicesAllowed_) {
        callListener_.reset();
        publicListener_.reset();
        voicesAllowed_ = publicAllowed_ = false;
        return true;
    }
    if (!callListener_ && !openListener(callListener_, ports_.call))
        return false;
    // The public listener may be open already, since togglePublicVoices() works while voices are
    // off; a second listen on the same port would fail.
    if (!publicListener_ && !openListener(publicListener_, ports_.publicVoice))
        return false;
    voicesAllowed_ = publicAllowed_ = true;
    return true;
}

bool CallEngine::togglePublicVoices()
{
    if (publicAllowed_) {
        publicListener_.reset();
        publicAllowed_ = false;
        return true;
    }
    if (!publicListener_ && !openListener(publicListener_, ports_.publicVoice))
        return false;
    publicAllowed_ = true;
    return true;
}

void CallEngine::setTitle(const QString& title)
{
    title_ = title;
    emit titleChanged(title);
}

// ---- devices

void CallEngine::openDevices(Role role, std::function<void(bool)> next)
{
    // next gets true once the output is open, with or without a microphone, since such a call can
    // still play the peer's speech. It gets false only after the output has failed both before and
    // after the question. With both devices free it runs before this method returns; otherwise it
    // waits for the answers, and is dropped if the session has changed by then.
    const int generation = generation_;
    const bool calling = role == Role::Caller;
    if (audio_.openInput()) {
        micUsable_ = true;
        emit stateChanged();
        openOutputStep(role, generation, std::move(next));
        return;
    }
    micUsable_ = false;
    emit stateChanged();
    prompts_.ask(QStringLiteral("Error"), firstInputText(calling),
                 [this, role, generation, next = std::move(next)] {
                     // By the time the user answers, the call may be gone and another one begun.
                     // reset() and each new call raise generation_, so an old answer neither opens
                     // a device nor carries on a set-up.
                     if (generation != generation_)
                         return;
                     if (audio_.openInput()) {
                         micUsable_ = true;
                     } else {
                         prompts_.inform(QStringLiteral("Tovera Info"),
                                         QStringLiteral("  Another application is recording "
                                                        "voice. You will not be able to "
                                                        "transmitting voice"));
                     }
                     emit stateChanged();
                     openOutputStep(role, generation, next);
                 });
}

void CallEngine::openOutputStep(Role role, int generation, std::function<void(bool)> next)
{
    if (audio_.openOutput()) {
        speakerUsable_ = true;
        emit stateChanged();
        next(true);
        return;
    }
    speakerUsable_ = false;
    emit stateChanged();
    prompts_.ask(QStringLiteral("Error"), firstOutputText(role == Role::Caller),
                 [this, generation, next = std::move(next)] {
                     if (generation != generation_)
                         return;
                     if (audio_.openOutput()) {
                         speakerUsable_ = true;
                         emit stateChanged();
                         next(true);
                         return;
                     }
                     prompts_.inform(QStringLiteral("Error"),
                                     QStringLiteral("  Tovera Voice Chat cannot operate while "
                                                    "another application is playing audio"));
                     next(false);
                 });
}

// ---- placing a call

void CallEngine::placeCall(const QString& peerIp, const QString& peerNick, const QString& ownNick)
{
    if (busy_ || !voicesAllowed_)
        return;
    busy_ = true;
    echoOn_ = echoLabelStop_ = false;
    audio_.setEcho(false);
    peerIp_ = peerIp.left(kNickMax).trimmed();
    peerNick_ = peerNick.left(kNickMax);
    ownNick_ = ownNick.left(kNickMax);
    if (peerNick_ == ownNick_) {
        busy_ = false;
        return;
    }
    ++generation_;
    role_ = Role::Caller;
    setTitle(CallTexts::idleTitle());
    emit visibilityRequested(true);
    const int generation = generation_;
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
        // A configured address is used as the source here and in connectSpeech(), since the callee
        // takes speech connections only from the address that the control connection came from.
        if (!bind_.isNull() && bind_ != QHostAddress::Any)
            socket->bind(bind_);
        connect(socket, &QTcpSocket::connected, this, [this, socket] {
            if (socket != control_)
                return;
            connectTimer_.stop();
            watchControl(socket);
        });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
            // The timer runs only while the control connection is being made, so an inactive timer
            // means that the error came later. A later loss is left to the disconnected handler in
            // watchControl().
            if (socket != control_ || !connectTimer_.isActive())
                return;
            connectTimer_.stop();
            prompts_.inform(QStringLiteral("Error"),
                            QStringLiteral("Can't Connect to requested Tovlet"));
            setTitle(CallTexts::idleTitle());
            closeCallSockets();
            reset();
        });
        // Started before connectToHost(), because the error handler ignores a failure while the
        // timer is not running.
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
    // control_ is tested on each pass because a code handled below can close the connection and
    // clear it. One arrival may hold several messages: with the bytes kguest, the k goes to
    // onControlByte(), which sets expectNick_, and the next pass takes guest as the name.
    while (control_ && control_->bytesAvailable() > 0) {
        if (expectNick_) {
            expectNick_ = false;
            // The name has no length or terminator, so whatever has arrived is taken, up to 20
            // bytes, and 19 characters of it are kept.
            const QString nick = QString::fromLatin1(control_->read(kNickRead));
            peerNick_ = nick.left(kNickMax);
            setTitle(CallTexts::connectedTo(peerNick_));
            connected_ = true;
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
        if (socket == sendSocket_ || socket == receiveSocket_)
            if (!sender_ && !receiver_)
                abortCall();
    });
    socket->connectToHost(QHostAddress(peerIp_), ports_.call);
}

void CallEngine::onControlByte(char c)
{
    // The callee sends '1', '2' and 'c', the caller answers with 'k' and its name, and the callee
    // closes the set-up with 'a'. '1' and '2' each call for one speech connection, and 'c' says
    // that both have arrived. These cases check the role and, except for 'c', the progress made,
    // so a repeated '1' opens no extra connection. 'f', 's' and 'e' are accepted from either side.
    switch (c) {
    case '1':
        if (role_ == Role::Caller && !sendSocket_) {
            QTcpSocket* s = nullptr;
            connectSpeech(s);
            sendSocket_ = s;
        }
        break;
    // The second connection is opened only on '2', after the callee has accepted the first. The
    // callee tells the two apart by order of arrival alone, so opening both at once could swap the
    // directions of speech.
    case '2':
        if (role_ == Role::Caller && sendSocket_ && !receiveSocket_) {
            QTcpSocket* s = nullptr;
            connectSpeech(s);
            receiveSocket_ = s;
        }
        break;
    case 'c':
        if (role_ == Role::Caller) {
            startPending_ = true;
            tryStartCaller();
        }
        break;
    case 'k':
        // With count_ at 3 both speech sockets are in place. expectNick_ is raised first because
        // the caller's name follows 'k' directly on this connection.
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
    // A hang-up by the peer ends talking and the control connection but leaves busy_ set. The
    // streams run on until the receiver ends; then onReceiverEnded() stops the other two and
    // onPlayerEnded() frees the engine.
    case 'e':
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
    // Reached from 'c' and from each speech connection that completes, since these can be handled
    // in either order; the last of them finds the test passed. Clearing startPending_ makes the
    // start happen once.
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
    // Sent bare, in Latin-1, because the callee is already waiting for it after 'k'. placeCall()
    // has cut it to 19 characters, so it fits the callee's read of 20 bytes.
    sendControl(ownNick_.toLatin1());
}

bool CallEngine::startStreams(QTcpSocket* send, QTcpSocket* receive)
{
    if (!send || !receive)
        return false;
    // The rings may be reset only while nobody uses them, so this comes before the new streams are
    // made. It drops what an earlier session left behind.
    outgoing_.reset();
    incoming_.reset();
    // From here on the sockets belong to the streams: the set-up handlers come off, and the
    // members are cleared so that closeCallSockets() cannot abort a socket that a stream is using.
    send->disconnect(this);
    receive->disconnect(this);
    sendSocket_ = nullptr;
    receiveSocket_ = nullptr;

    sender_ = std::make_unique<SpeechSender>(send, outgoing_, this, nullptr);
    SpeechStream* s = sender_.get();
    sender_->setEnded([this, s] { onSenderEnded(s); });
    player_ = std::make_unique<SpeechPlayer>(incoming_, audio_, audio_.echoFlag(), this, nullptr);
    SpeechStream* p = player_.get();
    player_->setEnded([this, p] { onPlayerEnded(p); });
    SpeechPlayer* player = player_.get();
    receiver_ = std::make_unique<SpeechReceiver>(
        receive, incoming_, [player] { player->wake(); }, this, nullptr);
    SpeechStream* r = receiver_.get();
    receiver_->setEnded([this, r] { onReceiverEnded(r); });
    // The first failure skips the remaining starts and leaves the three objects in place; both
    // callers answer false with stopStreams().
    return sender_->start() && player_->start() && receiver_->start();
}

void CallEngine::retire(std::unique_ptr<SpeechStream> stream)
{
    if (!stream)
        return;
    // The member is already empty here, since its pointer was moved into this parameter, so a late
    // ended callback cannot be taken for the current stream's. A stream still winding down waits
    // in retiring_ until that callback erases it, and counts as unfinished for checkClosing().
    stream->stop();
    if (!stream->running()) {
        stream.reset();
        return;
    }
    retiring_.push_back(std::move(stream));
}

void CallEngine::stopStreams()
{
    retire(std::move(sender_));
    retire(std::move(receiver_));
    retire(std::move(player_));
}

void CallEngine::closeCallSockets()
{
    connectTimer_.stop();
    startPending_ = false;
    for (QPointer<QTcpSocket>* slot : {&control_, &sendSocket_, &receiveSocket_}) {
        if (QTcpSocket* s = *slot) {
            *slot = nullptr;
            // abort() throws away unsent bytes, so a code that must still reach the peer has to be
            // flushed before this method is called, as abortCall() does. The handlers come off
            // first so that abort() calls none of them.
            s->disconnect(this);
            s->abort();
            s->deleteLater();
        }
    }
}

void CallEngine::reset()
{
    // Puts the state back to idle but leaves sockets and streams alone; failCall() deals with
    // those beforehand. The new generation_ voids the answers to open prompts, and checkClosing()
    // at the end lets a waiting shutdown() finish.
    ++generation_;
    audio_.stopCapture();
    emit visibilityRequested(false);
    setTitle(CallTexts::idleTitle());
    audio_.closeInput();
    audio_.closeOutput();
    peerIp_.clear();
    count_ = 0;
    connected_ = false;
    busy_ = false;
    expectNick_ = false;
    echoOn_ = echoLabelStop_ = echoEnding_ = false;
    audio_.setEcho(false);
    role_ = Role::None;
    emit stateChanged();
    checkClosing();
}

void CallEngine::failCall()
{
    closeCallSockets();
    stopStreams();
    reset();
}

void CallEngine::abortCall()
{
    // Flushed below because failCall() aborts the connection, which would discard the code. The
    // other side meets 's' with failCall() as well, so both ends are freed.
    sendControl("s");
    if (control_)
        control_->flush();
    failCall();
}

// ---- answering

void CallEngine::onCallConnection()
{
    while (callListener_ && callListener_->hasPendingConnections()) {
        QTcpSocket* socket = callListener_->nextPendingConnection();
        socket->setParent(this);
        const QHostAddress from = socket->peerAddress();
        if (busy_) {
            // Speech connections arrive while the call already holds busy_, so the address and
            // count_ decide what a connection is. count_ is 0 until '1' is sent, 1 while the first
            // speech connection is awaited, 2 while the second is, and 3 when both are there.
            // Other addresses get 'b'.
            const bool fromPeer = role_ == Role::Callee && sameAddress(from, peerIp_);
            if (fromPeer && count_ == 1) {
                // The caller's send connection: it carries the caller's speech to us.
                receiveSocket_ = socket;
                count_ = 2;
                sendControl("2");
            } else if (fromPeer && count_ == 2) {
                sendSocket_ = socket;
                count_ = 3;
                sendControl("c");
            } else if (fromPeer) {
                socket->abort(); // a fourth connection from the peer is ignored
                socket->deleteLater();
            } else {
                socket->write("b");
                socket->flush();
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
        openDevices(Role::Callee, [this, generation, from](bool ok) {
            if (generation != generation_)
                return;
            if (!ok) {
                sendControl("v");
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
            // The address and count_ are set before '1' goes out, because that code makes the
            // caller open its first speech connection, which is matched against them.
            peerIp_ = ipText(from);
            count_ = 1;
            sendControl("1");
        });
        emit stateChanged();
    }
}

// ---- hang-up and the end of the streams

void CallEngine::hangUp()
{
    // busy_ stays set throughout: the streams still have to wind down, and onPlayerEnded() frees
    // the engine. The control connection is left for the peer, which closes it on 'e'.
    if (!connected_)
        return;
    emit visibilityRequested(false);
    connected_ = false;
    audio_.stopCapture();
    if (sender_)
        sender_->stop(); // it sends its end packet
    sendControl("e");
    count_ = 0;
    echoOn_ = echoLabelStop_ = false;
    audio_.setEcho(false);
    peerIp_.clear();
    emit stateChanged();
}

void CallEngine::onSenderEnded(SpeechStream* stream)
{
    if (stream == sender_.get()) {
        sender_.reset();
        // The device is closed only for the current stream; a retired one may end while a newer
        // call uses the microphone.
        audio_.closeInput();
    }
    std::erase_if(retiring_, [stream](const auto& s) { return s.get() == stream; });
    checkClosing();
}

void CallEngine::onReceiverEnded(SpeechStream* stream)
{
    if (stream == receiver_.get()) {
        receiver_.reset();
        // The peer's audio has ended: ours ends with it.
        if (sender_)
            sender_->stop();
        if (player_)
            player_->stop();
        connected_ = false;
        setTitle(CallTexts::idleTitle());
        emit visibilityRequested(false);
        emit stateChanged();
    }
    std::erase_if(retiring_, [stream](const auto& s) { return s.get() == stream; });
    checkClosing();
}

void CallEngine::onPlayerEnded(SpeechStream* stream)
{
    if (stream == player_.get()) {
        player_.reset();
        audio_.closeOutput();
        busy_ = false;
        connected_ = false;
        role_ = Role::None;
        count_ = 0;
        emit stateChanged();
    }
    std::erase_if(retiring_, [stream](const auto& s) { return s.get() == stream; });
    checkClosing();
}

// ---- talking and the echo test

void CallEngine::talkPressed()
{
    // During an echo test the microphone is taken by the test, so the talk button does nothing;
    // talkReleased() ignores it too, as it would otherwise end the test.
    if (!connected_ || !micUsable_ || echoOn_)
        return;
    if (!audio_.startCapture())
        return;
    setTitle(QStringLiteral("Transmitting..."));
    emit stateChanged();
}

void CallEngine::talkReleased()
{
    if (echoOn_)
        return;
    audio_.stopCapture();
    emit stateChanged();
}

void CallEngine::toggleEcho()
{
    if (!connected_)
        return;
    if (!echoOn_) {
        echoLabelStop_ = true;
        if (micUsable_ && !audio_.capturing()) {
            echoOn_ = true;
            audio_.setEcho(true);
            if (audio_.startCapture())
                setTitle(QStringLiteral("Testing Echo..."));
            else
                echoOn_ = false, audio_.setEcho(false);
        }
    } else {
        echoLabelStop_ = false;
        echoOn_ = false;
        echoEnding_ = true; // the echo flag holds until the last buffer has been played
        audio_.stopCapture();
    }
    emit stateChanged();
}

void CallEngine::onCaptureFinished()
{
    // The end of a capture has three meanings. A finished public recording starts its sender, and
    // publicSending_ keeps a second signal from starting another. The end of an echo test lowers
    // the echo flag before waking the player, since the player was given that flag. Otherwise the
    // user has stopped talking and the sender is flushed.
    if (publicMode_ && !publicSending_ && busy_ && !publicReceiving_) {
        publicSending_ = true;
        publicSender_ = std::make_unique<PublicSender>(recipients_, outgoing_, bind_,
                                                       ports_.publicVoice, this, nullptr);
        publicSender_->setEnded([this] { onPublicSent(); });
        publicSender_->start();
        return;
    }
    if (echoEnding_) {
        echoEnding_ = false;
        audio_.setEcho(false);
        if (player_)
            player_->wake(); // what arrived during the test
    } else if (sender_) {
        sender_->flush();
    }
    if (connected_)
        setTitle(CallTexts::connectedTo(peerNick_));
    emit stateChanged();
}

// ---- public voice

void CallEngine::startPublicRecording()
{
    if (busy_ || !voicesAllowed_ || !publicAllowed_) {
        if (!publicSending_)
            recipients_.clear();
        return;
    }
    busy_ = true;
    outgoing_.reset();
    if (!audio_.openInput()) {
        recipients_.clear();
        busy_ = false;
        return;
    }
    publicMode_ = true;
    audio_.setEcho(false);
    // 15000 / 225 gives 66 with the rest cut off, and 66 buffers of 225 ms last 14850 ms, so this
    // limit falls just inside the 15000 ms of the timer started next.
    audio_.setBlockLimit(kPublicBlocks);
    publicTimer_.start(kPublicLimitMs);
    if (!audio_.startCapture()) {
        publicTimer_.stop();
        audio_.closeInput();
        recipients_.clear();
        publicMode_ = false;
        busy_ = false;
    }
    emit stateChanged();
}

void CallEngine::stopPublicRecording()
{
    if (!publicMode_ || publicSending_)
        return;
    publicTimer_.stop();
    audio_.stopCapture();
}

void CallEngine::onPublicSent()
{
    if (publicSender_)
        lastDelivered_ = publicSender_->delivered();
    publicSender_.reset();
    // The limit is meant for public recordings; left in place it would also apply to the speech of
    // the next call.
    audio_.setBlockLimit(0);
    audio_.closeInput();
    if (!closing_)
        recipients_.clear();
    publicMode_ = false;
    publicSending_ = false;
    busy_ = false;
    emit stateChanged();
    checkClosing();
}

void CallEngine::onPublicConnection()
{
    while (publicListener_ && publicListener_->hasPendingConnections()) {
        QTcpSocket* socket = publicListener_->nextPendingConnection();
        socket->setParent(this);
        if (busy_ || closing_) {
            socket->write("f");
            socket->flush();
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        busy_ = true;
        // Marks a busy_ that is neither a call nor a recording, so that onCaptureFinished() starts
        // no sender and shutdown() does not take it for a call being set up.
        publicReceiving_ = true;
        socket->disconnect(this);
        publicReceiver_ = std::make_unique<PublicReceiver>(socket, incoming_, this, nullptr);
        publicReceiver_->setEnded([this] { onPublicReceived(); });
        publicReceiver_->start();
        emit stateChanged();
    }
}

void CallEngine::onPublicReceived()
{
    // Read before the receiver is destroyed. A message cut off halfway is not played, and busy_ is
    // then cleared at once instead of at the end of playback.
    const bool complete = publicReceiver_ && publicReceiver_->complete();
    publicReceiver_.reset();
    publicReceiving_ = false;
    if (complete && !closing_) {
        publicMode_ = true;
        // The message is played only now that all of it has arrived; the end of playback
        // clears busy.
        if (!audio_.playRingThenClose()) {
            busy_ = false;
            publicMode_ = false;
        }
    } else {
        busy_ = false;
        publicMode_ = false;
    }
    emit stateChanged();
    checkClosing();
}

// ---- ending

void CallEngine::shutdown(std::function<void()> done)
{
    // Asks what is running to stop and then waits. done is called once, either by checkClosing()
    // when the last stream has ended or by the timer below after 15 seconds; with nothing running,
    // that happens before this method returns. A connected call is hung up in the usual way, one
    // still being set up is aborted.
    closing_ = true;
    closingDone_ = std::move(done);
    publicTimer_.stop();
    if (publicSender_)
        publicSender_->stop();
    if (publicReceiver_)
        publicReceiver_->stop();
    if (connected_) {
        hangUp();
    } else if (busy_ && !publicMode_ && !publicReceiving_) {
        abortCall();
    }
    if (publicMode_ && !publicSending_)
        audio_.stopCapture();
    if (receiver_)
        receiver_->stop();
    // While a sender exists the player runs on, and onReceiverEnded() stops the two together.
    if (player_ && !sender_)
        player_->stop();
    QTimer::singleShot(kClosingLimitMs, this, [this] {
        if (closingDone_) {
            auto done = std::move(closingDone_);
            closingDone_ = nullptr;
            audio_.closeInput();
            audio_.closeOutput();
            audio_.restoreVolume();
            done();
        }
    });
    checkClosing();
}

void CallEngine::checkClosing()
{
    if (!closing_ || !closingDone_)
        return;
    if (sender_ || receiver_ || player_ || publicSender_ || publicReceiver_ || !retiring_.empty())
        return;
    // Moved out before anything is called, so a nested call returns at the first test, the timer
    // in shutdown() finds nothing left to do, and done runs once.
    auto done = std::move(closingDone_);
    closingDone_ = nullptr;
    callListener_.reset();
    publicListener_.reset();
    closeCallSockets();
    audio_.closeInput();
    audio_.closeOutput();
    audio_.restoreVolume();
    emit closingDone();
    done();
}

} // namespace tv::voice
