#pragma once
// The demo members' pictures, drawn when the service starts (no picture files are kept in
// the sources): a product picture per product, the page background and the four status
// banners that generated pages name under ../Data/.

#include "DemoCast.h"

#include <QImage>

namespace tvs::demo
{

constexpr int kPictureWidth = 200;
constexpr int kPictureHeight = 150;

// The motif on a soft background in the product's colour.
QImage productPicture(Motif motif, QRgb colour);
// The pale tile that product pages use as their background ("tapet.gif").
QImage pageBackground();
// A 94 by 25 banner for status 0-3 ("tobuy_big.jpg" ...). Its caption is drawn only when
// the process can render text (a GUI application object exists).
QImage statusBanner(int status);

} // namespace tvs::demo
