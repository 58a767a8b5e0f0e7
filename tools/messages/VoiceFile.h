#pragma once
// A voice message file: 70-byte codec blocks, no header, at most 136 of them as recorded.

#include <QByteArray>
#include <QString>
#include <vector>

namespace tv::messages
{

inline constexpr int kBlockBytes = 70;
inline constexpr int kPcmBytes = 1800;
// A recording stops by itself once this many blocks are written; the buffer that comes back
// after the stop is still kept, so a message holds at most kMaxBlocks + 1 blocks.
inline constexpr int kMaxBlocks = 135;

// Appends one block, opening and closing the file for it; `first` starts the file anew.
bool appendBlock(const QString& path, const QByteArray& block, bool first);

// The file's whole blocks in order (an incomplete last block is dropped), at most `maxBlocks`
// of them.
std::vector<QByteArray> readBlocks(const QString& path, int maxBlocks);

} // namespace tv::messages
