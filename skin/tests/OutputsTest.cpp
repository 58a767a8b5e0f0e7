// What the build hands to the install root and to the main client besides the module.
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

namespace
{

TEST(SkinOutputs, MainClientSoundsAreEmbeddedAsResources)
{
    for (const char* name : {":/sounds/Wave_1.wav", ":/sounds/Wave_2.wav"}) {
        QFile f(QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        const QByteArray wav = f.readAll();
        EXPECT_TRUE(wav.startsWith("RIFF")) << name;
        EXPECT_EQ(wav.mid(8, 4), "WAVE") << name;
    }
    // Sizes in the range the client was made for: a click of a few KB, a loop of ~100 KB.
    EXPECT_LT(QFile(QStringLiteral(":/sounds/Wave_1.wav")).size(), 8 * 1024);
    EXPECT_GT(QFile(QStringLiteral(":/sounds/Wave_2.wav")).size(), 60 * 1024);
}

TEST(SkinOutputs, PagePicturesAtTheirSizes)
{
    const QString data = QStringLiteral(TV_SKIN_GEN_DIR "/Data/");
    for (const char* name :
         {"tobuy_big.jpg", "forsale_big.jpg", "buyswap_big.jpg", "saleswap_big.jpg"}) {
        QImageReader reader(data + QLatin1String(name));
        EXPECT_EQ(reader.format(), "jpeg") << name;
        EXPECT_EQ(reader.size(), QSize(94, 25)) << name;
    }
    QImageReader tile(data + QStringLiteral("tapet.gif"));
    EXPECT_EQ(tile.format(), "gif");
    const QImage image = tile.read();
    ASSERT_FALSE(image.isNull());
    // A background tile: light, and quiet enough that text stays readable over it.
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    EXPECT_GT(darkest, 200);
}

TEST(SkinOutputs, GuideForMembersIsThere)
{
    QFile f(QStringLiteral(TV_SKIN_SOURCE_DIR "/help11.htm"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray html = f.readAll();
    EXPECT_TRUE(html.contains("<title>"));
    EXPECT_TRUE(html.contains("Go OnLine"));
    EXPECT_TRUE(html.contains("</html>"));
}

} // namespace
