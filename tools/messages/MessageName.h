#pragma once
// Offline message file names: NICK-D-M-YYYY-NUM.tvv (voice) or .tvt (text). The sender's
// nickname may itself hold "-", so a name is read from its end.

#include "tv/PlainFileName.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>

namespace tv::messages
{

struct MessageName {
    QByteArray nickname; // all before the fourth "-" from the end
    QByteArray day, month, year;
    QByteArray number; // the sender's Tovlet number
};

// The fields of a file name. A name with fewer than four "-" before its extension gives the
// whole base name as the nickname and empty date and number fields, so such a file can still
// be listed and deleted.
MessageName parseMessageName(QByteArrayView fileName);

// A file name whose last character is not "v" is a text message.
bool isTextMessage(QByteArrayView fileName);

// "%s-%d-%d-%d-%s." from the nickname, the day, month and year of `utcDate` and the number:
// the name without its extension.
QByteArray messageBaseName(const QByteArray& nickname, QDate utcDate, const QByteArray& number);

// Names read from list files are checked before anything is opened or deleted under them.
using tv::isPlainFileName;

} // namespace tv::messages
