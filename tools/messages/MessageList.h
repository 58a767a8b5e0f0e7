#pragma once
// The messages kept on this machine, in load order: the messages center's list, kept in
// "Filelist.tvm" (one "%c%s\n" line per message: ":" new or ";" read, then the file name) and
// fed by the collection's "Message.tvm" (the line "Yes", then ":" and a name per message).

#include "MessageName.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace tv::messages
{

struct MessageEntry {
    static constexpr char New = ':';
    static constexpr char Read = ';';

    QByteArray fileName;
    int number = 0; // position in load order, from 1
    MessageName name;
    char status = New;
    bool deleteMark = false;

    bool isText() const { return isTextMessage(fileName); }
    bool isNew() const { return status == New; }
};

enum class ListFile { Filelist, Collected };

class MessageList
{
public:
    // Lines of at most this many characters are read; a longer one is skipped whole.
    static constexpr qsizetype kMaxLine = 99;

    // Reads a list file: each ":" or ";" line names a message. A name already listed turns new
    // again; another is appended with the line's status. A collected list ("Message.tvm") is
    // read only when its first line begins with "y" or "Y". Names that are not plain file
    // names are skipped. Returns how many lines named a message (new or again new); a missing
    // file gives 0.
    int load(const QString& path, ListFile kind = ListFile::Filelist);

    // The "!" lines of a collected list (after its "Yes" line): files the collection left on
    // the host because they cannot be messages of the suite, each once, in listing order.
    static QByteArrayList leftOnHost(const QString& path);

    // Rewrites "Filelist.tvm" whole (never half a file): one line per message in list order.
    bool write(const QString& path) const;

    const std::vector<MessageEntry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    const MessageEntry* find(QByteArrayView fileName) const;
    // Marks an entry read; false when it is not listed.
    bool markRead(QByteArrayView fileName);
    bool setDeleteMark(QByteArrayView fileName, bool marked);
    // Removes every entry with the delete mark and returns their file names.
    std::vector<QByteArray> takeMarked();
    void clear();

private:
    std::vector<MessageEntry> entries_;
    int nextNumber_ = 1;
};

} // namespace tv::messages
