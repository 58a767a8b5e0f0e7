#pragma once
// The drawings of the skin module and of the page pictures.

#include "tv/Skin.h"

#include <QColor>
#include <QImage>

namespace tvskin
{

// Colour string `id` (1-4) of the module.
QColor moduleColour(int id);

// The picture of one skin item at its stated size. Items with a key colour come back opaque,
// with the key colour wherever they are transparent.
QImage drawSkinItem(const tv::SkinItem& item);

// A product status picture for generated pages ("To Buy", ...), opaque on white.
QImage drawPageStatus(int status, int width, int height);
// The page background tile, few enough colours for a GIF.
QImage drawPageTile();

// The programs' own icons, `size` pixels square on a transparent ground: "MYbuy" (the main
// client's windows), "MYchat" (the chat windows), "MYadderss" (the address book),
// "MYanswering" (the messages center), "MYgraph" (the statistics graphs) and "MYeditor" (the
// product list editor). A null image for any other name.
QImage drawProgramIcon(const QString& name, int size);

} // namespace tvskin
