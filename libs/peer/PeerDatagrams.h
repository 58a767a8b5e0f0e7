#pragma once
// The datagrams fellow clients send each other without a server: chat room lines (and
// whispers) on UDP 1355, web sites on UDP 1356. Pure functions of bytes.

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <optional>

namespace tv::peer
{

constexpr quint16 kChatRoomPort = 1355;
constexpr quint16 kSitePort = 1356;

// A chat room datagram is read into a buffer of this many bytes; the rest is lost.
constexpr int kChatRoomReadMax = 254;
// A site datagram is read into 64 bytes, yet always sent as 255 (zero padded).
constexpr int kSiteReadMax = 64;
constexpr int kSiteDatagramSize = 255;
// The longest chat input and whisper text taken for sending.
constexpr int kLineTextMax = 254;

// ":M" + line text + "^ \r\n".
QByteArray chatRoomDatagram(QByteArrayView lineText);
// ":M<nickname>> <text>^ \r\n": a line of the public chat room.
QByteArray publicLineDatagram(const QString& nickname, const QString& text);
// ":M<Whisper from: <own nickname>> <text>^ \r\n": the whisper the addressee receives.
QByteArray whisperFromDatagram(const QString& ownNickname, const QString& text);
// ":M<Whisper to: <peer nickname>> <text>^ \r\n": the sender's own copy.
QByteArray whisperToDatagram(const QString& peerNickname, const QString& text);

// The line text of a chat room datagram: it must begin with ":M" and hold exactly one "^";
// the text runs from the third byte to the "^". The datagram is taken as the read buffer
// takes it: at most kChatRoomReadMax bytes, ending at a zero byte. nullopt: drop it.
std::optional<QString> parseChatRoomDatagram(QByteArrayView datagram);

enum class SiteKind { Page, Web }; // ":I" a page of the sender's web server, ":W" a web site

struct SiteDatagram {
    SiteKind kind = SiteKind::Web;
    QString value;
    friend bool operator==(const SiteDatagram&, const SiteDatagram&) = default;
};

// ":I" or ":W", then the value up to the only "^", within the first kSiteReadMax bytes. A
// value that is empty or holds a control character or a blank is dropped: it could only
// make a broken address.
std::optional<SiteDatagram> parseSiteDatagram(QByteArrayView datagram);

// "http://<sender>:1360/<page>" or "http://<site>".
QString siteAddress(const SiteDatagram& site, const QString& senderIp);

// The site text as sent: a leading "http://" (any case) is removed when the text is
// longer than those 7 characters.
QString stripHttp(const QString& site);
// ":W%s^ \r\n" or ":I%s^ \r\n" with the stripped site, zero padded to 255 bytes (a longer
// site is cut so that the line still fits).
QByteArray siteDatagram(SiteKind kind, const QString& site);

// The dotted IPv4 text of an address, also for an IPv4 address seen through a dual-stack
// socket ("::ffff:10.0.0.5" gives "10.0.0.5").
QString ipv4Text(const QHostAddress& address);

} // namespace tv::peer
