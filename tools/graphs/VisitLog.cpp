#include "VisitLog.h"

#include <QFile>

#include <algorithm>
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
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -v : v);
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
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
        const char* lineEnd = nl ? static_cast<const char*>(nl) : end;
        const char* next = nl ? lineEnd + 1 : end;
        if (lineEnd > p && lineEnd[-1] == '\r')
            --lineEnd;
        // A longer line comes in pieces of kMaxLine, each taken as a line of its own.
        for (const char* piece = p; piece < lineEnd || piece == p; piece += kMaxLine) {
            const qsizetype n = std::min<qsizetype>(kMaxLine, lineEnd - piece);
            log.addLine(QByteArrayView(piece, n));
            if (n < kMaxLine)
                break;
        }
        p = next;
    }
    return log;
}

bool VisitLog::addLine(QByteArrayView line)
{
    const std::string_view s(line.data(), static_cast<size_t>(line.size()));
    if (s.empty() || s.front() != ':')
        return false;
    const int wanted = format_ == LogFormat::Pages ? 6 : 5;
    if (std::count(s.begin(), s.end(), '^') != wanted)
        return false;

    // Fields run up to the next "^", the last one up to "#" (or the end of the line).
    std::string_view fields[7];
    size_t from = 1;
    for (int i = 0; i < wanted; ++i) {
        const size_t caret = s.find('^', from);
        fields[i] = s.substr(from, caret - from);
        from = caret + 1;
    }
    const std::string_view rest = s.substr(from);
    fields[wanted] = rest.substr(0, rest.find('#'));

    const int f = format_ == LogFormat::Pages ? 1 : 0;
    const int day = readNumber(fields[f]);
    const int month = readNumber(fields[f + 1]);
    const int year = readNumber(fields[f + 2]);
    const int hour = readNumber(fields[f + 3]);
    // The server writes the local time of each visit; a field outside the calendar or the
    // clock cannot come from it and would put the visit off every axis.
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1 || year > 9999 || hour < 0 ||
        hour > 23)
        return false;

    Visit v;
    v.sequence = static_cast<int>(visits_.size()) + 1;
    v.dayNumber = dayNumber(day, month, year);
    v.hour = hour;
    const size_t nickWidth =
        format_ == LogFormat::Pages ? kPagesNicknameWidth : kVisitorNicknameWidth;
    v.nickname = intern(cut(fields[f + 4], nickWidth));
    v.tovlet = readNumber(fields[f + 5]);
    if (format_ == LogFormat::Pages)
        v.page = intern(cut(fields[0], kPageWidth));
    visits_.push_back(v);
    return true;
}

int VisitLog::intern(std::string_view bytes)
{
    const auto it = ids_.find(bytes);
    if (it != ids_.end())
        return it->second;
    const int id = static_cast<int>(texts_.size());
    texts_.append(QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())));
    ids_.emplace(std::string(bytes), id);
    return id;
}

const QString& VisitLog::text(int id) const
{
    return id >= 0 && id < texts_.size() ? texts_.at(id) : kNoText;
}

int VisitLog::find(const QString& text) const
{
    const QByteArray bytes = text.toLatin1();
    if (QString::fromLatin1(bytes) != text) // not a text the logs can hold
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
