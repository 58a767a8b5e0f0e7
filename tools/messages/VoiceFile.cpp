/*
 * Stores a voice message as bare 70-byte blocks, added one at a time and read back together.
 */
#include "VoiceFile.h"

#include <QFile>

namespace tv::messages
{

bool appendBlock(const QString& path, const QByteArray& block, bool first)
{
    QFile f(path);
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | (first ? QIODevice::Truncate : QIODevice::Append);
    return f.open(mode) && f.write(block) == block.size();
}

std::vector<QByteArray> readBlocks(const QString& path, int maxBlocks)
{
    std::vector<QByteArray> blocks;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return blocks;
    while (int(blocks.size()) < maxBlocks) {
        QByteArray b = f.read(kBlockBytes);
        // A 150-byte file gives two blocks; the third read returns 10 bytes and ends the loop.
        if (b.size() < kBlockBytes)
            break;
        blocks.push_back(std::move(b));
    }
    return blocks;
}

} // namespace tv::messages
