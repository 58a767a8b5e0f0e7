#include "GifWriter.h"

#include <QHash>

#include <vector>

namespace tvskin
{

namespace
{

void putU16(QByteArray& out, int v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

// Packs variable-width codes least significant bit first and cuts them into the sub-blocks
// of at most 255 bytes that GIF image data is made of.
class CodeWriter
{
public:
    void put(int code, int width)
    {
        bits_ |= quint32(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            bytes_.push_back(quint8(bits_ & 0xff));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    void finish(QByteArray& out)
    {
        if (count_ > 0)
            bytes_.push_back(quint8(bits_ & 0xff));
        for (size_t at = 0; at < bytes_.size(); at += 255) {
            const size_t n = std::min<size_t>(255, bytes_.size() - at);
            out.append(char(n));
            out.append(reinterpret_cast<const char*>(bytes_.data() + at), qsizetype(n));
        }
        out.append(char(0));
    }

private:
    std::vector<quint8> bytes_;
    quint32 bits_ = 0;
    int count_ = 0;
};

} // namespace

std::optional<QByteArray> encodeGif(const QImage& source)
{
    if (source.isNull() || source.width() > 65535 || source.height() > 65535)
        return std::nullopt;
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();

    // Palette in order of first appearance, so the output depends only on the pixels.
    QHash<QRgb, int> index;
    std::vector<QRgb> palette;
    std::vector<quint8> pixels;
    pixels.reserve(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x] | 0xff000000u;
            auto it = index.constFind(c);
            if (it == index.constEnd()) {
                if (palette.size() == 256)
                    return std::nullopt;
                it = index.insert(c, int(palette.size()));
                palette.push_back(c);
            }
            pixels.push_back(quint8(*it));
        }
    }
    int tableBits = 1; // a table holds 2^tableBits entries, at least two
    while ((1u << tableBits) < palette.size())
        ++tableBits;

    QByteArray out("GIF89a");
    putU16(out, w);
    putU16(out, h);
    out.append(char(0x80 | 0x70 | (tableBits - 1))); // global table, 8-bit colour resolution
    out.append(char(0));                             // background colour index
    out.append(char(0));                             // no aspect ratio
    for (int i = 0; i < (1 << tableBits); ++i) {
        const QRgb c = i < int(palette.size()) ? palette[size_t(i)] : 0;
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    out.append(char(0x2c)); // image descriptor, whole screen, no local table
    putU16(out, 0);
    putU16(out, 0);
    putU16(out, w);
    putU16(out, h);
    out.append(char(0));

    const int minCodeSize = std::max(2, tableBits);
    out.append(char(minCodeSize));
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;

    // The dictionary maps (prefix code, next index) to a code. A decoder learns each entry
    // one code later than the encoder makes it, and widens its codes one entry earlier; so
    // the encoder widens once the code it just made reaches 2^width.
    QHash<quint32, int> dictionary;
    int width = minCodeSize + 1;
    int lastCode = endCode;
    CodeWriter codes;
    codes.put(clearCode, width);
    int current = pixels.front();
    for (size_t i = 1; i < pixels.size(); ++i) {
        const int next = pixels[i];
        const quint32 key = (quint32(current) << 8) | quint32(next);
        const auto it = dictionary.constFind(key);
        if (it != dictionary.constEnd()) {
            current = *it;
            continue;
        }
        codes.put(current, width);
        dictionary.insert(key, ++lastCode);
        if (lastCode >= (1 << width) && width < 12)
            ++width;
        // Start afresh well before the 4096-entry table is full; both sides are at 12 bits.
        if (lastCode >= 4000) {
            codes.put(clearCode, width);
            dictionary.clear();
            width = minCodeSize + 1;
            lastCode = endCode;
        }
        current = next;
    }
    codes.put(current, width);
    // The decoder adds an entry on reading that last code and may widen before the end
    // code; follow it.
    if (lastCode > endCode && lastCode + 1 >= (1 << width) && width < 12)
        ++width;
    codes.put(endCode, width);
    codes.finish(out);
    out.append(char(0x3b));
    return out;
}

} // namespace tvskin
