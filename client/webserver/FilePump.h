#pragma once
// Sending a file in pieces of 1024 bytes without ever holding more than a little of it in
// memory: pieces go out while the sink has room, and the rest waits for the sink to drain.

#include <QIODevice>

namespace tv::client
{

constexpr qint64 kFilePiece = 1024;

enum class PumpResult {
    Waiting,    // the sink is full; call again when it has written some bytes
    Finished,   // a read gave fewer than 1024 bytes and all of it went to the sink
    ReadError,  // the file could not be read
    WriteError, // the sink refused the bytes
};

// Reads pieces of up to 1024 bytes from `file` at `offset` and writes each to `sink` while
// the sink holds fewer than `maxPending` unwritten bytes. `offset` and `sent` grow by what
// the sink took.
PumpResult pumpFile(QIODevice& file, qint64& offset, QIODevice& sink, qint64 maxPending,
                    qint64& sent);
// The same in pieces of up to `piece` bytes (at most 64 KB): a small page in one read and one
// write.
PumpResult pumpFile(QIODevice& file, qint64& offset, QIODevice& sink, qint64 maxPending,
                    qint64& sent, qint64 piece);

} // namespace tv::client
