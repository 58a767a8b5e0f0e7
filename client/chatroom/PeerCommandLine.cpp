/*
 * Cuts a command line at its carets into a fixed number of fields: "a^b" with count 3 gives "a",
 * "b" and an empty string, while surplus text is ignored.
 */
#include "PeerCommandLine.h"

namespace tv::peer
{

QStringList commandFields(QStringView line, int count)
{
    QStringList fields;
    qsizetype at = 0;
    while (fields.size() < count && at < line.size()) {
        qsizetype caret = line.indexOf(u'^', at);
        if (caret < 0)
            caret = line.size();
        fields << line.sliced(at, caret - at).toString();
        at = caret + 1;
    }
    while (fields.size() < count)
        fields << QString();
    return fields;
}

} // namespace tv::peer
