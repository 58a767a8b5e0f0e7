/*
 * Keeps the message entries in memory and moves them to and from the list files. load() merges a
 * file's lines into the entries already held, so files read one after another add up until
 * clear(), and write() puts the whole list back. The mark methods change entries in place through
 * find(), and takeMarked() drops the marked ones and hands their names to the caller, since no
 * message file is touched here.
 */
#include "MessageList.h"

#include "tv/TextFile.h"

#include <QFile>
#include <algorithm>

namespace tv::messages
{

int MessageList::load(const QString& path, ListFile kind)
{
    const auto lines = tv::readLines(path);
    if (!lines || lines->isEmpty())
        return 0;
    qsizetype first = 0;
    if (kind == ListFile::Collected) {
        const QByteArray& head = lines->front();
        if (!head.startsWith('y') && !head.startsWith('Y'))
            return 0;
        first = 1;
    }
    int named = 0;
    for (qsizetype i = first; i < lines->size(); ++i) {
        // The size counts the status character, so a usable name has 1 to 98 bytes.
        const QByteArray& line = lines->at(i);
        if (line.size() > kMaxLine || line.size() < 2)
            continue;
        const char status = line.front();
        if (status != MessageEntry::New && status != MessageEntry::Read)
            continue;
        const QByteArray fileName = line.mid(1);
        if (!isPlainFileName(fileName))
            continue;
        ++named;
        const auto it = std::find_if(entries_.begin(), entries_.end(),
                                     [&](const MessageEntry& e) { return e.fileName == fileName; });
        // The line's own status is ignored here: with ":a.tvt" loaded first and ";a.tvt" after it,
        // the entry stays new.
        if (it != entries_.end()) {
            it->status = MessageEntry::New;
            continue;
        }
        MessageEntry e;
        e.fileName = fileName;
        // Numbers are not reused after a removal: with 1 to 3 given out and 2 deleted, the next
        // entry gets 4. Only clear() starts again at 1.
        e.number = nextNumber_++;
        e.name = parseMessageName(fileName);
        e.status = status;
        entries_.push_back(std::move(e));
    }
    return named;
}

QByteArrayList MessageList::leftOnHost(const QString& path)
{
    QByteArrayList names;
    const auto lines = tv::readLines(path);
    if (!lines || lines->isEmpty())
        return names;
    const QByteArray& head = lines->front();
    if (!head.startsWith('y') && !head.startsWith('Y'))
        return names;
    for (qsizetype i = 1; i < lines->size(); ++i) {
        const QByteArray& line = lines->at(i);
        if (line.size() > kMaxLine || line.size() < 2 || line.front() != '!')
            continue;
        if (const QByteArray name = line.mid(1); !names.contains(name))
            names << name;
    }
    return names;
}

bool MessageList::write(const QString& path) const
{
    QByteArray text;
    for (const MessageEntry& e : entries_)
        text += e.status + e.fileName + '\n';
    return tv::writeTextFile(path, text);
}

const MessageEntry* MessageList::find(QByteArrayView fileName) const
{
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const MessageEntry& e) { return e.fileName == fileName; });
    return it == entries_.end() ? nullptr : &*it;
}

bool MessageList::markRead(QByteArrayView fileName)
{
    // The cast is sound because this method is not const, so the entry itself is modifiable.
    auto* e = const_cast<MessageEntry*>(find(fileName));
    if (!e)
        return false;
    e->status = MessageEntry::Read;
    return true;
}

bool MessageList::setDeleteMark(QByteArrayView fileName, bool marked)
{
    auto* e = const_cast<MessageEntry*>(find(fileName));
    if (!e)
        return false;
    e->deleteMark = marked;
    return true;
}

std::vector<QByteArray> MessageList::takeMarked()
{
    std::vector<QByteArray> names;
    // The predicate also collects the names, in list order; the entries kept stay in their order
    // too.
    std::erase_if(entries_, [&](const MessageEntry& e) {
        if (e.deleteMark)
            names.push_back(e.fileName);
        return e.deleteMark;
    });
    return names;
}

void MessageList::clear()
{
    entries_.clear();
    nextNumber_ = 1;
}

} // namespace tv::messages
