#include "ProductPage.h"
#include "EngineTestUtil.h"
#include "TestRoot.h"
#include "tv/CodePage.h"

#include <QFileInfo>
#include <QtEndian>
#include <Tv_Category.h>
#include <Tv_Countries.h>
#include <gtest/gtest.h>

namespace
{

using namespace tv::editor;

PageFields lampFields()
{
    PageFields f;
    f.status = 1;
    f.price = QStringLiteral("9.50");
    f.currency = 166;
    f.webSite = QStringLiteral("www.example.org");
    f.title = QStringLiteral("Brass lamp");
    f.text = QStringLiteral("a\r\nb");
    f.email = QStringLiteral("mira@example.org");
    f.picture = QStringLiteral("lamp.jpg");
    f.number = QStringLiteral("1234");
    f.nickname = QStringLiteral("mira");
    f.webSiteHost = QStringLiteral("tovera.example");
    return f;
}

struct Span {
    quint16 offset, length;
};
// Trailer entries: 0 status, 1 price, 2 title, 3 picture, 4 text, 5 e-mail, 6 web site.
Span entry(const QByteArray& page, int e)
{
    const char* t = page.constData() + page.size() - kTrailerSize;
    return {qFromLittleEndian<quint16>(t + 6 + 4 * e), qFromLittleEndian<quint16>(t + 8 + 4 * e)};
}
QByteArray valueAt(const QByteArray& page, int e)
{
    const Span s = entry(page, e);
    return page.mid(s.offset, s.length);
}

TEST(ProductPage, TextLineBreaksBecomeBrAndTheTrailerPointsAtEveryValue)
{
    const auto page = productPageBytes(lampFields(), 0x01020304);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->startsWith("<!-- Tovera Page Editor file - do NOT edit -->\n"
                                 "<!doctype html public"));
    EXPECT_EQ(valueAt(*page, 0), QByteArray("forsale_big.jpg"));
    EXPECT_EQ(valueAt(*page, 1), QByteArray("9.50 USD"));
    EXPECT_EQ(valueAt(*page, 2), QByteArray("Brass lamp"));
    EXPECT_EQ(valueAt(*page, 3), QByteArray("lamp.jpg"));
    EXPECT_EQ(valueAt(*page, 4), QByteArray("a<br>b"));
    EXPECT_EQ(entry(*page, 4).length, 6);
    EXPECT_EQ(valueAt(*page, 5), QByteArray("mira@example.org"));
    EXPECT_EQ(valueAt(*page, 6), QByteArray("www.example.org"));
    const QByteArray trailer = page->right(kTrailerSize);
    EXPECT_EQ(trailer.left(6), QByteArray("<!--\0\0", 6));
    EXPECT_EQ(trailer.mid(34, 2), QByteArray("\0\0", 2));
    EXPECT_EQ(trailer.mid(36, 4), QByteArray("\x04\x03\x02\x01", 4));
    EXPECT_EQ(trailer.right(4), QByteArray("-->\0", 4));
    EXPECT_FALSE(page->contains('\r'));
    const QByteArray body = page->left(page->size() - kTrailerSize);
    EXPECT_TRUE(body.contains("<title>Tovera Product Page</title>"));
    EXPECT_TRUE(
        body.contains("<img src=\"../Data/forsale_big.jpg\" width=\"94\" height=\"25\">\n"));
    EXPECT_TRUE(body.contains(
        QByteArray("<p align=\"left\" class=\"big\" style=\"color: Green;\" title=\"") +
        func32_Get_MoneyNameL(166) + "\">Price: 9.50 USD</p>\n"));
    EXPECT_TRUE(body.contains("\t<tr align=\"center\" valign=\"middle\">\n\t\t<td><img "
                              "src=\"lamp.jpg\" border=\"1\"></td>\n\t</tr>\n"));
    EXPECT_TRUE(
        body.contains("\t\t<td><a href=\"mailto:mira@example.org\">mira@example.org</a></td>\n"));
    EXPECT_TRUE(
        body.endsWith("\t\t<td><a href=\"http://tovera.example/Tovlets/1234/\">Go to mira's "
                      "directory</a></td>\n\t</tr>\n</table>\n</body>\n</html>\n"));
    // The style block closes ".small" with a tab before the brace, the others without.
    EXPECT_TRUE(body.contains(
        "\tfont-size: 10px;\n\tfont : Arial, Helvetica, sans-serif;\n\t}\n--></style>\n"));
    EXPECT_TRUE(body.contains("\tfont-size: 15px;\n\tfont : Arial, Helvetica, sans-serif;\n}\n"));
}

TEST(ProductPage, NoPictureNoRowAndEmptyPriceIsNa)
{
    PageFields f = lampFields();
    f.picture.clear();
    f.price.clear();
    f.currency = 0;
    const auto page = productPageBytes(f, 1);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->contains("valign=\"middle\""));
    EXPECT_EQ(entry(*page, 3).offset, 0);
    EXPECT_EQ(entry(*page, 3).length, 0);
    EXPECT_TRUE(page->contains("style=\"color: Green;\">Price: n/a</p>\n"));
    EXPECT_EQ(valueAt(*page, 1), QByteArray("n/a"));
}

TEST(ProductPage, RefusedWithoutStatusOrWithPriceButNoCurrency)
{
    tvtest::TestRoot root;
    const QString path = root.path("Www/p.htm");
    PageFields f = lampFields();
    f.status = -1;
    EXPECT_FALSE(writeProductPage(path, f));
    EXPECT_FALSE(QFile::exists(path));
    f = lampFields();
    f.currency = 0;
    ASSERT_TRUE(edtest::writeBytes(path, "old"));
    EXPECT_FALSE(writeProductPage(path, f)); // and the half-made file is gone
    EXPECT_FALSE(QFile::exists(path));
}

TEST(ProductPage, ReadBackGivesTheTabValues)
{
    tvtest::TestRoot root;
    const QString path = root.path("Www/p.htm");
    ASSERT_TRUE(writeProductPage(path, lampFields()));
    const PageRead r = readProductPage(path);
    ASSERT_EQ(r.error, PageReadError::None);
    EXPECT_EQ(r.content.title, QStringLiteral("Brass lamp"));
    EXPECT_EQ(r.content.text, QStringLiteral("a\r\nb"));
    EXPECT_EQ(r.content.email, QStringLiteral("mira@example.org"));
    EXPECT_EQ(r.content.priceText, QStringLiteral("9.50 USD"));
    EXPECT_EQ(r.content.picture, QStringLiteral("lamp.jpg"));
    EXPECT_EQ(readProductPage(root.path("Www/none.htm")).error, PageReadError::Open);
    EXPECT_EQ(readProductPage(root.path("Www/none.htm")).message(),
              QStringLiteral("Cannot open Product Page file!"));
}

TEST(ProductPage, EditedLaterIsTamperedACopyKeepingItsTimeIsNot)
{
    tvtest::TestRoot root;
    const QString path = root.path("Www/p.htm");
    ASSERT_TRUE(writeProductPage(path, lampFields()));
    EXPECT_TRUE(checkPageFile(path));

    const QString copy = root.path("Www/copy.htm");
    ASSERT_TRUE(QFile::copy(path, copy));
    ASSERT_TRUE(edtest::setWriteTime(copy, QFileInfo(path).lastModified()));
    EXPECT_TRUE(checkPageFile(copy));
    EXPECT_EQ(readProductPage(copy).error, PageReadError::None);

    ASSERT_TRUE(edtest::setWriteTime(path, QFileInfo(path).lastModified().addSecs(60)));
    EXPECT_FALSE(checkPageFile(path));
    const PageRead r = readProductPage(path);
    EXPECT_EQ(r.error, PageReadError::Invalid);
    EXPECT_EQ(r.message(), QStringLiteral("Either this is not a valid Product Page file,\nor it "
                                          "has been tampered with!"));
    // Five seconds either way still pass.
    ASSERT_TRUE(edtest::setWriteTime(path, QFileInfo(copy).lastModified().addSecs(-5)));
    EXPECT_TRUE(checkPageFile(path));
}

TEST(ProductPage, ShortOrForeignFilesAreNotPages)
{
    tvtest::TestRoot root;
    const QString path = root.path("Www/short.htm");
    const auto page = productPageBytes(lampFields(), 0);
    ASSERT_TRUE(edtest::writeBytes(path, page->right(43)));
    EXPECT_FALSE(checkPageFile(path));
    EXPECT_FALSE(trailerValid(QByteArray(44, '\0'), 0)); // no markers
    // A trailer pointing beyond the file is refused, not followed.
    QByteArray bad = page->right(kTrailerSize);
    qToLittleEndian<quint16>(4000, bad.data() + 10);
    qToLittleEndian<quint16>(100, bad.data() + 12);
    EXPECT_EQ(parseProductPage(bad, 0).error, PageReadError::Invalid);
}

TEST(ProductPage, ValuesBeyondSixtyFourKilobytesAreFoundAgain)
{
    PageFields f = lampFields();
    f.title = QString(40000, u't');
    f.text = QString(30000, u'x');
    const auto page = productPageBytes(f, 77);
    ASSERT_TRUE(page);
    ASSERT_GT(page->indexOf("mailto:"), 0xFFFF);
    const PageRead r = parseProductPage(*page, 77);
    ASSERT_EQ(r.error, PageReadError::None);
    EXPECT_EQ(r.content.email, QStringLiteral("mira@example.org"));
    EXPECT_EQ(r.content.webSite, QStringLiteral("www.example.org"));
    EXPECT_EQ(r.content.text.size(), 30000);
    // A value too long for the 16-bit length is refused.
    f.text = QString(70000, u'x');
    EXPECT_FALSE(productPageBytes(f, 77));
}

TEST(ProductPage, CompareSetsOneBitPerDifferenceIgnoringCase)
{
    PageContent page;
    page.email = QStringLiteral("MIRA@example.org");
    page.statusImage = QStringLiteral("SALESWAP_big.jpg");
    page.priceText = QStringLiteral("12 EUR");
    page.webSite = QStringLiteral("www.example.org");
    page.picture = QStringLiteral("new.jpg");
    const PageComparison c = comparePage(page, "mira@example.org", 1, "9.50 USD", "www.other.org");
    EXPECT_EQ(c.mask, conflict::Status | conflict::Price | conflict::WebSite);
    EXPECT_EQ(c.status, 3);
    EXPECT_EQ(c.priceText, QStringLiteral("12 EUR"));
    EXPECT_EQ(c.webSite, QStringLiteral("www.example.org"));
    EXPECT_EQ(c.picture, QStringLiteral("new.jpg"));
    // A status picture of no known name keeps the product's status.
    page.statusImage = QStringLiteral("odd.jpg");
    EXPECT_EQ(comparePage(page, "x", 2, "12 eur", "www.example.org").status, 2);
    EXPECT_EQ(comparePage(page, "x", 2, "12 eur", "www.example.org").mask, conflict::Email);

    QString price;
    int currency = -1;
    ASSERT_TRUE(splitPriceText("12 EUR", &price, &currency));
    EXPECT_EQ(price, QStringLiteral("12"));
    EXPECT_EQ(tv::fromWire(func32_Get_MoneyName(currency)), QStringLiteral("EUR"));
    ASSERT_TRUE(splitPriceText("n/a", &price, &currency));
    EXPECT_TRUE(price.isEmpty());
    EXPECT_EQ(currency, 0);
    EXPECT_FALSE(splitPriceText("12 QQQ", &price, &currency));
}

TEST(DefaultPage, HeadThenPlaceHolderWithoutTrailer)
{
    const QByteArray page = defaultPageBytes();
    EXPECT_TRUE(page.startsWith("<!doctype html public"));
    EXPECT_TRUE(page.contains("<title>Default Page</title>"));
    EXPECT_TRUE(page.endsWith("[ filename: C:\\Tovera\\www\\MyPage.htm ]</p>\n</body>\n</html>\n"));
}

TEST(DefaultPage, NamesTheFileUnderTheRealRoot)
{
    const QByteArray page = defaultPageBytes(QStringLiteral("/home/ann/Tovera & Co"));
    EXPECT_TRUE(page.contains("[ filename: /home/ann/Tovera &amp; Co/Www/MyPage.htm ]</p>"))
        << page.toStdString();
    EXPECT_FALSE(page.contains("C:\\"));
}

TEST(IndexPage, EmptyListHasHeaderAndAnEmptyTable)
{
    IndexOwner owner{QStringLiteral("mira"), 1234, QStringLiteral("Lyon"), 80, QString()};
    const QByteArray page = indexPageBytes(owner, {});
    EXPECT_TRUE(page.contains("<title>Index of mira's products</title>"));
    EXPECT_TRUE(page.contains(QByteArray("[Tovlet # 1234 from Lyon, ") + func32_Get_CountrName(80) +
                              "]<br><br></td>\n"));
    EXPECT_TRUE(page.contains("[d/m/y]</td>\n\t\t</tr>\n\t</table>\n\t</td>\n</tr>\n</table>\n"));
    EXPECT_FALSE(page.contains("mailto:"));
}

TEST(IndexPage, ProductRowsWithAndWithoutPageAndTheEmailRow)
{
    IndexOwner owner{QStringLiteral("mira"), 1234, QStringLiteral("Lyon"), 80,
                     QStringLiteral("mira@example.org")};
    ProductRecord a;
    a.name = QStringLiteral("Lamp");
    a.category = 5;
    a.setStatus(2);
    a.price = QStringLiteral("12");
    a.currency = 166;
    a.page = QStringLiteral("lamp.htm");
    a.updated = QStringLiteral("03/04/26");
    ProductRecord b = a;
    b.name = QStringLiteral("Radio");
    b.page.clear();
    const QByteArray page = indexPageBytes(owner, {a, b});
    const QByteArray category = func32_Get_FullName(func32_Get_IDToOrd(5));
    EXPECT_TRUE(page.contains("<img src=\"../Data/buyswap_big.jpg\"></td>\n"));
    EXPECT_TRUE(page.contains("title=\"Category: " + category +
                              "\">&nbsp;<a href=\"lamp.htm\">Lamp</a></td>\n"));
    EXPECT_TRUE(page.contains("title=\"Category: " + category + "\">&nbsp;Radio</td>\n"));
    EXPECT_TRUE(page.contains(QByteArray("<td align=\"right\" title=\"") +
                              func32_Get_MoneyNameL(166) + "\">12 USD&nbsp;</td>\n"));
    EXPECT_TRUE(page.contains("<td align=\"center\">03/04/26</td>\n"));
    EXPECT_LT(page.indexOf("Lamp"), page.indexOf("Radio"));
    EXPECT_TRUE(page.endsWith("<tr class=\"medium\">\n\t<td><br>E-mail&nbsp;<a "
                              "href=\"mailto:mira@example.org\">mira</a></td>\n</tr>\n</table>\n</"
                              "body>\n</html>\n"));
    EXPECT_EQ(idFileEmail(":mira\r\n:Mira\r\n:Rossi\r\n:mira@example.org\r\n:\r\n<Info>"),
              QStringLiteral("mira@example.org"));
    EXPECT_TRUE(idFileEmail(":a\r\n:b\r\n").isEmpty());
}

} // namespace
