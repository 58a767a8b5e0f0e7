/*
 * Cuts a text to a maximum length and turns each character that is not an ASCII letter or digit
 * into a hyphen, so "a b_c" becomes "a-b-c"; a negative length means no cut.
 */
#include "tv/Names.h"

namespace tv
{

QString sanitizeName(const QString& text, int maxLength)
{
    QString out = maxLength >= 0 ? text.left(maxLength) : text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!ok)
            c = u'-';
    }
    return out;
}

} // namespace tv
