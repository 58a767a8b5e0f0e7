// What an FTP host sends on the control connection and in a listing, cut into lines the way
// the client reads them: the first peek of each line, then a byte at a time.
#include "FtpReply.h"
#include "tv/PlainFileName.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

void require(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte says whether the host announced itself as EXOS.
    const bool exos = data[0] & 1;
    const char* at = reinterpret_cast<const char*>(data) + 1;
    const char* end = reinterpret_cast<const char*>(data) + size;

    int savedCode = 0;
    while (at < end) {
        const qsizetype peeked = std::min<qsizetype>(tvftp::kPeek, end - at);
        const qsizetype count = tvftp::firstReadCount(at, peeked, exos);
        require(count >= 1 && count <= peeked);
        QByteArray line(at, count);
        at += count;
        while (line.size() < tvftp::kMaxLine && !line.endsWith('\n') && at < end)
            line.append(*at++);

        const int code = tvftp::leadingCode(line);
        tvftp::trimLineEnd(line);
        (void)tvftp::cText(line);
        const bool goesOn = tvftp::replyGoesOn(savedCode, 1, code, line);
        (void)goesOn;
        const int cls = tvftp::replyClass(savedCode);
        require(cls == 0 || cls == 550 || (cls >= 1 && cls <= 5));

        // The same line as a listing line: a name offered for collecting is plain and is
        // the line's own last word.
        const QByteArray name = tvftp::listedFile(line);
        if (!name.isEmpty()) {
            require(tv::isPlainFileName(name));
            require(line.contains(name));
        }
        if (const auto entry = tvftp::listedEntry(line)) {
            require(!entry->name.isEmpty() && line.contains(entry->name));
            (void)tvftp::suiteMessage(*entry);
        }
    }
    return 0;
}
