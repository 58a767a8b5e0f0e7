#pragma once
// A small GIF89a writer: one image, a global colour table of at most 256 colours, LZW
// compressed. Qt reads GIF but cannot write it, and the page pictures want a GIF tile.

#include <QByteArray>
#include <QImage>

#include <optional>

namespace tvskin
{

// Encodes `image` (opaque; alpha is ignored) as a GIF. Fails (nullopt) when the image is
// empty, larger than 65535 pixels on a side, or holds more than 256 distinct colours.
std::optional<QByteArray> encodeGif(const QImage& image);

} // namespace tvskin
