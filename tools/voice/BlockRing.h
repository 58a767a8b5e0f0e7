#pragma once
// A ring of 100 codec blocks between one writer thread and one reader thread, without locks.
//
// The writer only ever advances the count of blocks written and the reader the count of
// blocks read; the slot of a block is its count modulo 100. A writer that laps the reader
// overwrites the oldest unread blocks: the reader then goes on with the oldest block still
// there, so what it reads stays in order and nothing is read twice.

#include <array>
#include <atomic>
#include <cstdint>

namespace tv::voice
{

class BlockRing
{
public:
    static constexpr int Slots = 100;
    static constexpr int BlockBytes = 70;

    // Empties the ring. Only while neither side uses it.
    void reset();

    // Writer: stores one block.
    void write(const unsigned char* block);

    // Reader: whether a block is there to read.
    bool readable() const;
    // Reader: copies the next block out; false when there is none.
    bool read(unsigned char* block);
    // Reader: back to the oldest block still held (a recording is sent again from its start).
    void rewind();
    // Reader: how many blocks wait to be read (at most Slots).
    int waiting() const;
    // Reader: drops the oldest waiting blocks so that at most `keep` remain; how many went.
    int keepNewest(int keep);

    // Slot the next block goes into, slot the next read comes from, and whether the writer
    // has gone round more often than the reader.
    int writeIndex() const { return static_cast<int>(written_.load() % Slots); }
    int readIndex() const { return static_cast<int>(read_.load() % Slots); }
    bool wrapped() const { return written_.load() / Slots > read_.load() / Slots; }

private:
    std::array<std::array<unsigned char, BlockBytes>, Slots> slots_{};
    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::uint64_t> read_{0};
};

} // namespace tv::voice
