/*
 * Turns the service's datagrams into typed results for the client. Both parsers check the colon,
 * choose a form by the letter after it, have fields() split the rest at its carets, and then test
 * the fields; whatever fails a test becomes Ignored, so callers get a complete record or none.
 */
#include "Datagrams.h"

#include "tv/Caret.h"

namespace tv::client
{

namespace
{

// The text between the two leading characters and the end, cut at a NUL as a C string would
// be, and its "^"-ended fields when exactly `carets` of them are there.
std::optional<QByteArrayList> fields(QByteArrayView datagram, int maxBytes, int carets)
{
    // An overlong datagram is cut, not refused; if the cut takes a closing caret away, the count
    // below no longer fits.
    QByteArrayView d = datagram.first(std::min<qsizetype>(datagram.size(), maxBytes));
    const qsizetype nul = d.indexOf('\0');
    if (nul >= 0)
        d = d.first(nul);
    if (d.size() < 2 || d[0] != ':')
        return std::nullopt;
    const QByteArrayView body = d.sliced(2);
    // The exact count is what the callers' at() calls rely on: out holds carets entries. Text
    // after the last caret is dropped, so ":D42^xyz" gives just "42".
    if (body.count('^') != carets)
        return std::nullopt;
    QByteArrayList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] == '^') {
            out.append(body.sliced(start, i - start).toByteArray());
            start = i + 1;
        }
    }
    return out;
}

// At most eight characters: the largest such decimal number, 99999999, fits an int.
bool validNumber(const QByteArray& n)
{
    return !n.isEmpty() && n.size() <= 8;
}

} // namespace

MemberAnnouncement parseMemberAnnouncement(QByteArrayView datagram)
{
    if (datagram.size() < 2 || datagram[0] != ':')
        return Ignored{};
    switch (datagram[1]) {
    case 'A': {
        const auto f = fields(datagram, kMemberDatagramMax, 5);
        if (!f || !validNumber(f->at(0)))
            return Ignored{};
        const QByteArray &nick = f->at(1), &ip = f->at(2), &country = f->at(3), &city = f->at(4);
        // The country may be empty; nickname and city may not.
        if (nick.isEmpty() || !isDottedIpv4(fromWire(ip)) || city.isEmpty())
            return Ignored{};
        // Longer fields are refused whole, not shortened.
        if (nick.size() > 31 || ip.size() > 24 || country.size() > 5 || city.size() > 32)
            return Ignored{};
        MemberRecord m;
        m.number = decimalValue(f->at(0));
        m.nickname = fromWire(nick);
        m.ip = fromWire(ip);
        m.country = fromWire(country);
        m.city = fromWire(city);
        return MemberCame{m};
    }
    case 'D': {
        const auto f = fields(datagram, kMemberDatagramMax, 1);
        if (!f || !validNumber(f->at(0)))
            return Ignored{};
        return MemberLeft{decimalValue(f->at(0))};
    }
    case 'E': {
        const auto f = fields(datagram, kMemberDatagramMax, 2);
        if (!f)
            return Ignored{};
        // Either field may be empty here and is still passed on.
        return RemoteClose{fromWire(f->at(0)), fromWire(f->at(1))};
    }
    default:
        return Ignored{};
    }
}

OwnerState parseOwnerState(QByteArrayView datagram)
{
    if (datagram.size() < 2 || datagram[0] != ':')
        return Ignored{};
    if (datagram[1] == 'N') {
        const auto f = fields(datagram, kOwnerDatagramMax, 2);
        if (!f || f->at(0).isEmpty() || !isDottedIpv4(fromWire(f->at(1))))
            return Ignored{};
        return OwnerOnline{decimalValue(f->at(0)), fromWire(f->at(1))};
    }
    if (datagram[1] == 'F') {
        const auto f = fields(datagram, kOwnerDatagramMax, 1);
        if (!f || f->at(0).isEmpty())
            return Ignored{};
        return OwnerOffline{decimalValue(f->at(0))};
    }
    return Ignored{};
}

} // namespace tv::client
