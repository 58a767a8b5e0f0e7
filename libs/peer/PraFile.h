#pragma once
// Www/Pra.tvr, a member's product list: the owner's nickname line, then a record a line,
// ":" flags ^ name ^ category ^ price ^ currency ^ web site ^ page ^ picture ^ updated ^
// country key ^ city id "#". The editor writes it and reads it back; a fellow's product
// list viewer reads it as the owner's personal web server hands it out. This is the one
// reader of its structure; each user decides what a damaged list means to it.

#include <QByteArrayView>
#include <QtGlobal>

#include <functional>

namespace tv::pra
{

// One record's fields as they stand in the file. Texts are the raw bytes of their field;
// numbers are read the way the suite reads numbers.
struct Record {
    qint64 flags = 0;
    QByteArrayView name;
    qint64 category = 0;
    QByteArrayView price;
    qint64 currency = 0;
    QByteArrayView webSite;
    QByteArrayView page;
    QByteArrayView picture;
    QByteArrayView updated;
    qint64 countryKey = 0;
    qint64 cityId = 0;
};

// How the reading ended.
enum class End {
    Clean,     // after the last record nothing but blanks and line ends
    ShortTail, // fewer than four other bytes after the last record
    NoRecord,  // bytes that do not open a record where the next one must open
    TooLong,   // a record longer than any the editor writes, or none of its "#"
    Empty,     // no bytes at all
    NoHeader,  // no nickname line within its first 1024 bytes
};

struct Read {
    QByteArrayView nickname; // the first line, without its line end
    End end = End::Clean;
    // Records left out: a line cut before its "#", a record without exactly ten carets, a
    // last record that lacks its "#".
    int dropped = 0;
};

// Reads the list, handing every whole record to `take` in file order; `take` returns false
// to stop (the end is then Clean).
Read read(QByteArrayView bytes, const std::function<bool(const Record&)>& take);

// The suite's decimal conversion of record fields: optional blanks and sign, then digits;
// stops at the first other character; 0 when there are none; saturates at 0xFFFFFFFF.
qint64 decimal(QByteArrayView text);

} // namespace tv::pra
