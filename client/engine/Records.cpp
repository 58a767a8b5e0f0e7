/*
 * Turns the service's product list text into records and keeps the member and product lists
 * current. parseProductListFile cuts the content into lines, parseProductLine checks each line's
 * shape before it converts the fields, and lines that do not fit are skipped without stopping the
 * rest. The list methods look entries up by owner or member number and return what the caller
 * needs to decide on a redraw.
 */
#include "Records.h"

#include "tv/Caret.h"

namespace tv::client
{

// Conversion stops at the first character that is not a digit, and text without leading digits
// gives 0: " -12x" becomes -12 and "abc" becomes 0.
int decimalValue(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // 99999999999 ends as 2147483647, and with a minus sign as -2147483647. Clamping after
        // every digit keeps v small enough for the next multiplication.
        if (v > 0x7fffffffLL)
            v = 0x7fffffffLL; // saturate like a clamped conversion instead of overflowing
    }
    return int(negative ? -v : v);
}

namespace
{

QString cut(QByteArrayView b, int width)
{
    // The width counts bytes on the wire, not characters, because the cut comes before the
    // conversion.
    return tv::fromWire(b.first(std::min<qsizetype>(b.size(), width)));
}

} // namespace

std::optional<ProductRecord> parseProductLine(QByteArrayView line)
{
    const qsizetype n = line.size();
    if (n < 1)
        return std::nullopt;
    auto isMarker = [](char c) { return c == '*' || c == '!'; };
    // The marker may be the last byte or the one before it, which allows for a carriage return
    // left after the line feed was cut off.
    if (!isMarker(line[n - 1]) && !(n >= 2 && isMarker(line[n - 2])))
        return std::nullopt;
    // Eleven carets end fields 0 to 10 and the twelfth ends the date; the page between them ends
    // at a "?" instead.
    if (line.count('^') != 12 || line.count('?') < 2)
        return std::nullopt;

    QByteArrayView fields[13];
    qsizetype pos = 0;
    for (int f = 0; f < 11; ++f) {
        const qsizetype end = line.indexOf('^', pos);
        if (end < 0)
            return std::nullopt;
        fields[f] = line.sliced(pos, end - pos);
        pos = end + 1;
    }
    qsizetype end = line.indexOf('?', pos);
    if (end < 0)
        return std::nullopt;
    fields[11] = line.sliced(pos, end - pos);
    pos = end + 2; // the character after the "?" is skipped
    // A "?" as the very last character would put pos one past the end.
    if (pos > n)
        return std::nullopt;
    end = line.indexOf('^', pos);
    if (end < 0)
        return std::nullopt;
    fields[12] = line.sliced(pos, end - pos);
    pos = end + 1;
    if (pos >= n)
        return std::nullopt;

    ProductRecord r;
    r.ownerNumber = decimalValue(fields[0]);
    r.second = decimalValue(fields[1]);
    r.status = decimalValue(fields[2]);
    r.ownerNickname = cut(fields[3], 64);
    r.productName = cut(fields[4], 127);
    r.country = decimalValue(fields[5]);
    r.city = cut(fields[6], 33);
    r.price = cut(fields[7], 12);
    r.currency = decimalValue(fields[8]);
    r.ownerIp = cut(fields[10], 24);
    if (!isDottedIpv4(r.ownerIp))
        r.ownerIp.clear(); // never an address or a command line: the owner is not reachable
    r.page = cut(fields[11], 99);
    r.date = cut(fields[12], 13);
    r.marker = line[pos];
    return r;
}

std::vector<ProductRecord> parseProductListFile(const QByteArray& content,
                                                const std::vector<bool>& countryVisible)
{
    std::vector<ProductRecord> out;
    constexpr qsizetype kLineMax = 255;
    qsizetype pos = 0;
    while (pos < content.size() && out.size() < size_t(kProductListMaxRecords)) {
        // a line as a 256-byte line reader returns it: up to and including the line feed, or
        // 255 characters, or the rest of the file
        qsizetype end = content.indexOf('\n', pos);
        // A line of 600 bytes including its line feed is taken as pieces of 255, 255 and 90, each
        // parsed on its own. len is at least 1, so the loop always advances.
        qsizetype len = end < 0 ? content.size() - pos : end - pos + 1;
        len = std::min(len, kLineMax);
        QByteArrayView line(content.constData() + pos, len);
        pos += len;
        line.chop(1); // its line feed (or whatever character is last)
        if (auto r = parseProductLine(line)) {
            if (!countryVisible.empty()) {
                // A country without a flag is shown. An empty countryVisible leaves the record's
                // visible member at its default.
                r->visible = r->country >= 0 && size_t(r->country) < countryVisible.size()
                                 ? bool(countryVisible[size_t(r->country)])
                                 : true;
            }
            out.push_back(std::move(*r));
        }
    }
    return out;
}

const MemberRecord* MemberList::byNumber(int number) const
{
    // The returned pointer refers into records_ and holds only until the list next changes.
    for (const MemberRecord& m : records_) {
        if (m.number == number)
            return &m;
    }
    return nullptr;
}

// Returns true only when a row was added. A known number has its four fields replaced in place and
// gives false, as does a new number when the list is full.
bool MemberList::upsert(const MemberRecord& m)
{
    for (MemberRecord& r : records_) {
        if (r.number == m.number) {
            r.nickname = m.nickname;
            r.ip = m.ip;
            r.country = m.country;
            r.city = m.city;
            return false;
        }
    }
    if (size() >= kMaxMembers)
        return false;
    records_.push_back(m);
    return true;
}

bool MemberList::remove(int number)
{
    const auto before = records_.size();
    std::erase_if(records_, [number](const MemberRecord& r) { return r.number == number; });
    return records_.size() != before;
}

int ProductList::markOnline(int owner, const QString& ip)
{
    int changed = 0;
    for (ProductRecord& r : records_) {
        if (r.ownerNumber == owner) {
            r.marker = '!';
            r.ownerIp = ip.left(24);
            // This counts matching products, including those already marked online, so a repeated
            // announcement still reports a change.
            ++changed;
        }
    }
    return changed;
}

int ProductList::markOffline(int owner)
{
    int changed = 0;
    for (ProductRecord& r : records_) {
        if (r.ownerNumber == owner) {
            // Only the marker changes; ownerIp keeps its last value.
            r.marker = '*';
            ++changed;
        }
    }
    return changed;
}

} // namespace tv::client
