/*
 * Builds and splits records in which a '^' follows each field, the last one included, and checks
 * text typed for them. The byte and the QString versions follow the same rules: splitting stops at
 * the first '#', CR or LF, so the result is the same whichever end buildCaret wrote. The format
 * has no escape for a '^' or '#' inside a field, which is why hasReservedChars exists for callers
 * to ask first.
 */
#include "tv/Caret.h"

namespace tv
{

namespace
{

template <typename Str> void appendEnd(Str& out, CaretEnd end)
{
    switch (end) {
    case CaretEnd::None:
        break;
    case CaretEnd::Hash:
        out += '#';
        break;
    case CaretEnd::CrLf:
        out += "\r\n";
        break;
    }
}

// Index of the first end mark, or the whole size when there is none; a template so that bytes and
// UTF-16 text share it.
template <typename View> qsizetype recordLength(View record)
{
    for (qsizetype i = 0; i < record.size(); ++i) {
        const auto c = record[i];
        if (c == '#' || c == '\r' || c == '\n')
            return i;
    }
    return record.size();
}

} // namespace

QByteArray buildCaret(const QByteArrayList& fields, CaretEnd end)
{
    QByteArray out;
    for (const QByteArray& f : fields) {
        out += f;
        out += '^';
    }
    appendEnd(out, end);
    return out;
}

QString buildCaret(const QStringList& fields, CaretEnd end)
{
    QString out;
    for (const QString& f : fields) {
        out += f;
        out += u'^';
    }
    switch (end) {
    case CaretEnd::None:
        break;
    case CaretEnd::Hash:
        out += u'#';
        break;
    case CaretEnd::CrLf:
        out += QStringLiteral("\r\n");
        break;
    }
    return out;
}

QByteArrayList splitCaret(QByteArrayView record)
{
    QByteArrayList fields;
    const qsizetype n = recordLength(record);
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (record[i] == '^') {
            fields.append(record.sliced(start, i - start).toByteArray());
            start = i + 1;
        }
    }
    // Text after the last caret is no field: "a^b^c" gives "a" and "b", and "a^^#x^" gives "a" and
    // an empty field.
    return fields;
}

QStringList splitCaret(QStringView record)
{
    QStringList fields;
    const qsizetype n = recordLength(record);
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (record[i] == u'^') {
            fields.append(record.sliced(start, i - start).toString());
            start = i + 1;
        }
    }
    // As in the byte version, what follows the last caret is dropped.
    return fields;
}

bool hasReservedChars(QStringView text)
{
    return text.contains(u'^') || text.contains(u'#');
}

bool isDottedIpv4(QStringView text)
{
    int parts = 0, digits = 0, value = 0;
    for (QChar c : text) {
        if (c == u'.') {
            // An empty part ("1..2") and a fourth dot end the check here.
            if (digits == 0 || ++parts > 3)
                return false;
            digits = value = 0;
        } else if (c >= u'0' && c <= u'9') {
            value = value * 10 + (c.unicode() - u'0');
            // Checked at each digit, so value stays small: at most 255 * 10 + 9. Leading zeros
            // pass within three digits, as in "010".
            if (++digits > 3 || value > 255)
                return false;
        } else {
            return false;
        }
    }
    // Three dots leave the fourth part to be checked here: "1.2.3." has no digit after its last
    // dot and fails.
    return parts == 3 && digits > 0;
}

QString illegalCharsText(const QString& chars)
{
    return QStringLiteral("The character(s) \"%1\" are reserved for internal use!\n"
                          "Please avoid using them.")
        .arg(chars);
}

} // namespace tv
