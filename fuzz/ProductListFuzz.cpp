// A fellow's product list (Pra.tvr) and locations file as Tv_Product reads them, and the
// refusals of a personal web server.
#include "ProductList.h"
#include "tv/CodePage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const tv::product::ProductList list = tv::product::parseProductList(bytes);
    for (const tv::product::Product& p : list.products) {
        (void)tv::product::priceText(p);
        (void)tv::product::currencyLongName(p);
        (void)tv::product::statusText(p.status());
        (void)tv::product::categoryText(p.category);
    }
    (void)tv::product::serverRefusal(bytes);
    const tv::product::Locations locations = tv::product::parseLocations(bytes);
    (void)locations.text(0, 0);
    (void)tv::product::parseCommandLine(tv::fromWire(bytes));
    return 0;
}
