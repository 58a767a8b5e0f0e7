// sitemz.dat: record images read, written and read again.
#include "PublishedLog.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto log = tv::editor::PublishedLog::parse(
        QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    // The first parse may drop a cut tail, so the check starts from what it kept: those records,
    // written and read again, must match in number and content.
    const auto again = tv::editor::PublishedLog::parse(log.serialize());
    if (again.records.size() != log.records.size())
        abort();
    for (size_t i = 0; i < log.records.size(); ++i)
        if (!again.records[i].sameContent(log.records[i]))
            abort();
    return 0;
}
