/*
 * Runs one demo member from its files to its departure. start writes the files, builds the servers
 * and the session, opens the listeners and then queues publishNext, which sends the products one
 * after another and finally chooses the category, which leads to going online. The session's
 * signals drive the rest: online_, leaving_ and leftSignalled_ decide which of online, failed and
 * left may still be emitted. Room lines and greetings go out from sayToRoom as separate datagrams
 * to the members in the session's list.
 */
#include "DemoMember.h"

#include "DemoChat.h"
#include "DemoLimits.h"
#include "DemoPeer.h"
#include "DemoVoice.h"
#include "OnlineSession.h"
#include "PeerDatagrams.h"
#include "RequestLines.h"
#include "WebServer.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

namespace tvs::demo
{

namespace
{

constexpr int kRequestTimeoutMs = 10000;

} // namespace

DemoMember::DemoMember(DemoSetup setup, QObject* parent) : QObject(parent), setup_(std::move(setup))
{
    // The address in the setup wins over whatever bind address the settings brought along, so the
    // session and the member's own sockets agree.
    setup_.settings.bindAddress = setup_.address;
}

// Defined here, where the included headers complete the classes that the header only declares;
// unique_ptr needs the full types to delete them.
DemoMember::~DemoMember() = default;

const tv::client::MemberList& DemoMember::members() const
{
    // session_ is created in start, so this must not be called before start has got that far.
    return session_->members();
}

bool DemoMember::start(QString* error)
{
    const QString who = setup_.profile.nickname + QStringLiteral(": ");
    const auto products = writeMemberFiles(setup_.profile, setup_.identity, setup_.category,
                                           setup_.root, setup_.settings.webSiteHost, error);
    if (!products) {
        if (error)
            error->prepend(who);
        return false;
    }
    products_ = *products;
    if (!setup_.publishDir.isEmpty() &&
        !publishFolder(setup_.root + QStringLiteral("/Www"), setup_.publishDir, error)) {
        if (error)
            error->prepend(who);
        return false;
    }
    const QHostAddress address(setup_.address);

    web_ = std::make_unique<tv::client::WebServer>(
        address, setup_.webPort,
        tv::client::WebFolders{setup_.root, setup_.root + QStringLiteral("/Www"),
                               setup_.root + QStringLiteral("/Data")});
    chat_ = std::make_unique<DemoChat>(setup_.profile.answer);
    DemoPeer::Hooks peerHooks;
    peerHooks.crowd = setup_.crowdAddress;
    peerHooks.nicknameOf = [this](const QString& ip) {
        // The hook is handed over before session_ exists, hence the test. An address not in the
        // list gives an empty name, which the answers turn into "there".
        if (session_)
            for (const auto& m : session_->members().records())
                if (m.ip == ip)
                    return m.nickname;
        return QString();
    };
    peer_ = std::make_unique<DemoPeer>(setup_.identity.nickname, address, peerHooks);
    peer_->setReplyPort(setup_.chatRoomPort);
    DemoVoice::Hooks voiceHooks;
    voiceHooks.claimPublicAnswer = setup_.claimPublicAnswer;
    voice_ = std::make_unique<DemoVoice>(setup_.identity.nickname, address, voiceHooks);
    voice_->setPublicPort(setup_.publicVoicePort);
    session_ = std::make_unique<tv::client::OnlineSession>(
        setup_.identity, setup_.settings, setup_.root, setup_.memberPort, setup_.ownerPort);
    // The chain stops at the first listener that fails, so the later ones are not opened, and the
    // error names the address but not the port.
    if (!web_->StartWebServer() || !chat_->listen(address, setup_.chatPort) ||
        !peer_->listen(setup_.chatRoomPort, setup_.sitePort) ||
        !voice_->listen(setup_.callPort, setup_.publicVoicePort) || !session_->startListeners()) {
        if (error)
            *error = who + QStringLiteral("cannot listen on ") + setup_.address;
        return false;
    }
    // Registered once the service has taken the registration line; the closing sequence
    // ends in destroyRequested whichever way the way out goes.
    connect(&session_->requests(), &tv::client::RequestQueue::registrationLineDone, this, [this] {
        // The signal can come for more than one line, so online_ lets online go out once, and a
        // registration that completes during leave is ignored.
        if (!leaving_ && !online_ && session_->online()) {
            online_ = true;
            emit online();
        }
    });
    connect(session_.get(), &tv::client::OnlineSession::displayState, this,
            [this](tv::client::OnlineSession::Display state) {
                // Offline counts as a failure only before the first success; after that, or while
                // leaving, it is an expected state.
                if (state == tv::client::OnlineSession::Display::Offline && !leaving_ && !online_)
                    emit failed(setup_.profile.nickname +
                                QStringLiteral(": the presence server did not take it"));
            });
    connect(session_.get(), &tv::client::OnlineSession::destroyRequested, this, [this] {
        online_ = false;
        // leave can also emit left, for a member that never got online; the shared flag keeps it
        // to a single signal.
        if (!leftSignalled_) {
            leftSignalled_ = true;
            emit left();
        }
    });
    connect(session_.get(), &tv::client::OnlineSession::membersChanged, this,
            &DemoMember::membersChanged);
    connect(voice_.get(), &DemoVoice::greetingFailed, this, [this](const QString& why) {
        emit problem(setup_.profile.nickname + QStringLiteral(": no spoken greeting (") + why +
                     QStringLiteral("); calls are answered in silence"));
    });
    voice_->prepareGreeting(greetingText(setup_.identity.nickname, setup_.profile.city));
    // Queued so that start returns, and the caller can connect its slots, before the first product
    // can report a problem.
    QTimer::singleShot(0, this, &DemoMember::publishNext);
    return true;
}

void DemoMember::publishNext()
{
    if (leaving_)
        return;
    // Each call handles one product and its end triggers the next: with three products, calls one
    // to three take indexes 0 to 2 and the fourth chooses the category. The category therefore
    // waits until each product has been sent, refused or given up.
    if (nextProduct_ >= products_.size()) {
        session_->chooseCategory(setup_.category);
        return;
    }
    // The index moves on before the outcome is known, so a product that fails is passed over and
    // not tried again.
    const auto line = tv::editor::productSendBuffer(products_[nextProduct_++].send);
    if (const auto* invalid = std::get_if<tv::editor::InvalidRequest>(&line)) {
        emit problem(setup_.profile.nickname + QStringLiteral(": ") + invalid->message);
        publishNext();
        return;
    }
    // One line per connection, from the member's own address; the service closes when done.
    auto* socket = new QTcpSocket(this);
    socket->bind(QHostAddress(setup_.address));
    // An error, a disconnect and the timeout can all arrive for the same socket, for example an
    // error followed by disconnected. Without this shared flag each would start its own chain of
    // publishNext calls.
    auto done = std::make_shared<bool>(false);
    auto next = [this, socket, done] {
        if (*done)
            return;
        *done = true;
        socket->deleteLater();
        publishNext();
    };
    connect(socket, &QTcpSocket::connected, socket,
            [socket, bytes = std::get<QByteArray>(line)] { socket->write(bytes); });
    connect(socket, &QTcpSocket::disconnected, this, next);
    connect(socket, &QTcpSocket::errorOccurred, this, next);
    // The socket is the timer's context, so the timeout lapses once the socket has been deleted.
    QTimer::singleShot(kRequestTimeoutMs, socket, next);
    socket->connectToHost(setup_.settings.requestHost, setup_.settings.requestPort);
}

void DemoMember::leave()
{
    // Set first, because publishNext and the session's handlers test it: no further product is
    // sent and no late online or failed is emitted.
    leaving_ = true;
    if (!session_ || !session_->online()) {
        if (!leftSignalled_) {
            leftSignalled_ = true;
            // Emitted from the event loop, so a caller sees left after leave has returned, just as
            // on the way through the session.
            QTimer::singleShot(0, this, &DemoMember::left);
        }
        return;
    }
    // Here left comes later, from the destroyRequested handler connected in start.
    session_->setClosing(true);
    session_->goOffline();
}

int DemoMember::sayRoomLine(const QSet<int>& quiet)
{
    const QStringList& lines = setup_.profile.roomLines;
    if (!online_ || lines.isEmpty())
        return 0;
    const qint64 now = steadyNowMs();
    const qint64 repeatMs = std::chrono::milliseconds(kRepeatAfter).count();
    for (int tries = 0; tries < lines.size(); ++tries) {
        // Goes round the lines from where the last call stopped: with three lines and nextLine_ at
        // 4 it tries index 1, then 2, then 0, passing over those said within the hour.
        const int index = nextLine_++ % int(lines.size());
        const auto said = lastSaid_.constFind(index);
        if (said != lastSaid_.constEnd() && now - *said < repeatMs)
            continue;
        // Marked as said before sending, so a line that reaches nobody also rests for an hour.
        lastSaid_.insert(index, now);
        return sayToRoom(lines[index], quiet);
    }
    return 0;
}

int DemoMember::greet(const QString& nickname, const QSet<int>& quiet)
{
    if (!online_)
        return 0;
    return sayToRoom(QStringLiteral("Welcome to the room, %1! Say hello here, whisper to one of "
                                    "us, send us a page or give us a call.")
                         .arg(nickname),
                     quiet);
}

int DemoMember::sayToRoom(const QString& text, const QSet<int>& quiet)
{
    const QByteArray datagram = tv::peer::publicLineDatagram(setup_.identity.nickname, text);
    QUdpSocket socket;
    // Port 0 lets the system pick a free port, while the address is the member's own, because
    // receivers such as DemoPeer tell senders apart by IP address.
    socket.bind(QHostAddress(setup_.address), 0);
    int sent = 0;
    for (const auto& m : session_->members().records()) {
        if (quiet.contains(m.number))
            continue;
        const QHostAddress to(m.ip);
        // An empty or malformed address parses to no IPv4 protocol and is skipped here.
        if (to.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        if (socket.writeDatagram(datagram, to, setup_.chatRoomPort) == datagram.size())
            ++sent;
    }
    return sent;
}

} // namespace tvs::demo
