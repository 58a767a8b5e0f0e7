/* Tv_EncDec: the suite's voice codec (LPC-10, 2400 bit/s).
 *
 * Audio is unsigned 8-bit PCM, 8000 samples per second, mono (128 is silence).
 * One call to lpc10compress turns exactly TV_LPC10_PCM_BYTES (1800) samples, 225 ms of
 * speech, into exactly TV_LPC10_BLOCK_BYTES (70) bytes: ten 180-sample frames of 7 bytes
 * each. lpc10decompress turns one such block back into 1800 samples.
 *
 * The encoder and the decoder keep separate states, so one thread may compress while another
 * decompresses. Calls on the same side are serialised by the library. lpc10init resets both
 * states (the first compress or decompress also sets them up when lpc10init was never
 * called). Results: none; a null pointer makes the call do nothing.
 *
 * Usable from C and C++. */
#ifndef TV_ENCDEC_H
#define TV_ENCDEC_H

#if defined(_WIN32)
#if defined(TV_ENCDEC_BUILDING)
#define TV_ENCDEC_API __declspec(dllexport)
#else
#define TV_ENCDEC_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define TV_ENCDEC_API __attribute__((visibility("default")))
#else
#define TV_ENCDEC_API
#endif

#define TV_LPC10_PCM_BYTES 1800
#define TV_LPC10_BLOCK_BYTES 70

#ifdef __cplusplus
extern "C" {
#endif

/* Resets the encoder and the decoder state. */
TV_ENCDEC_API void lpc10init(void);

/* Encodes 1800 samples from `pcm` into the 70 bytes at `block`. */
TV_ENCDEC_API void lpc10compress(const unsigned char* pcm, unsigned char* block);

/* Decodes the 70 bytes at `block` into 1800 samples at `pcm`. */
TV_ENCDEC_API void lpc10decompress(const unsigned char* block, unsigned char* pcm);

#ifdef __cplusplus
}
#endif

#endif
