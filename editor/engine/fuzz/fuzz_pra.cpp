// Pra.tvr as the editor reads it at start, then written and read again.
#include "ProductList.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const tv::editor::Locations locations = [] {
        tv::editor::Locations l;
        l.resetTo(5, QStringLiteral("Lyon"));
        l.addCity(0, 1, QStringLiteral("Nice"));
        return l;
    }();
    tv::editor::ProductList list;
    list.parsePra(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), locations);
    // What was read must survive a save and a load.
    tv::editor::ProductList again;
    again.parsePra(list.serializePra(QStringLiteral("n")), locations);
    if (again.count() != list.count())
        abort();
    return 0;
}
