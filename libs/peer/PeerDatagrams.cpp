/*
 * Builds and reads the two kinds of datagram, both ":" plus a type letter, a value, and "^" as its
 * end. The chat builders all go through one framing function. Both parsers first cut the bytes as
 * a fixed read buffer would, then require the type and exactly one caret before converting the
 * value to text. A parsed site still needs the sender's IP to become an address, because a page
 * lives on the sender's own server.
 */
#include "PeerDatagrams.h"

#include "tv/Caret.h"

namespace tv::peer
{

namespace
{

// The bytes a C string buffer of `max` bytes would hold.
QByteArrayView asReadBuffer(QByteArrayView datagram, int max)
{
    QByteArrayView v = datagram.first(std::min<qsizetype>(datagram.size(), max));
    const qsizetype nul = v.indexOf('\0');
    return nul < 0 ? v : v.first(nul);
}

bool hasControlOrBlank(QByteArrayView v)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and count
    // as control characters.
    for (char c : v)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return true;
    return false;
}

} // namespace

QByteArray chatRoomDatagram(QByteArrayView lineText)
{
    QByteArray d(":M");
    d += lineText;
    d += "^ \r\n";
    return d;
}

QByteArray publicLineDatagram(const QString& nickname, const QString& text)
{
    return chatRoomDatagram(toWire(nickname + QStringLiteral("> ") + text));
}

QByteArray whisperFromDatagram(const QString& ownNickname, const QString& text)
{
    return chatRoomDatagram(
        toWire(QStringLiteral("<Whisper from: ") + ownNickname + QStringLiteral("> ") + text));
}

QByteArray whisperToDatagram(const QString& peerNickname, const QString& text)
{
    return chatRoomDatagram(
        toWire(QStringLiteral("<Whisper to: ") + peerNickname + QStringLiteral("> ") + text));
}

std::optional<QString> parseChatRoomDatagram(QByteArrayView datagram)
{
    const QByteArrayView v = asReadBuffer(datagram, kChatRoomReadMax);
    if (v.size() < 2 || v[0] != ':' || v[1] != 'M' || v.count('^') != 1)
        return std::nullopt;
    // The first two bytes are known not to be carets, so the index is at least 2 and the length
    // below cannot be negative; ":M^" gives an empty line.
    const qsizetype caret = v.indexOf('^');
    return fromWire(v.sliced(2, caret - 2));
}

std::optional<SiteDatagram> parseSiteDatagram(QByteArrayView datagram)
{
    // With two bytes in front and the caret behind, a value can have at most 61 of the 64 bytes; a
    // longer one leaves the caret outside and is dropped.
    const QByteArrayView v = asReadBuffer(datagram, kSiteReadMax);
    if (v.size() < 2 || v[0] != ':' || v.count('^') != 1)
        return std::nullopt;
    SiteDatagram site;
    if (v[1] == 'I')
        site.kind = SiteKind::Page;
    else if (v[1] == 'W')
        site.kind = SiteKind::Web;
    else
        return std::nullopt;
    const qsizetype caret = v.indexOf('^');
    const QByteArrayView value = v.sliced(2, caret - 2);
    if (value.isEmpty() || hasControlOrBlank(value))
        return std::nullopt;
    site.value = fromWire(value);
    return site;
}

QString siteAddress(const SiteDatagram& site, const QString& senderIp)
{
    if (site.kind == SiteKind::Page)
        return QStringLiteral("http://%1:1360/%2").arg(senderIp, site.value);
    return QStringLiteral("http://") + site.value;
}

QString stripHttp(const QString& site)
{
    if (site.size() > 7 && site.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        return site.mid(7);
    return site;
}

QByteArray siteDatagram(SiteKind kind, const QString& site)
{
    QByteArray d(kind == SiteKind::Web ? ":W" : ":I");
    constexpr int kTail = 4; // "^ \r\n"
    // The cut is made on the wire bytes, not the characters: 255 - 2 - 4 leaves 249 for the site,
    // so the caret and line end survive.
    d += toWire(stripHttp(site)).left(kSiteDatagramSize - 2 - kTail);
    d += "^ \r\n";
    d.resize(kSiteDatagramSize, '\0');
    return d;
}

QString ipv4Text(const QHostAddress& address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
}

} // namespace tv::peer
