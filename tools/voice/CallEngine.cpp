/*
 * Opens the two listeners, gets the audio devices ready for a call, takes a call down again and
 * ends the engine in order. Opening devices is a chain that may pause for a prompt, so each step
 * carries the generation_ it started in and gives up once that number has changed. A failed call
 * is taken down in the order sockets, streams, reset(), which returns the shared flags to idle.
 * shutdown() stops what runs and keeps its callback in closingDone_ until checkClosing() finds no
 * stream left or the time limit passes.
 */
#include "CallEngine.h"

#include "PublicStreams.h"
#include "Tv_EncDec.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace tv::voice
{

namespace
{
constexpr int kClosingLimitMs = 15000;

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
} // namespace

CallEngine::CallEngine(AudioDevices& devices, QHostAddress bind, VoicePrompts& prompts,
                       QObject* parent)
    : CallEngine(devices, std::move(bind), prompts, Ports{}, parent)
{
}

// The rings are declared before audio_, so they already exist when its constructor receives them.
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
    setupTimer_.setSingleShot(true);
    connect(&setupTimer_, &QTimer::timeout, this, [this] {
        // A caller that stalls during set-up would keep us busy, and every other caller
        // answered "b", for good.
        if (role_ == Role::Callee && busy_ && !connected_)
            abortCall();
    });
    publicTimer_.setSingleShot(true);
    connect(&publicTimer_, &QTimer::timeout, this, [this] { stopPublicRecording(); });
    // sender_ is null when blocks are captured without a call stream, such as for a public
    // recording.
    connect(&audio_, &VoiceAudio::blockCaptured, this, [this] {
        if (sender_)
            sender_->wake();
    });
    connect(&audio_, &VoiceAudio::captureFinished, this, &CallEngine::onCaptureFinished);
    // Ends the busy state that onPublicReceived() leaves standing when it starts playback.
    connect(&audio_, &VoiceAudio::playbackFinished, this, [this] {
        busy_ = false;
        publicMode_ = false;
        emit publicMessagePlayed();
        emit stateChanged();
    });
}

CallEngine::~CallEngine()
{
    // The streams are destroyed ahead of the other members; publicReceiver_, for one, was built
    // with incoming_.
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

bool CallEngine::openListener(std::unique_ptr<QTcpServer>& server, quint16 port)
{
    auto s = std::make_unique<QTcpServer>();
    s->setMaxPendingConnections(5);
    if (!s->listen(bind_, port))
        return false;
    // Handed over only after listen() succeeded, so a failure leaves the caller's pointer as it
    // was.
    server = std::move(s);
    if (port == ports_.call)
        connect(server.get(), &QTcpServer::newConnection, this, &CallEngine::onCallConnection);
    else
        connect(server.get(), &QTcpServer::newConnection, this, &CallEngine::onPublicConnection);
    return true;
}

bool CallEngine::listen()
{
    if (!openListener(callListener_, ports_.call) ||
        !openListener(publicListener_, ports_.publicVoice)) {
        // Both or neither: if the second port fails, the first listener is closed again.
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
    // A listener may already be open, for example when togglePublicVoices() was used while voices
    // were off; it is then kept rather than opened again.
    if (!callListener_ && !openListener(callListener_, ports_.call))
        return false;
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
    // The answer to a prompt can come after the call is over. Asked in generation 4, a reset() in
    // between makes it 5, and the answer is dropped without calling next.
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
                     if (generation != generation_)
                         return;
                     if (audio_.openInput()) {
                         micUsable_ = true;
                     } else {
                         // A missing microphone does not end the call: the chain goes on to the
                         // output, and the user can still listen.
                         prompts_.inform(QStringLiteral("Tovera Info"),
                                         QStringLiteral("  Another application is recording "
                                                        "voice. You will not be able to "
                                                        "transmitting voice"));
                     }
                     emit stateChanged();
                     openOutputStep(role, generation, next);
                 });
}

// The generation is handed on from openDevices() rather than read afresh, so both prompts stay
// tied to the same call. If the second try fails too, next gets false and whoever started the
// chain has to end the call.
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

void CallEngine::closeCallSockets()
{
    connectTimer_.stop();
    startPending_ = false;
    for (QPointer<QTcpSocket>* slot : {&control_, &sendSocket_, &receiveSocket_}) {
        if (QTcpSocket* s = *slot) {
            *slot = nullptr;
            // abort() emits disconnected; with the slot cleared and our handlers cut, that signal
            // cannot re-enter the teardown.
            s->disconnect(this);
            // abort() throws away unsent bytes, so a last control byte has to be flushed before
            // this method runs.
            s->abort();
            s->deleteLater();
        }
    }
}

// Returns devices, flags and title to idle but touches neither sockets nor streams; failCall() is
// the full teardown.
void CallEngine::reset()
{
    ++generation_;
    setupTimer_.stop();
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
    // shutdown() may be waiting for this call to end.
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
    // Sent while control_ is still open, then flushed, since failCall() drops whatever is unsent.
    sendControl("s");
    if (control_)
        control_->flush();
    failCall();
}

// ---- ending

void CallEngine::shutdown(std::function<void()> done)
{
    closing_ = true;
    // Stored before anything is stopped, because a teardown below can reach checkClosing() at
    // once.
    closingDone_ = std::move(done);
    publicTimer_.stop();
    if (publicSender_)
        publicSender_->stop();
    if (publicReceiver_)
        publicReceiver_->stop();
    if (connected_) {
        hangUp();
    } else if (busy_ && !publicMode_ && !publicReceiving_) {
        // busy_ is also set while a public message is recorded, received or played, and then there
        // is no call peer to send "s" to.
        abortCall();
    }
    if (publicMode_ && !publicSending_)
        audio_.stopCapture();
    if (receiver_)
        receiver_->stop();
    if (player_ && !sender_)
        player_->stop();
    // Fallback after 15 s if some stream has not ended. Whichever of this and checkClosing() comes
    // first takes the callback out and clears closingDone_, so it runs once.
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
    // Streams in retiring_ count as still running, so the shutdown also waits for that list to
    // empty.
    if (sender_ || receiver_ || player_ || publicSender_ || publicReceiver_ || !retiring_.empty())
        return;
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
