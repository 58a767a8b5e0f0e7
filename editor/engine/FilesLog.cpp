/*
 * Turns a table of fixed-size entries into a vector and back, and tells whether a file on disk
 * matches an entry. Loading goes through readFile and parse, saving through serialize and
 * writeBinaryFile, and what put and remove change stays in memory until save. fileStamp measures a
 * disk file in the units the entries use, so holdsFile compares size and time without reading the
 * contents.
 */
#include "FilesLog.h"
#include "tv/CodePage.h"

#include "tv/TextFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>

namespace tv::editor
{

namespace
{

// The fields are packed: 4 bytes of mark, the name up to 516, then size and time at 4 bytes each,
// which ends at kFileEntrySize, 524.
constexpr int kNameAt = 4, kNameSize = 512;
constexpr int kSizeAt = 516, kTimeAt = 520;
// Milliseconds between 1601-01-01 and 1970-01-01.
constexpr qint64 kMsFrom1601 = 11644473600000LL;

} // namespace

std::optional<FileStamp> fileStamp(const QString& folder, const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    const QFileInfo info(folder + u'/' + name);
    if (!info.isFile() || !info.isReadable())
        return std::nullopt;
    const qint64 ms = info.lastModified().toMSecsSinceEpoch();
    // One millisecond is 10000 units of 100 ns. The low word kept below starts over every 2^32
    // units, about 429.5 seconds.
    const quint64 ticks = quint64(ms + kMsFrom1601) * 10000u;
    return FileStamp{name, quint32(info.size()), quint32(ticks & 0xFFFFFFFFu)};
}

FilesLog FilesLog::parse(QByteArrayView bytes)
{
    FilesLog log;
    // With 1100 bytes, entries are read at 0 and 524; at 1048 another would need 1572, so the loop
    // ends.
    for (qsizetype at = 0; at + kFileEntrySize <= bytes.size(); at += kFileEntrySize) {
        const char* e = bytes.data() + at;
        FileEntry entry;
        entry.mark = qFromLittleEndian<quint32>(e);
        QByteArrayView name(e + kNameAt, kNameSize);
        qsizetype end = name.indexOf('\0');
        // A name field without a zero gives its first 511 bytes, the same bound serialize keeps.
        if (end < 0)
            end = kNameSize - 1;
        entry.file.name = tv::fromWire(name.first(end));
        entry.file.size = qFromLittleEndian<quint32>(e + kSizeAt);
        entry.file.time = qFromLittleEndian<quint32>(e + kTimeAt);
        log.entries.push_back(std::move(entry));
    }
    return log;
}

QByteArray FilesLog::serialize() const
{
    QByteArray out(qsizetype(entries.size()) * kFileEntrySize, '\0');
    char* e = out.data();
    for (const FileEntry& entry : entries) {
        qToLittleEndian<quint32>(entry.mark, e);
        // The cut at 511 bytes leaves at least the last byte of the zero-filled field as
        // terminator, just before the size.
        const QByteArray name = tv::toWire(entry.file.name).left(kNameSize - 1);
        std::memcpy(e + kNameAt, name.constData(), size_t(name.size()));
        qToLittleEndian<quint32>(entry.file.size, e + kSizeAt);
        qToLittleEndian<quint32>(entry.file.time, e + kTimeAt);
        e += kFileEntrySize;
    }
    return out;
}

FilesLog FilesLog::load(const QString& path)
{
    const auto bytes = readFile(path);
    return bytes ? parse(*bytes) : FilesLog{};
}

bool FilesLog::save(const QString& path) const
{
    return writeBinaryFile(path, serialize());
}

const FileEntry* FilesLog::find(const QString& name) const
{
    for (const FileEntry& e : entries)
        if (e.file.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

FileEntry* FilesLog::find(const QString& name)
{
    return const_cast<FileEntry*>(std::as_const(*this).find(name));
}

bool FilesLog::holds(const FileStamp& stamp) const
{
    for (const FileEntry& e : entries)
        if (e.file.size == stamp.size && e.file.time == stamp.time &&
            e.file.name.compare(stamp.name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool FilesLog::holdsFile(const QString& folder, const QString& name) const
{
    const auto stamp = fileStamp(folder, name);
    return stamp && holds(*stamp);
}

// Replacing overwrites the mark and the spelling of the name too. Appending may move the vector,
// so a pointer from find must not be kept across this call.
void FilesLog::put(const FileEntry& entry)
{
    if (FileEntry* old = find(entry.file.name))
        *old = entry;
    else
        entries.push_back(entry);
}

bool FilesLog::remove(const QString& name)
{
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->file.name.compare(name, Qt::CaseInsensitive) == 0) {
            entries.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace tv::editor
