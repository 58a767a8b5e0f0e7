/*
 * Converts between the log file and a vector of records by cutting the bytes into fixed-size
 * images, and answers lookups by scanning that vector. Pointers from find() point into the vector,
 * so adding or removing records can invalidate them.
 */
#include "PublishedLog.h"

#include "tv/TextFile.h"

#include <QFile>

namespace tv::editor
{

PublishedLog PublishedLog::parse(QByteArrayView bytes)
{
    PublishedLog log;
    // With 2980 bytes, images start at 0 and 1440; a third would need 4320 bytes, so the last 100
    // are dropped.
    for (qsizetype at = 0; at + kRecordImageSize <= bytes.size(); at += kRecordImageSize)
        log.records.push_back(ProductRecord::fromImage(bytes.sliced(at, kRecordImageSize)));
    return log;
}

QByteArray PublishedLog::serialize() const
{
    QByteArray out;
    out.reserve(qsizetype(records.size()) * kRecordImageSize);
    for (ProductRecord r : records) {
        // The loop variable is a copy, so the records in memory keep their bits.
        r.flags &= ~flag::ChangeBits;
        out += r.toImage();
    }
    return out;
}

PublishedLog PublishedLog::load(const QString& path)
{
    const auto bytes = readFile(path);
    return bytes ? parse(*bytes) : PublishedLog{};
}

bool PublishedLog::save(const QString& path) const
{
    return writeBinaryFile(path, serialize());
}

const ProductRecord* PublishedLog::find(const QString& name, int category) const
{
    for (const ProductRecord& r : records)
        if (r.category == category && sameName(r.name, name))
            return &r;
    return nullptr;
}

ProductRecord* PublishedLog::find(const QString& name, int category)
{
    return const_cast<ProductRecord*>(std::as_const(*this).find(name, category));
}

QSet<int> PublishedLog::countryKeys() const
{
    QSet<int> keys;
    for (const ProductRecord& r : records)
        keys.insert(r.countryKey);
    return keys;
}

QSet<int> PublishedLog::cityIds() const
{
    QSet<int> ids;
    for (const ProductRecord& r : records)
        ids.insert(r.cityId);
    return ids;
}

} // namespace tv::editor
