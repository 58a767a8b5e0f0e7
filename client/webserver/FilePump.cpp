/*
 * Copies a file to a sink piece by piece, keeping the position in the caller's offset so that a
 * later call carries on after Waiting.
 */
#include "FilePump.h"

#include <algorithm>

namespace tv::client
{

PumpResult pumpFile(QIODevice& file, qint64& offset, QIODevice& sink, qint64 maxPending,
                    qint64& sent)
{
    return pumpFile(file, offset, sink, maxPending, sent, kFilePiece);
}

PumpResult pumpFile(QIODevice& file, qint64& offset, QIODevice& sink, qint64 maxPending,
                    qint64& sent, qint64 pieceBytes)
{
    constexpr qint64 kLargest = 64 * 1024;
    pieceBytes = std::clamp<qint64>(pieceBytes, 1, kLargest);
    char piece[kLargest];
    while (sink.bytesToWrite() < maxPending) {
        // The offset counts, not the device's own position; sequential devices cannot seek and are
        // read on from where they are.
        if (!file.isSequential() && file.pos() != offset && !file.seek(offset))
            return PumpResult::ReadError;
        const qint64 got = file.read(piece, pieceBytes);
        if (got < 0)
            return PumpResult::ReadError;
        if (got > 0) {
            const qint64 put = sink.write(piece, got);
            if (put != got)
                return PumpResult::WriteError;
            offset += put;
            sent += put;
        }
        // A 2048-byte file in 1024-byte pieces finishes on a third, empty read.
        if (got < pieceBytes)
            return PumpResult::Finished;
    }
    return PumpResult::Waiting;
}

} // namespace tv::client
