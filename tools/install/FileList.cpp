/*
 * Turns the bytes of a list file into entries for the installer. readFileList loads the file and
 * hands it to parseFileList, which cuts it into lines, checks each name with isPlainFileName and
 * maps the last character through categoryOf. A rejected line is dropped without a report, and no
 * state is kept between calls.
 */
#include "FileList.h"

#include "tv/Caret.h"
#include "tv/TextFile.h"

namespace tv::inst
{

Category categoryOf(char digit)
{
    switch (digit) {
    case '1':
        return Category::Data;
    case '2':
        return Category::Help;
    case '3':
        return Category::HelpImages;
    case '4':
        return Category::Www;
    case '5':
        return Category::Library;
    default:
        return Category::Root;
    }
}

bool isPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

std::vector<ListEntry> parseFileList(QByteArrayView bytes)
{
    std::vector<ListEntry> entries;
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', from);
        // The last line may come without its line end; it is read like the others.
        if (end < 0)
            end = bytes.size();
        QByteArrayView line = bytes.sliced(from, end - from);
        from = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        // The limit counts the category character, so a name has 1 to 254 bytes. "help11.htm2"
        // becomes "help11.htm" with Category::Help.
        if (line.size() < 2 || line.size() > kLineMax)
            continue;
        const QString name = fromWire(line.first(line.size() - 1));
        if (!isPlainFileName(name))
            continue;
        entries.push_back({name, categoryOf(line.back())});
    }
    return entries;
}

std::optional<std::vector<ListEntry>> readFileList(const QString& path)
{
    // Callers stop on nullopt, while an empty vector lets them go on to the shortcuts.
    const auto bytes = readFile(path);
    if (!bytes)
        return std::nullopt;
    return parseFileList(*bytes);
}

} // namespace tv::inst
