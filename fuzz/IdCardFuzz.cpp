// A fellow's ID card as the ID viewer and the My ID form read it.
#include "IdFile.h"
#include "tv/CodePage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const tv::client::IdCard card = tv::client::parseIdFile(bytes);
    const tv::client::IdForm form = tv::client::formFromCard(card);
    (void)form;
    (void)tv::client::parseIdFile(tv::client::formatIdFile(card));
    const QString text = tv::fromWire(bytes);
    (void)tv::client::homePageAddress(text);
    (void)tv::client::mailtoAddress(text);
    return 0;
}
