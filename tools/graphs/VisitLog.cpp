#include "VisitLog.h"
#include "tv/CodePage.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

namespace tv::graphs
{

namespace
{

// A decimal integer the way the C library reads one: leading blanks, a sign, digits up to
// the first other character; no digits reads as 0. Values beyond an int stop at its limits.
int readNumber(std::string_view s)
{
    const char* p = s.data();
    const char* const end = p + s.size();
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    // from_chars takes a minus but no plus; a plus must be followed by a digit to count.
    if (p < end && *p == '+') {
        ++p;
        if (p == end || *p < '0' || *p > '9')
            return 0;
    }
    int v = 0;
    const auto [stop, error] = std::from_chars(p, end, v);
    if (error == std::errc::result_out_of_range)
        return p < end && *p == '-' ? INT_MIN : INT_MAX;
    return error == std::errc() ? v : 0;
}

std::string_view cut(std::string_view s, size_t width)
{
    return s.substr(0, std::min(s.size(), width));
}

const QString kNoText;

} // namespace

VisitLog VisitLog::read(const QString& path, LogFormat format)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return VisitLog(format);
    // Mapped rather than read: a large log costs no copy. Devices that cannot be mapped
    // (pipes, some file systems) are read in whole.
    if (file.size() > 0) {
        if (uchar* mapped = file.map(0, file.size())) {
            VisitLog log =
                parse(QByteArrayView(reinterpret_cast<const char*>(mapped), file.size()), format);
            file.unmap(mapped);
            return log;
        }
    }
    const QByteArray bytes = file.readAll();
    VisitLog log = parse(bytes, format);
    log.opened_ = file.error() == QFileDevice::NoError;
    return log;
}

VisitLog VisitLog::parse(QByteArrayView bytes, LogFormat format)
{
    VisitLog log(format);
    log.opened_ = true;
    // Visit lines are some 30 bytes long: one reservation instead of a growing vector.
    log.visits_.reserve(static_cast<size_t>(bytes.size() / 30 + 1));
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        // One look at each byte: the line's end and its "^" together. A line that runs past
        // kMaxLine (and its line end) leaves this pass and is cut into pieces below.
        const char* const window = end - p > kMaxLine + 2 ? p + kMaxLine + 2 : end;
        size_t carets[kMaxCarets];
        int count = 0;
        const char* q = p;
        for (; q < window && *q != '\n'; ++q) {
            if (*q == '^' && count < kMaxCarets)
                carets[count++] = static_cast<size_t>(q - p);
        }
        if (q < window || q == end) {
            const char* next = q < end ? q + 1 : end;
            const char* lineEnd = q;
            if (lineEnd > p && lineEnd[-1] == '\r')
                --lineEnd;
            if (lineEnd - p <= kMaxLine) {
                log.takeLine(std::string_view(p, static_cast<size_t>(lineEnd - p)), carets, count);
                p = next;
                continue;
            }
        }
        const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
        const char* lineEnd = nl ? static_cast<const char*>(nl) : end;
        const char* next = nl ? lineEnd + 1 : end;
        if (lineEnd > p && lineEnd[-1] == '\r')
            --lineEnd;
        // A longer line comes in pieces of kMaxLine, each taken as a line of its own.
        for (const char* piece = p; piece < lineEnd; piece += kMaxLine)
            log.addLine(QByteArrayView(piece, std::min<qsizetype>(kMaxLine, lineEnd - piece)));
        p = next;
    }
    return log;
}

bool VisitLog::addLine(QByteArrayView line)
{
    const std::string_view s(line.data(), static_cast<size_t>(line.size()));
    size_t carets[kMaxCarets];
    int count = 0;
    for (size_t i = 0; i < s.size() && count < kMaxCarets; ++i) {
        if (s[i] == '^')
            carets[count++] = i;
    }
    return takeLine(s, carets, count);
}

bool VisitLog::takeLine(std::string_view s, const size_t* carets, int count)
{
    // `carets` holds where the first `count` "^" are (a count of kMaxCarets means "too many").
    const int wanted = format_ == LogFormat::Pages ? 6 : 5;
    if (s.empty() || s.front() != ':' || count != wanted)
        return false;

    // Fields run up to the next "^", the last one up to "#" (or the end of the line).
    auto field = [&](int i) {
        const size_t from = i == 0 ? 1 : carets[i - 1] + 1;
        return s.substr(from, carets[i] - from);
    };
    const std::string_view rest = s.substr(carets[wanted - 1] + 1);
    size_t hash = 0; // the number is a few bytes: a plain loop beats a library search
    while (hash < rest.size() && rest[hash] != '#')
        ++hash;
    const std::string_view last = rest.substr(0, hash);

    const int f = format_ == LogFormat::Pages ? 1 : 0;
    const int day = readNumber(field(f));
    const int month = readNumber(field(f + 1));
    const int year = readNumber(field(f + 2));
    const int hour = readNumber(field(f + 3));
    // The server writes the local time of each visit; a field outside the calendar or the
    // clock cannot come from it and would put the visit off every axis.
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1 || year > 9999 || hour < 0 ||
        hour > 23)
        return false;

    Visit v;
    v.sequence = static_cast<int>(visits_.size()) + 1;
    // Visits come in time order: most lines share the date of the line before.
    if (day != lastDay_ || month != lastMonth_ || year != lastYear_) {
        lastDay_ = day;
        lastMonth_ = month;
        lastYear_ = year;
        lastDayNumber_ = dayNumber(day, month, year);
    }
    v.dayNumber = lastDayNumber_;
    v.hour = hour;
    const size_t nickWidth =
        format_ == LogFormat::Pages ? kPagesNicknameWidth : kVisitorNicknameWidth;
    v.nickname = intern(cut(field(f + 4), nickWidth));
    v.tovlet = readNumber(last);
    if (format_ == LogFormat::Pages)
        v.page = intern(cut(field(0), kPageWidth));
    visits_.push_back(v);
    return true;
}

int VisitLog::intern(std::string_view bytes)
{
    const auto it = ids_.find(bytes);
    if (it != ids_.end())
        return it->second;
    const int id = static_cast<int>(texts_.size());
    texts_.append(tv::fromWire(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))));
    ids_.emplace(std::string(bytes), id);
    return id;
}

const QString& VisitLog::text(int id) const
{
    return id >= 0 && id < texts_.size() ? texts_.at(id) : kNoText;
}

int VisitLog::find(const QString& text) const
{
    const QByteArray bytes = tv::toWire(text);
    if (tv::fromWire(bytes) != text) // not a text the logs can hold
        return -1;
    const auto it = ids_.find(std::string_view(bytes.constData(), bytes.size()));
    return it == ids_.end() ? -1 : it->second;
}

std::optional<DateRange> VisitLog::initialRange() const
{
    if (visits_.empty())
        return std::nullopt;
    return DateRange::ordered(visits_.front().dayNumber, visits_.back().dayNumber);
}

} // namespace tv::graphs
