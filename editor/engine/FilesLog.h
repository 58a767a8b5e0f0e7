#pragma once
// Data/sfilez.dat: the files the service holds in the user's folder, as 524-byte entries
// (mark, zero-terminated name of 512 bytes, size, low word of the write time).

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace tv::editor
{

constexpr int kFileEntrySize = 524;

namespace mark
{
constexpr quint32 Unused = 256; // not (yet) known to be in use in this run
constexpr quint32 InUse = 512;  // in use or uploaded in this run
} // namespace mark

// A file as the files log describes it.
struct FileStamp {
    QString name; // relative to the Www folder
    quint32 size = 0;
    quint32 time = 0; // low 32 bits of the write time in 100 ns units since 1601
    bool operator==(const FileStamp&) const = default;
};

struct FileEntry {
    quint32 mark = mark::Unused;
    FileStamp file;
};

// The stamp of `folder`/`name` as it is on disk now; nullopt when it cannot be read.
std::optional<FileStamp> fileStamp(const QString& folder, const QString& name);

class FilesLog
{
public:
    std::vector<FileEntry> entries;

    // Whole entries only; a cut last entry is left out.
    static FilesLog parse(QByteArrayView bytes);
    QByteArray serialize() const;

    // A missing file is an empty log.
    static FilesLog load(const QString& path);
    bool save(const QString& path) const;

    // The entry of this name (ignoring case), or null.
    FileEntry* find(const QString& name);
    const FileEntry* find(const QString& name) const;
    // Same name (ignoring case), size and time word: the service has this very file.
    bool holds(const FileStamp& stamp) const;
    // Whether `folder`/`name` on disk is the file the service holds.
    bool holdsFile(const QString& folder, const QString& name) const;
    // Puts the entry in, replacing the old entry of that name.
    void put(const FileEntry& entry);
    bool remove(const QString& name);
};

} // namespace tv::editor
