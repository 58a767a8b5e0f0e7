#pragma once
// What a demo member publishes, written the way the editor and the My ID window write it:
// the ID card (Www/Id.tvr), the product list (Www/Pra.tvr, Www/Pron.tvr), one generated
// page and one drawn picture per product, and the page background and status banners under
// Data/ that generated pages name.

#include "DemoCast.h"
#include "RequestLines.h"
#include "tv/Identity.h"

#include <QList>
#include <QString>
#include <optional>

namespace tvs::demo
{

// "Hand-painted tea set" -> "handpaintedteaset" (letters and digits, at most 24).
QString fileStem(const QString& productName);

struct PublishedProduct {
    tv::editor::ProductSendValues send; // the "F:" line's values
    QString page;                       // relative to Www
    QString picture;                    // relative to Www
};

// Writes the member's files under `root` (Www is written anew, index.htm included; Data
// keeps its visitor logs). `category` is where the products are listed; `webSiteHost` goes into the
// pages. nullopt (and `error`) when a file cannot be written.
std::optional<QList<PublishedProduct>> writeMemberFiles(const DemoProfile& profile,
                                                        const tv::Identity& identity, int category,
                                                        const QString& root,
                                                        const QString& webSiteHost, QString* error);

// Copies the files of `www` into `folder` (emptied first), as a synchronisation leaves them
// in the member's folder on the FTP host, which the service web site shows.
bool publishFolder(const QString& www, const QString& folder, QString* error);

} // namespace tvs::demo
