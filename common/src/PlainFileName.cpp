/*
 * Accepts a name only if it stays a single path component free of control bytes.
 */
#include "tv/PlainFileName.h"

namespace tv
{

bool isPlainFileName(QByteArrayView name)
{
    if (name.isEmpty() || name == "." || name.contains(".."))
        return false;
    for (const char c : name) {
        // Without this, bytes from 0x80 up could compare as negative and be refused.
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7f)
            return false;
    }
    return true;
}

} // namespace tv
