/*
 * Keeps two ever-growing counters, written_ and read_, and takes the slot as counter modulo Slots,
 * so the gap between them is the number of unread blocks. The reader loads written_ with acquire
 * to pair with the release store in write(). Its methods share one correction: a gap above Slots
 * is cut back to the newest 100 blocks.
 */
#include "BlockRing.h"

#include <algorithm>

namespace tv::voice
{

void BlockRing::reset()
{
    written_.store(0);
    read_.store(0);
}

void BlockRing::write(const unsigned char* block)
{
    const std::uint64_t n = written_.load(std::memory_order_relaxed);
    std::copy(block, block + BlockBytes, slots_[n % Slots].begin());
    // Published last and with release, so a reader that sees the new count also sees the bytes
    // copied above.
    written_.store(n + 1, std::memory_order_release);
}

bool BlockRing::readable() const
{
    return read_.load(std::memory_order_relaxed) < written_.load(std::memory_order_acquire);
}

bool BlockRing::read(unsigned char* block)
{
    for (;;) {
        std::uint64_t r = read_.load(std::memory_order_relaxed);
        const std::uint64_t w = written_.load(std::memory_order_acquire);
        if (r >= w)
            return false;
        // With w = 250 and r = 120 the gap is 130, so r moves to 150.
        if (w - r > Slots) // lapped: the oldest blocks are gone
            r = w - Slots;
        const auto& slot = slots_[r % Slots];
        std::copy(slot.begin(), slot.end(), block);
        // A writer that came round to this slot while it was copied spoilt the copy.
        if (written_.load(std::memory_order_acquire) - r > Slots) {
            read_.store(r + 1, std::memory_order_relaxed);
            continue;
        }
        read_.store(r + 1, std::memory_order_release);
        return true;
    }
}

void BlockRing::rewind()
{
    const std::uint64_t w = written_.load(std::memory_order_acquire);
    read_.store(w > Slots ? w - Slots : 0, std::memory_order_release);
}

int BlockRing::waiting() const
{
    const std::uint64_t r = read_.load(std::memory_order_relaxed);
    const std::uint64_t w = written_.load(std::memory_order_acquire);
    return r >= w ? 0 : static_cast<int>(std::min<std::uint64_t>(w - r, Slots));
}

int BlockRing::keepNewest(int keep)
{
    const std::uint64_t w = written_.load(std::memory_order_acquire);
    std::uint64_t r = read_.load(std::memory_order_relaxed);
    if (w - r > Slots) // lapped: the oldest blocks are gone already
        r = w - Slots;
    const std::uint64_t held = r >= w ? 0 : w - r;
    const std::uint64_t kept = static_cast<std::uint64_t>(std::max(keep, 0));
    if (held <= kept)
        return 0;
    // With w = 50, r = 20 and keep = 5, held is 30, read_ moves to 45 and 25 is returned.
    read_.store(w - kept, std::memory_order_release);
    return static_cast<int>(held - kept);
}

} // namespace tv::voice
