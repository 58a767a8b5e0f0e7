/*
 * Encodes generated pictures with tvskin::encodeGif and decodes the result twice, once with Qt's
 * GIF reader and once with strictDecode(), a small LZW decoder that tolerates less. picture()
 * builds each round-trip input from a GifCase alone, so a failing case can be repeated exactly.
 * The parameterised test covers a few typical shapes, a second test sweeps the length of one-row
 * pictures, and the last one checks which images are refused.
 */
#include "GifWriter.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <gtest/gtest.h>

#include <ostream>

namespace
{

struct GifCase {
    const char* note;
    int width;
    int height;
    int colours; // distinct colours in the picture
    bool noisy;  // random pixels (poorly compressible, fills the code table) or runs
};

// googletest finds this overload by argument lookup and prints the note, not the raw bytes of the
// struct, when a case fails.
void PrintTo(const GifCase& c, std::ostream* os)
{
    *os << c.note;
}

// Blue is 255 - k, so each k below 256 gives a colour of its own. Without noise, k changes every 7
// pixels across and every 5 rows down: with 4 colours, x = 14 and y = 5 give (2 + 1) % 4 = 3.
QImage picture(const GifCase& c)
{
    QImage image(c.width, c.height, QImage::Format_RGB32);
    quint32 seed = 12345u + quint32(c.width * 31 + c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            seed = seed * 1103515245u + 12345u;
            // The upper half of the state is used because the low bits of this kind of generator
            // repeat after very short periods.
            const int k =
                c.noisy ? int((seed >> 16) % quint32(c.colours)) : ((x / 7) + (y / 5)) % c.colours;
            image.setPixel(x, y, qRgb(k * 37 % 256, k * 91 % 256, 255 - k));
        }
    return image;
}

// A strict reading of the image data, stricter than most viewers: the codes must change
// width exactly where a decoder widens them, and the data must end with the end code, at
// the right width, in its last byte.
struct StrictResult {
    bool ok = false;
    std::string why;
    std::vector<QRgb> pixels;
};

StrictResult strictDecode(const QByteArray& gif)
{
    StrictResult r;
    const auto* d = reinterpret_cast<const uchar*>(gif.constData());
    const int size = int(gif.size());
    if (size < 13 || !gif.startsWith("GIF89a"))
        return r.why = "header", r;
    const int w = d[6] | (d[7] << 8);
    const int h = d[8] | (d[9] << 8);
    // The low three bits n stand for 2^(n+1) table entries: 1 gives 4 colours, 7 gives 256.
    const int tableSize = 2 << (d[10] & 7);
    int at = 13;
    std::vector<QRgb> table;
    for (int i = 0; i < tableSize; ++i, at += 3)
        table.push_back(qRgb(d[at], d[at + 1], d[at + 2]));
    if (at + 11 > size || d[at] != 0x2c)
        return r.why = "image descriptor", r;
    at += 10;
    const int minCodeSize = d[at++];
    QByteArray data;
    // Each sub-block starts with its length and a zero length ends the chain, so `at` stops on
    // that zero and the trailer must be the one byte after it.
    while (at < size && d[at] != 0) {
        data.append(gif.mid(at + 1, d[at]));
        at += 1 + d[at];
    }
    if (at + 2 != size || d[at + 1] != 0x3b)
        return r.why = "trailer", r;
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    std::vector<std::vector<quint8>> dict;
    // The clear and end codes keep empty slots so that an entry's position equals its code: with
    // minCodeSize 2 they are 4 and 5, and the first new entry is 6.
    auto reset = [&] {
        dict.assign(size_t(end + 1), {});
        for (int i = 0; i < clear; ++i)
            dict[size_t(i)] = {quint8(i)};
    };
    reset();
    int width = minCodeSize + 1;
    qint64 bit = 0;
    const qint64 bits = qint64(data.size()) * 8;
    int previous = -1;
    std::vector<quint8> indices;
    for (;;) {
        if (bit + width > bits)
            return r.why = "ran out of data before the end code", r;
        int code = 0;
        // Codes are packed lowest bit first and may straddle two bytes.
        for (int i = 0; i < width; ++i, ++bit)
            code |= ((quint8(data[int(bit / 8)]) >> (bit % 8)) & 1) << i;
        if (code == clear) {
            reset();
            width = minCodeSize + 1;
            previous = -1;
            continue;
        }
        if (code == end)
            break;
        std::vector<quint8> entry;
        if (code < int(dict.size())) {
            entry = dict[size_t(code)];
        } else if (code == int(dict.size()) && previous >= 0) {
            // An encoder may send the code it has only just defined, one step before the decoder
            // can add it. That string is the previous one plus its own first index: after {3, 5}
            // it is {3, 5, 3}.
            entry = dict[size_t(previous)];
            entry.push_back(entry.front());
        } else {
            return r.why = "code " + std::to_string(code) + " not yet defined", r;
        }
        indices.insert(indices.end(), entry.begin(), entry.end());
        // The first code after a clear has no predecessor and adds nothing. At width 3, adding
        // entry 7 makes the size 8, so the next code is read with 4 bits. At 4096 entries growth
        // stops and the width stays at 12.
        if (previous >= 0 && dict.size() < 4096) {
            auto grown = dict[size_t(previous)];
            grown.push_back(entry.front());
            dict.push_back(grown);
            if (int(dict.size()) >= (1 << width) && width < 12)
                ++width;
        }
        previous = code;
    }
    // Up to 7 leftover bits are the padding of the last byte.
    if (bits - bit >= 8)
        return r.why = "data after the end code", r;
    if (int(indices.size()) != w * h)
        return r.why = "pixel count", r;
    for (quint8 i : indices)
        r.pixels.push_back(table[i]);
    r.ok = true;
    return r;
}

class GifRoundTrip : public ::testing::TestWithParam<GifCase>
{
};

TEST_P(GifRoundTrip, QtReadsBackTheSamePixels)
{
    const GifCase c = GetParam();
    const QImage in = picture(c);
    const auto gif = tvskin::encodeGif(in);
    ASSERT_TRUE(gif);
    ASSERT_TRUE(gif->startsWith("GIF89a"));
    ASSERT_TRUE(gif->endsWith(';'));
    QBuffer buffer;
    buffer.setData(*gif);
    QImageReader reader(&buffer, "gif");
    const QImage out = reader.read();
    ASSERT_FALSE(out.isNull()) << reader.errorString().toStdString();
    ASSERT_EQ(out.size(), in.size());
    const StrictResult strict = strictDecode(*gif);
    ASSERT_TRUE(strict.ok) << strict.why;
    const QImage a = in.convertToFormat(QImage::Format_RGB32);
    const QImage b = out.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << "at " << x << "," << y;
}

// The notes hold spaces and commas, which test names may not, so the cases are named by index:
// row0, row1 and so on.
INSTANTIATE_TEST_SUITE_P(
    Pictures, GifRoundTrip,
    ::testing::Values(GifCase{"a single pixel of one colour", 1, 1, 1, false},
                      GifCase{"two colours, smallest code size", 5, 3, 2, false},
                      GifCase{"a tile of runs", 48, 48, 4, false},
                      GifCase{"noise of 16 colours, code width grows to 12 bits", 97, 61, 16, true},
                      GifCase{"noise of 256 colours, the table restarts several times", 200, 150,
                              256, true},
                      GifCase{"wide runs over many rows", 640, 8, 3, false}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

TEST(GifWriter, EveryCodeWidthBoundaryRoundTrips)
{
    // Many sizes of noise, so the last code and the end code land on every side of a
    // code-width change somewhere among them.
    for (int colours : {2, 3, 5, 17}) {
        for (int n = 1; n < 700; n += 3) {
            const GifCase c{"", n, 1, colours, true};
            const QImage in = picture(c);
            const auto gif = tvskin::encodeGif(in);
            ASSERT_TRUE(gif);
            QBuffer buffer;
            buffer.setData(*gif);
            const QImage out = QImageReader(&buffer, "gif").read();
            ASSERT_EQ(out.size(), in.size()) << n << " pixels of " << colours << " colours";
            const StrictResult strict = strictDecode(*gif);
            ASSERT_TRUE(strict.ok) << strict.why << ": " << n << " pixels of " << colours;
            for (int x = 0; x < n; ++x)
                ASSERT_EQ(strict.pixels[size_t(x)], in.pixel(x, 0) | 0xff000000u) << x;
            for (int x = 0; x < n; ++x)
                ASSERT_EQ(out.pixel(x, 0), in.pixel(x, 0))
                    << x << " of " << n << " pixels, " << colours << " colours";
        }
    }
}

TEST(GifWriter, RefusesMoreThan256Colours)
{
    QImage image(17, 17, QImage::Format_RGB32);
    // Red wraps after 255 and green then steps to 1, so all 289 pixels differ, 33 more than a GIF
    // table can hold.
    for (int i = 0; i < 17 * 17; ++i)
        image.setPixel(i % 17, i / 17, qRgb(i % 256, i / 256, 0));
    EXPECT_FALSE(tvskin::encodeGif(image));
    EXPECT_FALSE(tvskin::encodeGif(QImage()));
}

} // namespace
