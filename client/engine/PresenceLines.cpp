/*
 * Reads the published category ids from disk and puts them, with the member's identity, into the
 * lines that announce coming and going. The same id list supplies both the count field and the ids
 * after it, so the two agree.
 */
#include "PresenceLines.h"

#include "Records.h"
#include "tv/Caret.h"
#include "tv/TextFile.h"

namespace tv::client
{

std::vector<int> readPronIds(const QString& path)
{
    std::vector<int> ids;
    const auto lines = readLines(path);
    if (!lines || lines->isEmpty())
        return ids;
    // Text that is not a number reads as 0 and a negative count skips the loop, so both give no
    // ids.
    const int count = decimalValue(lines->at(0).left(9));
    // The count is not relied on alone: a count of 50 gives 20 ids if only 20 lines follow, and 43
    // if 60 do.
    for (int i = 1; i <= count && i < lines->size() && int(ids.size()) < kPronMaxIds; ++i)
        ids.push_back(decimalValue(lines->at(i)));
    return ids;
}

QByteArray productCategoryText(const std::vector<int>& ids)
{
    QByteArray out;
    for (int id : ids)
        out += QByteArray::number(id) + '^';
    return out;
}

QByteArray presenceOnlineLine(const Identity& id, const QString& newCategory,
                              const QString& previousCategory, const std::vector<int>& ids)
{
    QByteArray line = "a:";
    line += buildCaret(QByteArrayList{toWire(id.number), toWire(id.nickname), toWire(newCategory),
                                      toWire(previousCategory), toWire(id.country), toWire(id.city),
                                      QByteArray::number(int(ids.size()))});
    line += productCategoryText(ids);
    line += "# \r\n";
    return line;
}

QByteArray presenceOfflineLine(const Identity& id, const QString& currentCategory,
                               const std::vector<int>& ids)
{
    QByteArray line = "d:";
    line +=
        buildCaret(QByteArrayList{toWire(id.number), toWire(id.nickname), toWire(currentCategory),
                                  QByteArray::number(int(ids.size()))});
    line += productCategoryText(ids);
    line += "# \r\n";
    return line;
}

} // namespace tv::client
