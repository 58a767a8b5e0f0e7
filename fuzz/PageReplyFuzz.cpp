// What a web server or a fellow's personal web server answers the page view with.
#include "tv/PageView.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)tv::replyComplete(bytes);
    const tv::PageReply reply = tv::parseReply(bytes);
    (void)tv::sniffContent(reply.body, reply.contentType, QStringLiteral("/p.htm"));
    (void)tv::hasPageTrailer(reply.body);
    const QString html = tv::decodePage(reply.body, reply.charset);
    (void)tv::pictureReferences(html);
    (void)tv::adaptForLayout(tv::withoutScripts(html));
    return 0;
}
