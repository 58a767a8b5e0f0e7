/*
 * Answers the whispers and page datagrams that fellows send to one member. Two UDP sockets feed
 * onRoomDatagram and onSiteDatagram, which drop senders of the crowd, parse the datagram, ask a
 * budget kept by sender address and pass the text to answerLater. Both kinds of answer leave after
 * a delay as whispers through the room socket, so closing that socket also silences the page
 * answers.
 */
#include "DemoPeer.h"

#include "PeerDatagrams.h"

#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

namespace tvs::demo
{

namespace
{

const QString kWhisperFrom = QStringLiteral("<Whisper from: ");

// Datagrams read per notification; the rest wait for the next one.
constexpr int kBurst = 32;

// Printable ASCII only, so that nothing a fellow sent can bend the answer's record.
QString plain(const QString& text, int max)
{
    QString out;
    for (const QChar c : text) {
        // The limit counts the characters kept, not those read: with max 3, a^b#c gives abc.
        if (out.size() >= max)
            break;
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7f && u != u'^' && u != u'#')
            out += c;
    }
    return out;
}

} // namespace

QString whisperAnswer(const QString& own, const QString& fellow, int nth)
{
    const QString name = fellow.isEmpty() ? QStringLiteral("there") : fellow;
    // nth is the count from the budget, so the first whisper within the window gets the greeting
    // and later ones get the hint.
    if (nth <= 1)
        return QStringLiteral("Hi %1, %2 here. Your whisper reached me and nobody else. "
                              "Whisper again any time!")
            .arg(name, own);
    return QStringLiteral("Psst, %1: I am a demo member, so that is about all I can whisper. "
                          "Try a voice call or an offline message too.")
        .arg(name);
}

QString siteAnswer(const QString& fellow, const QString& address)
{
    const QString name = fellow.isEmpty() ? QStringLiteral("there") : fellow;
    // Name and address are filled in by one arg call, so a %1 inside the page address, which plain
    // lets through, stays as it is.
    return QStringLiteral("Thanks %1, your page %2 came through. A demo member opens "
                          "nothing, but it arrived fine.")
        .arg(name, address);
}

QString whisperSender(const QString& lineText)
{
    if (!lineText.startsWith(kWhisperFrom))
        return {};
    // For "<Whisper from: Ann> hi" the search starts behind the prefix and the result is Ann.
    // Without a closing bracket the name is empty.
    const qsizetype end = lineText.indexOf(u'>', kWhisperFrom.size());
    if (end < 0)
        return {};
    return lineText.mid(kWhisperFrom.size(), end - kWhisperFrom.size());
}

DemoPeer::DemoPeer(QString nickname, QHostAddress address, Hooks hooks, QObject* parent)
    : QObject(parent), nickname_(std::move(nickname)), address_(std::move(address)),
      hooks_(std::move(hooks))
{
}

DemoPeer::~DemoPeer()
{
    close();
}

bool DemoPeer::listen(quint16 roomPort, quint16 sitePort)
{
    // Lets listen be called again without leaking the earlier sockets or colliding with their
    // ports.
    close();
    room_ = new QUdpSocket(this);
    sites_ = new QUdpSocket(this);
    if (!room_->bind(address_, roomPort) || !sites_->bind(address_, sitePort)) {
        close();
        return false;
    }
    connect(room_, &QUdpSocket::readyRead, this, &DemoPeer::onRoomDatagram);
    connect(sites_, &QUdpSocket::readyRead, this, &DemoPeer::onSiteDatagram);
    return true;
}

void DemoPeer::close()
{
    delete room_;
    delete sites_;
    // The read loops and the delayed answers test these pointers, so they must be null once the
    // sockets are deleted.
    room_ = sites_ = nullptr;
}

void DemoPeer::onRoomDatagram()
{
    for (int n = 0; n < kBurst && room_ && room_->hasPendingDatagrams(); ++n) {
        const QNetworkDatagram d = room_->receiveDatagram(tv::peer::kChatRoomReadMax);
        const QString ip = tv::peer::ipv4Text(d.senderAddress());
        // Answers are themselves whispers to the room port, so without the crowd test two demo
        // members would answer each other until their budgets ran out.
        if (ip.isEmpty() || (hooks_.crowd && hooks_.crowd(ip)))
            continue;
        const auto line = tv::peer::parseChatRoomDatagram(d.data());
        if (!line)
            continue;
        // Public lines of the room pass by; only whispers to this member are answered.
        const QString fellow = plain(whisperSender(*line), 31);
        // The prefix is tested again because an empty fellow is ambiguous: a whisper whose name
        // has no printable characters is still answered, while a public line is not.
        if (!line->startsWith(kWhisperFrom))
            continue;
        // Counted by address, not by the name in the line, which the sender can write as it likes.
        const int nth = whispers_.take(ip, steadyNowMs());
        if (nth == 0)
            continue;
        answerLater(ip, fellow, whisperAnswer(nickname_, fellow, nth));
    }
}

void DemoPeer::onSiteDatagram()
{
    for (int n = 0; n < kBurst && sites_ && sites_->hasPendingDatagrams(); ++n) {
        const QNetworkDatagram d = sites_->receiveDatagram(tv::peer::kSiteReadMax);
        const QString ip = tv::peer::ipv4Text(d.senderAddress());
        if (ip.isEmpty() || (hooks_.crowd && hooks_.crowd(ip)))
            continue;
        const auto site = tv::peer::parseSiteDatagram(d.data());
        if (!site)
            continue;
        // Asked after parsing, so an unreadable datagram costs the fellow none of the budget.
        if (siteAnswers_.take(ip, steadyNowMs()) == 0)
            continue;
        const QString fellow = hooks_.nicknameOf ? plain(hooks_.nicknameOf(ip), 31) : QString();
        answerLater(ip, fellow, siteAnswer(fellow, plain(tv::peer::siteAddress(*site, ip), 100)));
    }
}

void DemoPeer::answerLater(const QString& ip, const QString& fellow, const QString& text)
{
    // Caps the timers waiting at once; an answer beyond the cap is dropped, not postponed.
    if (pending_ >= kMaxPending)
        return;
    ++pending_;
    QTimer::singleShot(delay_, this, [this, ip, fellow, text] {
        // Comes before the early return below, so that an answer that is not sent still frees its
        // place.
        --pending_;
        QByteArray datagram = tv::peer::whisperFromDatagram(nickname_, text);
        // The socket may have been closed during the delay. The size limit is the one
        // onRoomDatagram reads with, so a longer answer would be cut off by a receiver reading the
        // same way.
        if (!room_ || datagram.size() > tv::peer::kChatRoomReadMax)
            return;
        if (room_->writeDatagram(datagram, QHostAddress(ip), replyPort_) == datagram.size())
            emit answered(ip, fellow, text);
    });
}

} // namespace tvs::demo
