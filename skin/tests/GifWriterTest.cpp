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

void PrintTo(const GifCase& c, std::ostream* os)
{
    *os << c.note;
}

QImage picture(const GifCase& c)
{
    QImage image(c.width, c.height, QImage::Format_RGB32);
    quint32 seed = 12345u + quint32(c.width * 31 + c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int k =
                c.noisy ? int((seed >> 16) % quint32(c.colours)) : ((x / 7) + (y / 5)) % c.colours;
            image.setPixel(x, y, qRgb(k * 37 % 256, k * 91 % 256, 255 - k));
        }
    return image;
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
    const QImage a = in.convertToFormat(QImage::Format_RGB32);
    const QImage b = out.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << "at " << x << "," << y;
}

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

TEST(GifWriter, RefusesMoreThan256Colours)
{
    QImage image(17, 17, QImage::Format_RGB32);
    for (int i = 0; i < 17 * 17; ++i)
        image.setPixel(i % 17, i / 17, qRgb(i % 256, i / 256, 0));
    EXPECT_FALSE(tvskin::encodeGif(image));
    EXPECT_FALSE(tvskin::encodeGif(QImage()));
}

} // namespace
