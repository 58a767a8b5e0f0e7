// The codec over spandsp's LPC-10. Samples arrive as unsigned 8-bit and the codec works on
// signed 16-bit, so each side converts at its edge; both states live behind their own lock.

#include "Tv_EncDec.h"

#include <spandsp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

namespace
{

constexpr int kSamples = TV_LPC10_PCM_BYTES;
constexpr int kBlock = TV_LPC10_BLOCK_BYTES;
static_assert(kSamples % LPC10_SAMPLES_PER_FRAME == 0);
static_assert(kBlock == kSamples / LPC10_SAMPLES_PER_FRAME * 7, "7 bytes per 180-sample frame");

// spandsp's error protection of unvoiced frames, as the published standard carries it.
constexpr int kErrorCorrection = 1;

struct EncoderFree {
    void operator()(lpc10_encode_state_t* s) const { lpc10_encode_free(s); }
};
struct DecoderFree {
    void operator()(lpc10_decode_state_t* s) const { lpc10_decode_free(s); }
};

struct Encoder {
    std::mutex lock;
    std::unique_ptr<lpc10_encode_state_t, EncoderFree> state;
};
struct Decoder {
    std::mutex lock;
    std::unique_ptr<lpc10_decode_state_t, DecoderFree> state;
};

Encoder& encoder()
{
    static Encoder e;
    return e;
}

Decoder& decoder()
{
    static Decoder d;
    return d;
}

void resetEncoder(Encoder& e)
{
    e.state.reset(lpc10_encode_init(nullptr, kErrorCorrection));
}

void resetDecoder(Decoder& d)
{
    d.state.reset(lpc10_decode_init(nullptr, kErrorCorrection));
}

} // namespace

extern "C" void lpc10init(void)
{
    {
        Encoder& e = encoder();
        std::lock_guard guard(e.lock);
        resetEncoder(e);
    }
    Decoder& d = decoder();
    std::lock_guard guard(d.lock);
    resetDecoder(d);
}

extern "C" void lpc10compress(const unsigned char* pcm, unsigned char* block)
{
    if (!pcm || !block)
        return;
    std::array<int16_t, kSamples> linear;
    for (int i = 0; i < kSamples; ++i)
        linear[i] = static_cast<int16_t>((static_cast<int>(pcm[i]) - 128) * 256);

    std::array<uint8_t, kBlock> code{};
    Encoder& e = encoder();
    {
        std::lock_guard guard(e.lock);
        if (!e.state)
            resetEncoder(e);
        if (e.state)
            lpc10_encode(e.state.get(), code.data(), linear.data(), kSamples);
    }
    std::copy(code.begin(), code.end(), block);
}

extern "C" void lpc10decompress(const unsigned char* block, unsigned char* pcm)
{
    if (!block || !pcm)
        return;
    std::array<uint8_t, kBlock> code;
    std::copy(block, block + kBlock, code.begin());
    std::array<int16_t, kSamples> linear{};
    Decoder& d = decoder();
    {
        std::lock_guard guard(d.lock);
        if (!d.state)
            resetDecoder(d);
        if (d.state)
            lpc10_decode(d.state.get(), linear.data(), code.data(), kBlock);
    }
    for (int i = 0; i < kSamples; ++i) {
        // Round to the nearest 8-bit step and keep within the unsigned range.
        const int v = (linear[i] + 128 * 256 + 128) >> 8;
        pcm[i] = static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}
