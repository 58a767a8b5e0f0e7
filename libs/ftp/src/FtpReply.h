#pragma once
// Reply and listing lines as the FTP client takes them apart. No sockets and no state here,
// so that what a host sends can be tested and fuzzed line by line.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace tvftp
{

// A reply line is read up to this many bytes; the rest of a longer one starts the next line.
inline constexpr qsizetype kMaxLine = 4000;
// The first look at a reply line peeks this many bytes.
inline constexpr qsizetype kPeek = 82;

// How many of the `peeked` bytes at the head of a reply line the first read takes: up to and
// including the first NUL or line feed. An EXOS host ends lines over 80 bytes at their
// carriage return (the byte after it is taken too).
qsizetype firstReadCount(const char* at, qsizetype peeked, bool exos);

// The integer value of the line's first three characters, as atoi takes them.
int leadingCode(const QByteArray& line);

// The line as the C string it is (up to a zero byte).
QByteArray cText(const QByteArray& line);

// Line ends and trailing blanks go; the first two bytes always stay.
void trimLineEnd(QByteArray& line);

// 1 to 5 from a code, 550 as it is, 0 for anything that is not a reply code.
int replyClass(int code);

// Takes one line of a reply into `savedCode` (the reply's code so far) at nesting `depth`
// (1 for a reply read on its own): whether the reply goes on after this line. A line
// "123-..." or a line without a code goes on; in a nested read, so does a line whose code
// differs from the reply's.
bool replyGoesOn(int& savedCode, int depth, int code, const QByteArray& line);

// The last word of a listing line, after trailing blanks and line ends are cut: a pointer
// into `line`, which is changed in place (the library's exported FindName).
char* lastWord(char* line);

// The file a listing line offers for collecting: the last word of a line for a plain file
// ("-" or "f" first), when it is a plain name; empty otherwise.
QByteArray listedFile(QByteArray line);

// One plain file of a listing line: its whole name (blanks included) and its size in bytes.
struct ListedEntry {
    QByteArray name;
    qint64 size = -1; // -1 when the line does not say
};

// A line for a plain file ("-" or "f" first). A unix-style line ("-rw-r--r-- 1 owner group
// 9520 Dec 30 22:00 the name") gives the name after the date, blanks included, and the size;
// any other form gives its last word and no size. nullopt for other lines and empty names.
std::optional<ListedEntry> listedEntry(QByteArray line);

// The largest message files the suite makes: a voice message of 136 codec blocks of 70 bytes,
// a text of 256 characters written in text mode (each may be a line end of two bytes).
inline constexpr qint64 kMaxVoiceMessage = 136 * 70;
inline constexpr qint64 kMaxTextMessage = 2 * 256;
// A kept list line holds a status character and at most this much of a name.
inline constexpr qsizetype kMaxMessageName = 98;

// The most bytes a message file of this name may hold: voice when its last character is "v".
qint64 messageSizeLimit(QByteArrayView name);

// Whether a listed file could be a message the suite made: a name of ASCII letters, digits,
// "-" and "." only (nicknames are stored so), short enough for the kept list, and no larger
// than the largest message of its kind. Anything else is left on the host.
bool suiteMessage(const ListedEntry& entry);

} // namespace tvftp
