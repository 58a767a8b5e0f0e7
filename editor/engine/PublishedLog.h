#pragma once
// Data/sitemz.dat: what the service holds of the user's products after the last
// synchronisation, as a sequence of 1440-byte record images in list order.

#include "ProductRecord.h"

#include <QSet>
#include <QString>

#include <vector>

namespace tv::editor
{

class PublishedLog
{
public:
    std::vector<ProductRecord> records;

    // Whole images only; a cut last image is left out. An image's flags keep their bits.
    static PublishedLog parse(QByteArrayView bytes);
    // Bits 3-9 of the flags are cleared in what is written.
    QByteArray serialize() const;

    // A missing file is an empty log.
    static PublishedLog load(const QString& path);
    bool save(const QString& path) const;

    // The record with this category id and name (ignoring case), or null.
    const ProductRecord* find(const QString& name, int category) const;
    ProductRecord* find(const QString& name, int category);

    // Keys and ids that the service's records still refer to: new countries and cities
    // must not reuse them before a synchronisation frees them.
    QSet<int> countryKeys() const;
    QSet<int> cityIds() const;
};

} // namespace tv::editor
