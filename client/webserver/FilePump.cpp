/*
 * Copies a file to a sink until the sink's backlog reaches the limit or the file ends; the caller
 * keeps the offset, so a later call resumes there.
 */
#include "FilePump.h"

namespace tv::client
{

PumpResult pumpFile(QIODevice& file, qint64& offset, QIODevice& sink, qint64 maxPending,
                    qint64& sent)
{
    char piece[kFilePiece];
    while (sink.bytesToWrite() < maxPending) {
        if (!file.isSequential() && file.pos() != offset && !file.seek(offset))
            return PumpResult::ReadError;
        const qint64 got = file.read(piece, kFilePiece);
        if (got < 0)
            return PumpResult::ReadError;
        if (got > 0) {
            const qint64 put = sink.write(piece, got);
            if (put != got)
                return PumpResult::WriteError;
            offset += put;
            sent += put;
        }
        // A file of exactly 2048 bytes takes a third, empty read to get here.
        if (got < kFilePiece)
            return PumpResult::Finished;
    }
    return PumpResult::Waiting;
}

} // namespace tv::client
