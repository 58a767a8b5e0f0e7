// sfilez.dat: entries read, written and read again.
#include "FilesLog.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto log = tv::editor::FilesLog::parse(
        QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    const auto again = tv::editor::FilesLog::parse(log.serialize());
    // Equal counts have to be settled first, since the loop indexes both vectors with one counter.
    // The bytes themselves are not compared, as parse() leaves out a partial last entry.
    if (again.entries.size() != log.entries.size())
        abort();
    for (size_t i = 0; i < log.entries.size(); ++i)
        if (!(again.entries[i].file == log.entries[i].file) ||
            again.entries[i].mark != log.entries[i].mark)
            abort();
    return 0;
}
