/*
 * Runs one demo member's voice calls and public voice messages on Qt's event loop, keeping their
 * progress in members and timers instead of waiting for the network. In a call, count_ tells the
 * caller's three connections apart, and received speech leads to a greeting by way of
 * onSpeechReadable, gapTimer_, onCallerLetGo and sendNextPacket. Public messages go from
 * onPublicReadable to answerPublic, which plays the sending side of the same exchange. Both paths
 * speak greeting_, so until it is filled the member listens without answering. control_ and
 * publicIn_ together mark the member as busy.
 */
#include "DemoVoice.h"

#include "PeerDatagrams.h"
#include "Speech.h"
#include "VoicePacket.h"
#include "tv/CodePage.h"

#include <Tv_EncDec.h>

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

namespace tvs::demo
{

namespace
{

using tv::voice::BlocksPerPacket;
using tv::voice::PacketBytes;

constexpr int kBlockBytes = TV_LPC10_BLOCK_BYTES;
constexpr int kNickRead = 20;       // the caller's nickname, as Tv_Voice reads it
constexpr int kControlReadMax = 64; // control bytes taken per notification
constexpr qint64 kEspeakOutputMax = 4 * 1024 * 1024;

// The packets of a greeting: seven blocks each, the last one zero-padded.
QList<QByteArray> packetsOf(const QByteArray& blocks)
{
    // A greeting of 15 blocks of 70 bytes is 1050 bytes: two packets of 490 and a third holding
    // 70, filled up with zeros. With 14 blocks both packets are full and no padding follows. An
    // empty greeting gives an empty list.
    QList<QByteArray> packets;
    for (qsizetype at = 0; at < blocks.size(); at += PacketBytes)
        packets << tv::voice::packetOf(QByteArrayView(blocks).sliced(at).first(
            std::min<qsizetype>(PacketBytes, blocks.size() - at)));
    return packets;
}

// A packet whose last block is all zero bytes is the padded one that ends a talk burst.
bool endsBurst(const QByteArray& packet)
{
    for (qsizetype i = PacketBytes - kBlockBytes; i < PacketBytes; ++i)
        if (packet[i] != '\0')
            return false;
    return true;
}

// Takes a socket out of service without cutting off its last bytes. The member is cleared and the
// signals are detached before the close, so no disconnected slot runs back into the code that is
// closing. A null pointer does nothing, which lets callers close without checking.
void closeSocket(QPointer<QTcpSocket>& socket)
{
    if (QTcpSocket* s = socket) {
        socket = nullptr;
        s->disconnect();
        // What was written still goes out before the connection closes.
        s->disconnectFromHost();
        if (s->state() == QAbstractSocket::UnconnectedState)
            s->deleteLater();
        else
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QTimer::singleShot(2000, s, [s] {
            s->abort();
            s->deleteLater();
        });
    }
}

} // namespace

QString greetingText(const QString& nickname, const QString& city)
{
    return QStringLiteral("Hello, this is %1 in %2, a demo member of Tovera. I heard you "
                          "fine. Goodbye for now!")
        .arg(nickname, city);
}

QByteArray encodeSpeech(const QByteArray& samples)
{
    QByteArray blocks;
    lpc10init();
    for (qsizetype at = 0; at < samples.size(); at += TV_LPC10_PCM_BYTES) {
        QByteArray pcm = samples.mid(at, TV_LPC10_PCM_BYTES);
        // 128 is the middle of unsigned 8-bit sound, which is silence. A slice that is already
        // full gets zero extra bytes.
        pcm.append(TV_LPC10_PCM_BYTES - pcm.size(), char(128));
        unsigned char block[kBlockBytes];
        lpc10compress(reinterpret_cast<const unsigned char*>(pcm.constData()), block);
        blocks.append(reinterpret_cast<const char*>(block), kBlockBytes);
    }
    return blocks;
}

DemoVoice::DemoVoice(QString nickname, QHostAddress address, Hooks hooks, QObject* parent)
    : QObject(parent), nickname_(std::move(nickname)), address_(std::move(address)),
      hooks_(std::move(hooks))
{
    for (QTimer* t :
         {&setUpTimer_, &callTimer_, &gapTimer_, &lingerTimer_, &publicInTimer_, &publicOutTimer_})
        t->setSingleShot(true);
    connect(&setUpTimer_, &QTimer::timeout, this, [this] {
        if (!established_)
            endCall();
    });
    connect(&callTimer_, &QTimer::timeout, this, &DemoVoice::hangUp);
    connect(&gapTimer_, &QTimer::timeout, this, &DemoVoice::onCallerLetGo);
    connect(&lingerTimer_, &QTimer::timeout, this, &DemoVoice::endCall);
    paceTimer_.setInterval(kPacketPaceMs);
    connect(&paceTimer_, &QTimer::timeout, this, &DemoVoice::sendNextPacket);
    connect(&publicInTimer_, &QTimer::timeout, this, [this] {
        if (publicIn_)
            publicIn_->write("w");
        endPublicIn();
    });
    connect(&publicOutTimer_, &QTimer::timeout, this, [this] { endPublicOut(false); });
}

DemoVoice::~DemoVoice()
{
    close();
    if (espeak_) {
        // Detached first, so that killing the process does not run the finished handler and emit
        // greetingFailed from an object being destroyed.
        espeak_->disconnect(this);
        espeak_->kill();
        espeak_->waitForFinished(1000);
    }
}

// If one port cannot be had the other is given up too, so a false result leaves neither open.
bool DemoVoice::listen(quint16 callPort, quint16 publicPort)
{
    close();
    callServer_ = new QTcpServer(this);
    publicServer_ = new QTcpServer(this);
    if (!callServer_->listen(address_, callPort) || !publicServer_->listen(address_, publicPort)) {
        close();
        return false;
    }
    connect(callServer_, &QTcpServer::newConnection, this, &DemoVoice::onCallConnection);
    connect(publicServer_, &QTcpServer::newConnection, this, &DemoVoice::onPublicConnection);
    return true;
}

void DemoVoice::close()
{
    endCall();
    endPublicIn();
    endPublicOut(false);
    delete callServer_;
    delete publicServer_;
    callServer_ = publicServer_ = nullptr;
}

void DemoVoice::prepareGreeting(const QString& text)
{
    if (espeak_)
        return;
    espeak_ = new QProcess(this);
    connect(espeak_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        // A process that never started emits no finished signal, so this is the one error reported
        // here. A crash is followed by finished, and reporting it here as well would announce the
        // failure twice.
        if (e != QProcess::FailedToStart)
            return;
        espeak_->deleteLater();
        espeak_ = nullptr;
        emit greetingFailed(QStringLiteral("espeak-ng could not start"));
    });
    connect(espeak_, &QProcess::readyReadStandardOutput, this, [this] {
        if (espeak_->bytesAvailable() > kEspeakOutputMax)
            espeak_->kill();
    });
    connect(espeak_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        const QByteArray wave = espeak_->readAllStandardOutput();
        espeak_->deleteLater();
        espeak_ = nullptr;
        const QByteArray samples =
            status == QProcess::NormalExit && code == 0 ? tv::speech::fromWave(wave) : QByteArray();
        if (samples.isEmpty()) {
            emit greetingFailed(QStringLiteral("espeak-ng gave no speech"));
            return;
        }
        greeting_ = encodeSpeech(samples);
        emit greetingReady();
    });
    espeak_->setProcessChannelMode(QProcess::SeparateChannels);
    espeak_->setStandardErrorFile(QProcess::nullDevice());
    espeak_->start(tv::speech::espeakProgram(), tv::speech::espeakArguments(text));
}

// ---- calls

void DemoVoice::refuse(QTcpSocket* socket, const char* byte)
{
    socket->setParent(this);
    socket->write(byte);
    QPointer<QTcpSocket> p(socket);
    closeSocket(p);
}

// Sorts connections by arrival. The byte 1 answers the control connection, 2 the caller's speech
// connection and c the one for our speech; a k from the caller then completes the set-up in
// onControlReadable. The second and third must come from the address of the first.
void DemoVoice::onCallConnection()
{
    while (callServer_ && callServer_->hasPendingConnections()) {
        QTcpSocket* s = callServer_->nextPendingConnection();
        const QString from = tv::peer::ipv4Text(s->peerAddress());
        if (control_ || publicIn_) {
            const bool fromPeer = control_ && from == peerIp_;
            if (fromPeer && count_ == 1) {
                speechIn_ = s; // the caller's speech comes to us on this one
                count_ = 2;
                connect(s, &QTcpSocket::readyRead, this, &DemoVoice::onSpeechReadable);
                connect(s, &QTcpSocket::disconnected, this, &DemoVoice::callerAudioEnded);
                control_->write("2");
            } else if (fromPeer && count_ == 2) {
                speechOut_ = s;
                count_ = 3;
                control_->write("c");
            } else if (fromPeer) {
                s->abort(); // a fourth connection from the caller is ignored
                s->deleteLater();
            } else {
                refuse(s, "b");
            }
            continue;
        }
        control_ = s;
        peerIp_ = from;
        count_ = 1;
        expectNick_ = established_ = false;
        callerNick_.clear();
        greetings_ = 0;
        inPacket_.clear();
        outgoing_.clear();
        connect(s, &QTcpSocket::readyRead, this, &DemoVoice::onControlReadable);
        connect(s, &QTcpSocket::disconnected, this, &DemoVoice::endCall);
        setUpTimer_.start(kSetUpMs);
        s->write("1");
    }
}

void DemoVoice::onControlReadable()
{
    while (control_ && control_->bytesAvailable() > 0) {
        const QByteArray bytes = control_->read(kControlReadMax);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            // The bytes after k are the nickname. If one read brings k and Dan, i is 1 here, takes
            // three bytes and moves to 3, and the loop's own step goes on to 4, past the end.
            if (expectNick_) {
                expectNick_ = false;
                callerNick_ = tv::fromWire(bytes.mid(i, kNickRead));
                i += std::min<qsizetype>(kNickRead, bytes.size() - i) - 1;
                emit callEstablished(peerIp_, callerNick_);
                continue;
            }
            switch (bytes[i]) {
            case 'k':
                // Taken once, and only with all three connections open. The call counts as
                // established from here, but callEstablished waits for the nickname.
                if (count_ == 3 && !established_) {
                    established_ = true;
                    expectNick_ = true;
                    setUpTimer_.stop();
                    callTimer_.start(kCallMs);
                    control_->write("a");
                }
                break;
            case 'e':
            case 'f':
            case 's':
                endCall();
                return;
            default:
                break;
            }
        }
    }
}

void DemoVoice::onSpeechReadable()
{
    while (speechIn_ && speechIn_->bytesAvailable() > 0) {
        // Asks for no more than the packet still lacks, so packets stay aligned however TCP splits
        // them: after 300 bytes of 490 the next read takes at most 190.
        inPacket_ += speechIn_->read(PacketBytes - inPacket_.size());
        if (inPacket_.size() < PacketBytes)
            continue;
        const QByteArray packet = std::exchange(inPacket_, QByteArray());
        if (tv::voice::isEndPacket(packet)) {
            callerAudioEnded();
            return;
        }
        if (!established_)
            continue;
        // The padded packet ends a talk burst; a burst of whole packets ends in silence.
        gapTimer_.start(endsBurst(packet) ? 300 : kBurstGapMs);
    }
}

// Runs when gapTimer_ has gone 300 or 2200 milliseconds without a restart from a new packet. A
// caller who talks over a greeting gets no second one queued, and after three greetings the member
// stays silent.
void DemoVoice::onCallerLetGo()
{
    if (!speechOut_ || !outgoing_.isEmpty() || greeting_.isEmpty() ||
        greetings_ >= kGreetingsPerCall)
        return;
    ++greetings_;
    outgoing_ = packetsOf(greeting_);
    emit greetingSent(peerIp_, int(greeting_.size() / kBlockBytes));
    // The first packet goes at once and paceTimer_ sends the others a second apart. If that was
    // the whole greeting, the next tick finds the list empty and stops the timer.
    sendNextPacket();
    paceTimer_.start();
}

void DemoVoice::sendNextPacket()
{
    if (!speechOut_ || outgoing_.isEmpty()) {
        paceTimer_.stop();
        return;
    }
    // A caller that takes nothing is not fed without end.
    if (speechOut_->bytesToWrite() > 4 * PacketBytes) {
        hangUp();
        return;
    }
    speechOut_->write(outgoing_.takeFirst());
    if (outgoing_.isEmpty())
        paceTimer_.stop();
}

void DemoVoice::callerAudioEnded()
{
    // As Tv_Voice does: the caller's speech ended, so ours ends too; the hang-up follows.
    gapTimer_.stop();
    paceTimer_.stop();
    outgoing_.clear();
    if (speechOut_)
        speechOut_->write(tv::voice::endPacket());
    closeSocket(speechOut_);
    closeSocket(speechIn_);
    // The control connection stays open for the caller's own hang-up, and after five seconds
    // without one the call is ended from this side.
    if (control_)
        lingerTimer_.start(5000);
}

void DemoVoice::hangUp()
{
    if (speechOut_)
        speechOut_->write(tv::voice::endPacket());
    if (control_)
        control_->write("e");
    endCall();
}

void DemoVoice::endCall()
{
    // Remembered before the sockets are cleared, so callEnded goes out only if there was a call.
    // The signal comes last, when inCall() is already false and the call's state is reset.
    const bool had = control_ != nullptr;
    for (QTimer* t : {&setUpTimer_, &callTimer_, &gapTimer_, &paceTimer_, &lingerTimer_})
        t->stop();
    closeSocket(speechOut_);
    closeSocket(speechIn_);
    closeSocket(control_);
    count_ = 0;
    expectNick_ = established_ = false;
    inPacket_.clear();
    outgoing_.clear();
    const QString ip = std::exchange(peerIp_, QString());
    if (had)
        emit callEnded(ip);
}

// ---- public voice messages

void DemoVoice::onPublicConnection()
{
    while (publicServer_ && publicServer_->hasPendingConnections()) {
        QTcpSocket* s = publicServer_->nextPendingConnection();
        if (control_ || publicIn_) {
            refuse(s, "f");
            continue;
        }
        publicIn_ = s;
        publicPacket_.clear();
        publicPackets_ = 0;
        connect(s, &QTcpSocket::readyRead, this, &DemoVoice::onPublicReadable);
        connect(s, &QTcpSocket::disconnected, this, &DemoVoice::endPublicIn);
        publicInTimer_.start(kPublicMs);
        s->write("k");
    }
}

void DemoVoice::onPublicReadable()
{
    while (publicIn_ && publicIn_->bytesAvailable() > 0) {
        publicPacket_ += publicIn_->read(PacketBytes - publicPacket_.size());
        if (publicPacket_.size() < PacketBytes)
            continue;
        const QByteArray packet = std::exchange(publicPacket_, QByteArray());
        if (tv::voice::isEndPacket(packet)) {
            publicIn_->write("a");
            const QString ip = tv::peer::ipv4Text(publicIn_->peerAddress());
            const int packets = publicPackets_;
            endPublicIn();
            emit publicTaken(ip, packets);
            // The hook comes last because asking it may use up the fellow's claim: it is called
            // only if there was speech, a greeting is ready and no other answer is waiting or
            // running. Without a hook the answer is allowed.
            if (packets > 0 && !greeting_.isEmpty() && !publicOut_ && publicOutIp_.isEmpty() &&
                (!hooks_.claimPublicAnswer || hooks_.claimPublicAnswer(ip))) {
                publicOutIp_ = ip;
                QTimer::singleShot(publicDelayMs_, this, [this, ip] { answerPublic(ip, 1); });
            }
            return;
        }
        // Counted before the comparison: twelve packets get a and the thirteenth gets w. The end
        // packet is not counted.
        if (++publicPackets_ > kPublicPackets) {
            publicIn_->write("w"); // longer than a public message may be
            endPublicIn();
            return;
        }
        publicIn_->write("a");
    }
}

void DemoVoice::endPublicIn()
{
    publicInTimer_.stop();
    publicPacket_.clear();
    closeSocket(publicIn_);
}

void DemoVoice::answerPublic(const QString& ip, int tries)
{
    if (publicOut_ || greeting_.isEmpty())
        return;
    publicOutTries_ = tries;
    publicOutIp_ = ip;
    publicOutStarted_ = false;
    publicOutgoing_ = packetsOf(greeting_);
    publicOutgoing_ << tv::voice::endPacket();
    auto* s = new QTcpSocket(this);
    publicOut_ = s;
    s->bind(address_);
    connect(s, &QTcpSocket::readyRead, this, &DemoVoice::onPublicOutReadable);
    connect(s, &QTcpSocket::disconnected, this, [this] { endPublicOut(false); });
    // A connection that could not be made never emits disconnected, so it ends here. An error
    // while connected is left to the disconnected slot.
    connect(s, &QTcpSocket::errorOccurred, this, [this] {
        if (publicOut_ && publicOut_->state() != QAbstractSocket::ConnectedState)
            endPublicOut(false);
    });
    publicOutTimer_.start(kPublicMs);
    s->connectToHost(QHostAddress(ip), publicPort_);
}

// Sends one packet per byte received. A greeting of three packets makes a list of four with the
// end packet: k releases the first, three a's the rest, and the fourth a finds the list empty and
// means delivered.
void DemoVoice::onPublicOutReadable()
{
    while (publicOut_ && publicOut_->bytesAvailable() > 0) {
        char c = 0;
        if (!publicOut_->getChar(&c))
            return;
        if (!publicOutStarted_ ? c != 'k' : c != 'a') {
            // "f": busy (still sending, or playing another message); "w": refused.
            endPublicOut(false);
            return;
        }
        publicOutStarted_ = true;
        if (publicOutgoing_.isEmpty()) { // the end packet was taken
            endPublicOut(true);
            return;
        }
        publicOut_->write(publicOutgoing_.takeFirst());
    }
}

void DemoVoice::endPublicOut(bool delivered)
{
    publicOutTimer_.stop();
    const bool had = publicOut_ != nullptr;
    closeSocket(publicOut_);
    if (!had)
        return;
    const QString ip = publicOutIp_;
    // Tried again only if no k came; a message cut off halfway is not repeated. Attempts one to
    // four lead to another after three seconds and the fifth gives up. publicOutIp_ stays set in
    // between, so no other answer takes its place.
    if (!delivered && !publicOutStarted_ && publicOutTries_ < kPublicTries) {
        const int next = publicOutTries_ + 1;
        QTimer::singleShot(kPublicRetryMs, this, [this, ip, next] { answerPublic(ip, next); });
        return;
    }
    publicOutIp_.clear();
    emit publicAnswered(ip, delivered);
}

} // namespace tvs::demo
