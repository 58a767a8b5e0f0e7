#include "PraFile.h"

#include <algorithm>

namespace tv::pra
{

namespace
{

constexpr qsizetype kHeaderPiece = 1024; // the nickname line must end within it
// A record's "#" must come within this many bytes of its ":". The longest record the editor
// writes (all fields full) is about 1,450 bytes, so the bound leaves room for every record
// it can write itself.
constexpr qsizetype kMaxRecord = 2048;
constexpr qsizetype kLookahead = 4; // ":" must open a record this soon after the last end

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// One record's bytes between ":" and "#"; false when it does not have exactly ten carets.
bool split(QByteArrayView body, Record& r)
{
    QByteArrayView f[11];
    int n = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != '^')
            continue;
        if (n == 10)
            return false;
        f[n++] = body.sliced(start, i - start);
        start = i + 1;
    }
    if (n != 10)
        return false;
    f[10] = body.sliced(start);
    r.flags = decimal(f[0]);
    r.name = f[1];
    r.category = decimal(f[2]);
    r.price = f[3];
    r.currency = decimal(f[4]);
    r.webSite = f[5];
    r.page = f[6];
    r.picture = f[7];
    r.updated = f[8];
    r.countryKey = decimal(f[9]);
    r.cityId = decimal(f[10]);
    return true;
}

} // namespace

qint64 decimal(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    qint64 value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 0xFFFFFFFFll) {
            value = 0xFFFFFFFFll;
            break;
        }
    }
    return negative ? -value : value;
}

Read read(QByteArrayView bytes, const std::function<bool(const Record&)>& take)
{
    Read result;
    if (bytes.isEmpty()) {
        result.end = End::Empty;
        return result;
    }
    const qsizetype header = bytes.first(std::min(bytes.size(), kHeaderPiece)).indexOf('\n');
    if (header < 0) {
        result.end = End::NoHeader;
        return result;
    }
    result.nickname = bytes.first(header);
    if (result.nickname.endsWith('\r'))
        result.nickname.chop(1);
    qsizetype pos = header + 1;
    while (pos < bytes.size()) {
        // ":" opens the next record within the next four characters.
        const qsizetype look = std::min(kLookahead, bytes.size() - pos);
        const qsizetype colon = bytes.sliced(pos, look).indexOf(':');
        if (colon < 0) {
            const QByteArrayView rest = bytes.sliced(pos);
            if (std::all_of(rest.begin(), rest.end(), isBlank))
                result.end = End::Clean;
            else
                result.end = look < kLookahead ? End::ShortTail : End::NoRecord;
            return result;
        }
        const qsizetype start = pos + colon + 1;
        // The record ends at "#". A line end before it means the line was cut: that record
        // is dropped and the next line is read, so one damaged line costs one record.
        qsizetype end = start;
        const qsizetype stop = std::min(bytes.size(), pos + colon + kMaxRecord);
        while (end < stop && bytes[end] != '#' && bytes[end] != '\n')
            ++end;
        if (end >= bytes.size()) {
            ++result.dropped; // the last record cut off before its "#"
            return result;
        }
        if (end == stop) {
            result.end = End::TooLong;
            return result;
        }
        pos = end + 1;
        if (bytes[end] == '\n') {
            ++result.dropped;
            continue;
        }
        Record r;
        if (!split(bytes.sliced(start, end - start), r)) {
            ++result.dropped;
            continue;
        }
        if (!take(r))
            return result;
    }
    return result;
}

} // namespace tv::pra
