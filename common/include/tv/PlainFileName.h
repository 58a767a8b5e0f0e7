#pragma once
// Names that come from another computer and become files in one of the suite's folders.

#include <QByteArrayView>

namespace tv
{

// A name that may become a file in a folder of the suite as it is: no separator, drive or
// stream colon, "..", control character; not empty.
bool isPlainFileName(QByteArrayView name);

} // namespace tv
