/*
 * Turns the bytes clients send into typed requests, and typed answers back into bytes, keeping no
 * state between calls. takeLine cuts the first line from a receive buffer and parsePresence or
 * parseRequest takes it apart. Registration requests have no line end, so they go through
 * registrationCompleteness and parseRegistration on the raw buffer. One bad field turns the whole
 * result into std::nullopt, so a caller never sees a partly filled request. The builders at the
 * end join their values with "^" and check nothing themselves.
 */
#include "Protocol.h"
#include "tv/CodePage.h"

#include <QHostAddress>

namespace tvs
{

namespace
{

// Fields that a "^" ends; the body must end with "^" (nothing may follow the last field).
std::optional<QList<QByteArray>> caretFields(QByteArrayView body)
{
    // The closing "^" is cut off before the split, as it would otherwise yield an extra empty
    // field: "1^2^" gives "1" and "2". A body of just "^" gives one empty field, not an empty
    // list.
    if (body.isEmpty() || body.back() != '^')
        return std::nullopt;
    QList<QByteArray> out = body.first(body.size() - 1).toByteArray().split('^');
    return out;
}

// A text field: printable single-byte text without the reserved "^" and "#".
std::optional<QString> textField(QByteArrayView raw, int minChars, int maxChars)
{
    // The limits count raw bytes, one per character here, so they can be applied before decoding.
    if (raw.size() < minChars || raw.size() > maxChars)
        return std::nullopt;
    for (char ch : raw) {
        // Where char is signed, bytes from 0x80 up are negative. Without the cast they would fall
        // under the control character test and accented letters would be refused.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f || c == '^' || c == '#')
            return std::nullopt;
    }
    return tv::fromWire(raw);
}

std::optional<QList<int>> categoryList(const QList<QByteArray>& f, qsizetype from, int count,
                                       const CategoryCheck& valid)
{
    // The ids must fill the rest of the line exactly: with `from` 7 and a count of 2 there are
    // nine fields, no more and no fewer. A count of 0 gives an empty list, which is a success and
    // differs from std::nullopt.
    if (count < 0 || count > kMaxProductCategories || f.size() != from + count)
        return std::nullopt;
    QList<int> ids;
    for (qsizetype i = from; i < f.size(); ++i) {
        const auto id = parseInt(f[i], 0, 499);
        if (!id || !valid(*id))
            return std::nullopt;
        ids.append(*id);
    }
    return ids;
}

// A page is a plain file name inside the owner's folder, or "NONE".
bool isPageName(const QString& page)
{
    if (page.isEmpty() || page.startsWith(u'.'))
        return false;
    for (QChar c : page)
        if (c == u'/' || c == u'\\' || c == u'?' || c == u':')
            return false;
    return true;
}

} // namespace

// Looks at the first line only and leaves `buffer` unchanged. A blank line comes back as an empty
// array, not as std::nullopt. A presence line keeps its "#", which parsePresence insists on.
std::optional<QByteArray> takeLine(const QByteArray& buffer)
{
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0)
        return std::nullopt;
    QByteArray line = buffer.left(end);
    // Strips these bytes in any mix, so zero padding before the line end goes too: "G:5", two zero
    // bytes and CR LF become "G:5". Blanks at the front stay.
    while (!line.isEmpty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\0'))
        line.chop(1);
    return line;
}

std::optional<qint64> parseTovletNumber(QByteArrayView text)
{
    // Checking the length first bounds the value at 99999999, so the conversion below cannot
    // overflow.
    if (text.isEmpty() || text.size() > kMaxTovletDigits)
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    const qint64 n = text.toLongLong();
    // Zero is refused however it is written. Other leading zeros pass: "007" is 7.
    return n > 0 ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<int> parseInt(QByteArrayView text, int lo, int hi)
{
    // Nine characters, a minus sign included, give at most 999999999, which fits an int, so toInt
    // needs no overflow check.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    // A minus is the one sign allowed. "-" alone is refused next for want of digits, and "+5"
    // fails in the digit loop.
    qsizetype i = text.front() == '-' ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    const int v = text.toInt();
    if (v < lo || v > hi)
        return std::nullopt;
    return v;
}

bool isDottedIpv4(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString& p : parts) {
        bool ok = false;
        const int v = p.toInt(&ok);
        // toInt accepts a plus sign and leading blanks, so the test of the first character is what
        // refuses "+1" and " 1". The empty check must stay ahead of front(), which needs a
        // character to return. Leading zeros pass: "001" counts as 1.
        if (!ok || p.isEmpty() || p.size() > 3 || v < 0 || v > 255 || !p.front().isDigit())
            return false;
    }
    return true;
}

std::optional<PresenceRequest> parsePresence(const QByteArray& line, const CategoryCheck& valid)
{
    if (line.size() < 3 || line[1] != ':' || !line.endsWith('#'))
        return std::nullopt;
    PresenceRequest r;
    if (line[0] == 'a')
        r.kind = PresenceRequest::Kind::Online;
    else if (line[0] == 'd')
        r.kind = PresenceRequest::Kind::Offline;
    else
        return std::nullopt;
    // Three bytes fall away: the two of the prefix and the final "#". The byte before the "#" must
    // therefore be "^".
    const auto f = caretFields(QByteArrayView(line).sliced(2, line.size() - 3));
    // Fixed fields, count included: number, nickname, category, previous category, country, city
    // and count for "a:", but number, nickname, category and count for "d:". This minimum also
    // keeps the at() calls below within the list.
    const qsizetype fixed = r.kind == PresenceRequest::Kind::Online ? 7 : 4;
    if (!f || f->size() < fixed)
        return std::nullopt;
    const auto number = parseTovletNumber(f->at(0));
    const auto nick = textField(f->at(1), 1, kMaxNicknameChars);
    const auto category = parseInt(f->at(2), 0, 499);
    if (!number || !nick || !category || !valid(*category))
        return std::nullopt;
    r.number = *number;
    r.nickname = *nick;
    r.category = *category;
    std::optional<int> count;
    if (r.kind == PresenceRequest::Kind::Online) {
        // The previous category may be -1 and is checked for its range only, not against the
        // catalogue.
        const auto previous = parseInt(f->at(3), -1, 499);
        const auto country = parseInt(f->at(4), 0, kMaxCountryIndex);
        const auto city = textField(f->at(5), 1, kMaxCityChars);
        if (!previous || !country || !city)
            return std::nullopt;
        r.previousCategory = *previous;
        r.country = *country;
        r.city = *city;
        count = parseInt(f->at(6), 0, kMaxProductCategories);
    } else {
        count = parseInt(f->at(3), 0, kMaxProductCategories);
    }
    if (!count)
        return std::nullopt;
    // The ids start right after the count: a "d:" line with two product categories has 4 + 2 = 6
    // fields.
    const auto ids = categoryList(*f, fixed, *count, valid);
    if (!ids)
        return std::nullopt;
    r.productCategories = *ids;
    return r;
}

std::optional<Request> parseRequest(const QByteArray& line, const CategoryCheck& valid)
{
    if (line.size() < 3 || line[1] != ':')
        return std::nullopt;
    const QByteArrayView body = QByteArrayView(line).sliced(2);
    switch (line[0]) {
    case 'G': {
        const auto id = parseInt(body, 0, 499);
        if (!id || !valid(*id))
            return std::nullopt;
        return ProductListRequest{*id};
    }
    case 'A':
    case 'E': {
        // Without product categories the count is the last value and no "^" follows it.
        auto f = caretFields(body);
        if (!f) {
            f = body.toByteArray().split('^');
            if (f->size() != 6 || parseInt(f->at(5), -9, 0) == std::nullopt)
                return std::nullopt;
        }
        if (f->size() < 6)
            return std::nullopt;
        RegistrationLine r;
        r.leaving = line[0] == 'E';
        const auto number = parseTovletNumber(f->at(0));
        const auto nick = textField(f->at(1), 1, kMaxNicknameChars);
        const auto category = parseInt(f->at(2), 0, 499);
        const auto country = parseInt(f->at(3), 0, kMaxCountryIndex);
        const auto ip = textField(f->at(4), 7, 15);
        const auto count = parseInt(f->at(5), -9, kMaxProductCategories);
        if (!number || !nick || !category || !valid(*category) || !country || !ip ||
            !isDottedIpv4(*ip) || !count)
            return std::nullopt;
        // A negative count is read as no product categories, so exactly six fields must be
        // present.
        const auto ids = categoryList(*f, 6, qMax(0, *count), valid);
        if (!ids)
            return std::nullopt;
        r.number = *number;
        r.nickname = *nick;
        r.category = *category;
        r.country = *country;
        r.ipText = *ip;
        r.productCategories = *ids;
        return r;
    }
    case 'F': {
        // "F:" then eleven values each preceded by "^", then a closing "^".
        if (body.isEmpty() || body.front() != '^')
            return std::nullopt;
        // With the leading "^" gone, the rest has the usual form in which each value is followed
        // by "^".
        const auto f = caretFields(body.sliced(1));
        if (!f || f->size() != 11)
            return std::nullopt;
        ProductSend p;
        const auto owner = parseTovletNumber(f->at(0));
        const auto second = parseInt(f->at(1), -999999999, 999999999);
        const auto category = parseInt(f->at(2), 0, 499);
        const auto status = parseInt(f->at(3), 1, 6);
        const auto nick = textField(f->at(4), 1, kMaxNicknameChars);
        const auto name = textField(f->at(5), 1, 127);
        const auto country = parseInt(f->at(6), 0, kMaxCountryIndex);
        const auto city = textField(f->at(7), 1, kMaxCityChars + 1);
        const auto price = textField(f->at(8), 1, 12);
        const auto currency = parseInt(f->at(9), 0, kMaxCurrencyIndex);
        const auto page = textField(f->at(10), 1, 99);
        if (!owner || !second || !category || !valid(*category) || !status || !nick || !name ||
            !country || !city || !price || !currency || !page || !isPageName(*page))
            return std::nullopt;
        if (*status == 3 || *status == 4) // status codes are 1, 2, 5 or 6
            return std::nullopt;
        p.owner = *owner;
        p.second = *second;
        p.category = *category;
        p.status = *status;
        p.nickname = *nick;
        p.name = *name;
        p.country = *country;
        p.city = *city;
        p.price = *price;
        p.currency = *currency;
        p.page = *page;
        return p;
    }
    case 'H': {
        const auto f = caretFields(body);
        if (!f || f->size() != 3)
            return std::nullopt;
        const auto owner = parseTovletNumber(f->at(0));
        const auto category = parseInt(f->at(1), 0, 499);
        const auto name = textField(f->at(2), 1, 127);
        if (!owner || !category || !name)
            return std::nullopt;
        return ProductWithdrawal{*owner, *category, *name};
    }
    default:
        return std::nullopt;
    }
}

Completeness registrationCompleteness(const QByteArray& buffer)
{
    if (buffer.isEmpty())
        return Completeness::NeedMore;
    const char kind = buffer.front();
    if (kind != ':' && kind != '>')
        return Completeness::Invalid;
    // Surplus "^" bytes still count as complete. parseRegistration refuses them later by the
    // number of fields, so the client gets an end instead of an endless wait.
    const qsizetype needed = kind == ':' ? 5 : 2;
    return buffer.count('^') >= needed ? Completeness::Complete : Completeness::NeedMore;
}

std::optional<std::variant<NewUserRequest, ReturningUserRequest>>
parseRegistration(const QByteArray& buffer)
{
    // From here on the first byte is ":" or ">" and the body holds at least two "^", so
    // lastIndexOf below cannot return -1.
    if (registrationCompleteness(buffer) != Completeness::Complete)
        return std::nullopt;
    const QByteArrayView body = QByteArrayView(buffer).sliced(1);
    if (buffer.front() == ':') {
        // Exactly five fields; nothing but line-end bytes may follow.
        const qsizetype last = body.lastIndexOf('^');
        for (char c : body.sliced(last + 1))
            if (c != '\0' && c != '\r' && c != '\n' && c != ' ')
                return std::nullopt;
        // A "^" inside the password would make six fields, and the request is then refused as a
        // whole.
        const auto f = caretFields(body.first(last + 1));
        if (!f || f->size() != 5)
            return std::nullopt;
        const auto nick = textField(f->at(1), 1, 256);
        const auto email = textField(f->at(2), 1, 60);
        const auto country = parseInt(f->at(3), 0, kMaxCountryIndex);
        const auto city = textField(f->at(4), 1, kMaxCityChars);
        // The password stays as raw bytes and only its length is checked, 1 to 64. It is never
        // decoded to text, so the key derivation sees what the client sent.
        if (f->at(0).isEmpty() || f->at(0).size() > 64 || !nick || !email || !country || !city)
            return std::nullopt;
        return NewUserRequest{f->at(0), *nick, *email, *country, *city};
    }
    const qsizetype last = body.lastIndexOf('^');
    for (char c : body.sliced(last + 1))
        if (c != '\0' && c != '\r' && c != '\n' && c != ' ')
            return std::nullopt;
    const auto f = caretFields(body.first(last + 1));
    if (!f || f->size() != 2)
        return std::nullopt;
    // Blanks around the number are tolerated: "> 12 ^" reads as 12.
    const auto number = parseTovletNumber(f->at(0).trimmed());
    if (!number || f->at(1).isEmpty() || f->at(1).size() > 64)
        return std::nullopt;
    return ReturningUserRequest{*number, f->at(1)};
}

bool isNoticeRequest(const QByteArray& line)
{
    // Blanks at either end are ignored, but upper and lower case must match.
    return line.trimmed() == "GET Ms.txt";
}

QByteArray memberArrived(qint64 number, const QString& nickname, const QString& ip, int country,
                         const QString& city)
{
    return ":A" + QByteArray::number(number) + '^' + tv::toWire(nickname) + '^' + tv::toWire(ip) +
           '^' + QByteArray::number(country) + '^' + tv::toWire(city) + '^';
}

QByteArray memberLeft(qint64 number)
{
    return ":D" + QByteArray::number(number) + '^';
}

QByteArray ownerOnline(qint64 number, const QString& ip)
{
    return ":N" + QByteArray::number(number) + '^' + tv::toWire(ip) + '^';
}

QByteArray ownerOffline(qint64 number)
{
    return ":F" + QByteArray::number(number) + '^';
}

QByteArray closeAnnouncement(const QString& word, const QString& code)
{
    return ":E" + tv::toWire(word) + '^' + tv::toWire(code) + '^';
}

QByteArray productListLine(const ProductListEntry& e)
{
    QByteArray out;
    out.reserve(160);
    out += QByteArray::number(e.owner) + '^' + QByteArray::number(e.second) + '^' +
           QByteArray::number(e.status) + '^' + tv::toWire(e.nickname) + '^' + tv::toWire(e.name) +
           '^' + QByteArray::number(e.country) + '^' + tv::toWire(e.city) + '^' +
           tv::toWire(e.price) + '^' + QByteArray::number(e.currency) + "^x^" +
           tv::toWire(e.ownerIp) + '^' + tv::toWire(e.page) + "??" + tv::toWire(e.date) + '^' +
           (e.ownerOnline ? '!' : '*') + "\r\n";
    return out;
}

} // namespace tvs
