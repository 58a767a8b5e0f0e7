/*
 * Splits a message file name into its fields, tells text from voice by the last character and
 * builds the base name for a new message. Parsing works from the end, so a "-" inside a nickname
 * stays part of it: "a-b-5-3-2024-77.tvv" gives "a-b", 5, 3, 2024 and 77.
 */
#include "MessageName.h"

namespace tv::messages
{

MessageName parseMessageName(QByteArrayView fileName)
{
    // NUM ends at the first "." after the last "-".
    const qsizetype lastDash = fileName.lastIndexOf('-');
    qsizetype end = fileName.size();
    if (const qsizetype dot = fileName.indexOf('.', lastDash < 0 ? 0 : lastDash); dot >= 0)
        end = dot;
    const QByteArrayView base = fileName.first(end);

    qsizetype dashes[4];
    qsizetype from = base.size();
    for (qsizetype& d : dashes) {
        // Position 0 is handled apart because lastIndexOf takes -1 as the last character and would
        // start over from the end.
        d = from > 0 ? base.lastIndexOf('-', from - 1) : -1;
        if (d < 0) {
            MessageName whole;
            whole.nickname = base.toByteArray();
            return whole;
        }
        from = d;
    }
    // dashes[0] is the last "-", dashes[3] the fourth from the end.
    MessageName m;
    m.number = base.sliced(dashes[0] + 1).toByteArray();
    m.year = base.sliced(dashes[1] + 1, dashes[0] - dashes[1] - 1).toByteArray();
    m.month = base.sliced(dashes[2] + 1, dashes[1] - dashes[2] - 1).toByteArray();
    m.day = base.sliced(dashes[3] + 1, dashes[2] - dashes[3] - 1).toByteArray();
    m.nickname = base.first(dashes[3]).toByteArray();
    return m;
}

bool isTextMessage(QByteArrayView fileName)
{
    // The empty test comes first, since back() needs at least one character.
    return fileName.isEmpty() || fileName.back() != 'v';
}

QByteArray messageBaseName(const QByteArray& nickname, QDate utcDate, const QByteArray& number)
{
    return nickname + '-' + QByteArray::number(utcDate.day()) + '-' +
           QByteArray::number(utcDate.month()) + '-' + QByteArray::number(utcDate.year()) + '-' +
           number + '.';
}

} // namespace tv::messages
