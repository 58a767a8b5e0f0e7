// A product page read back: its trailer checked against a write time equal to its own
// stamp (so the values behind the offsets are read too), and the compare of its values.
#include "ProductPage.h"

#include <QtEndian>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    qint64 stamp = 0;
    if (size >= 44)
        stamp = qFromLittleEndian<quint32>(bytes.data() + size - 8);
    const tv::editor::PageRead r = tv::editor::parseProductPage(bytes, stamp);
    if (r.error == tv::editor::PageReadError::None) {
        tv::editor::comparePage(r.content, QStringLiteral("a@b"), 1, QStringLiteral("1 USD"),
                                QStringLiteral("x.org"));
        QString price;
        int currency = 0;
        tv::editor::splitPriceText(r.content.priceText, &price, &currency);
    }
    return 0;
}
