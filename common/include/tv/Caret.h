#pragma once
// Caret records: the suite's text records. Every field is ended by "^"; a whole record ends
// with "#" (command lines, presence lines, local files) or goes as one line ended by "\r\n"
// (requests and datagrams).

#include "tv/CodePage.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

namespace tv
{

enum class CaretEnd { None, Hash, CrLf };

// Every field followed by "^", then the record end.
QByteArray buildCaret(const QByteArrayList& fields, CaretEnd end = CaretEnd::None);
QString buildCaret(const QStringList& fields, CaretEnd end = CaretEnd::None);

// The fields of a record: every piece that a "^" ends, in order, empty ones included. The
// record stops at the first "#" or line end; text after the last "^" is not a field.
QByteArrayList splitCaret(QByteArrayView record);
QStringList splitCaret(QStringView record);

// "^" and "#" are reserved in texts that go into records.
bool hasReservedChars(QStringView text);

// The suite's message for characters a text may not hold ("^#", or a character the code
// page cannot hold), naming them; shown under kIllegalCharsTitle.
QString illegalCharsText(const QString& chars);
inline const QString kIllegalCharsTitle = QStringLiteral("Illegal Characters");

// A dotted IPv4 address: four decimal parts of 1-3 digits, each at most 255, nothing else.
// IP texts from the service or peers go into command lines and addresses only when they are.
bool isDottedIpv4(QStringView text);

} // namespace tv
