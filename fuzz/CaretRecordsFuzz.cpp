// Caret records and the product list file the service answers with.
#include "Records.h"
#include "tv/Caret.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArrayList fields = tv::splitCaret(QByteArrayView(bytes));
    const QString text = tv::fromWire(bytes);
    const QStringList textFields = tv::splitCaret(QStringView(text));
    if (fields.size() != textFields.size())
        __builtin_trap(); // the two readings of one record must agree
    (void)tv::isDottedIpv4(text);
    (void)tv::hasReservedChars(text);
    for (const tv::client::ProductRecord& r : tv::client::parseProductListFile(bytes)) {
        if (!r.ownerIp.isEmpty() && !tv::isDottedIpv4(r.ownerIp))
            __builtin_trap(); // an owner IP is a dotted address or nothing
    }
    return 0;
}
