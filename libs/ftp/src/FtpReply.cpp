#include "FtpReply.h"

#include "tv/PlainFileName.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tvftp
{

qsizetype firstReadCount(const char* at, qsizetype peeked, bool exos)
{
    qsizetype count = peeked;
    for (qsizetype i = 0; i < peeked; ++i) {
        if (at[i] == '\0' || at[i] == '\n') {
            count = i + 1;
            break;
        }
    }
    // With a carriage return at index 79 of 82 peeked bytes, 81 are taken; at index 81 the minimum
    // holds the count to 82.
    if (exos && count > 80) {
        if (const void* cr = std::memchr(at, '\r', size_t(peeked)))
            count = std::min<qsizetype>(static_cast<const char*>(cr) - at + 2, peeked);
    }
    return count;
}

int leadingCode(const QByteArray& line)
{
    // The fourth byte stays zero, so strtol stops inside the array; "22" gives 22, "abc" gives 0.
    char head[4] = {0, 0, 0, 0};
    for (qsizetype i = 0; i < 3 && i < line.size() && line[i] != '\0'; ++i)
        head[i] = line[i];
    return int(std::strtol(head, nullptr, 10));
}

QByteArray cText(const QByteArray& line)
{
    const qsizetype nul = line.indexOf('\0');
    return nul < 0 ? line : line.left(nul);
}

void trimLineEnd(QByteArray& line)
{
    while (line.size() > 2 && (line.endsWith('\n') || line.endsWith('\r') || line.endsWith(' ')))
        line.chop(1);
}

int replyClass(int code)
{
    if (code == 550)
        return 550;
    if (code >= 100 && code <= 599)
        return code / 100;
    return 0;
}

bool replyGoesOn(int& savedCode, int depth, int code, const QByteArray& line)
{
    const bool continued =
        (code >= 1 && code <= 99) || code > 599 || (line.size() > 3 && line[3] == '-');
    if ((depth == 1 || savedCode == 0) && code >= 100 && code <= 599)
        savedCode = code;
    // In a nested read with 150 saved, a 226 line continues the reply; at depth 1 differing codes
    // are not compared.
    return continued || (savedCode != 0 && depth != 1 && code != savedCode);
}

char* lastWord(char* line)
{
    if (!line)
        return line;
    std::size_t len = std::strlen(line);
    while (len > 2 && (line[len - 1] == '\n' || line[len - 1] == '\r' || line[len - 1] == ' ' ||
                       line[len - 1] == '\t'))
        line[--len] = '\0';
    char* cut = std::strrchr(line, ' ');
    if (!cut)
        cut = std::strrchr(line, '\t');
    if (!cut)
        return line;
    // A space followed by tabs leaves cut before the word, so the whole run is skipped.
    while (*cut == ' ' || *cut == '\t')
        ++cut;
    return cut;
}

QByteArray listedFile(QByteArray line)
{
    if (!line.startsWith('-') && !line.startsWith('f'))
        return {};
    // The by-value line detaches in data(), so lastWord's cuts never reach the caller's bytes.
    const QByteArray name(lastWord(line.data()));
    return tv::isPlainFileName(name) ? name : QByteArray();
}

std::optional<ListedEntry> listedEntry(QByteArray line)
{
    if (!line.startsWith('-') && !line.startsWith('f'))
        return std::nullopt;
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    // The first eight fields, each ended by a run of blanks; the name is the rest.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    qsizetype at = 0;
    QByteArray fields[8];
    bool unixStyle = true;
    for (QByteArray& f : fields) {
        const qsizetype from = at;
        while (at < line.size() && !blank(line[at]))
            ++at;
        f = line.mid(from, at - from);
        if (f.isEmpty() || at >= line.size()) {
            unixStyle = false;
            break;
        }
        while (at < line.size() && blank(line[at]))
            ++at;
    }
    bool sized = false;
    const qint64 size = unixStyle ? fields[4].toLongLong(&sized) : -1;
    if (unixStyle && sized && size >= 0 && fields[5].size() == 3 && at < line.size()) {
        QByteArray name = line.mid(at);
        while (!name.isEmpty() && blank(name.back()))
            name.chop(1);
        if (name.isEmpty())
            return std::nullopt;
        return ListedEntry{name, size};
    }
    QByteArray name(lastWord(line.data()));
    if (name.isEmpty())
        return std::nullopt;
    return ListedEntry{name, -1};
}

qint64 messageSizeLimit(QByteArrayView name)
{
    return !name.isEmpty() && name.back() == 'v' ? kMaxVoiceMessage : kMaxTextMessage;
}

bool suiteMessage(const ListedEntry& entry)
{
    const QByteArray& name = entry.name;
    if (name.isEmpty() || name.size() > kMaxMessageName || !tv::isPlainFileName(name))
        return false;
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return entry.size <= messageSizeLimit(name);
}

} // namespace tvftp
