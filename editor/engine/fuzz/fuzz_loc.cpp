// Loc.tvr: whatever is read must write and read back the same.
#include "Locations.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tv::editor::Locations l;
    if (!l.parse(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    const QByteArray once = l.serialize();
    tv::editor::Locations again;
    // The first output is compared, not the input, because parse() may leave out damaged entries;
    // after one pass the bytes must be stable.
    if (!again.parse(once) || again.serialize() != once)
        abort();
    // The result is dropped; the loop just runs the lookup on each parsed city.
    for (const auto& c : l.countries())
        for (const auto& city : c.cities)
            (void)l.text({c.key, city.id});
    return 0;
}
