#include "ProductPage.h"
#include "tv/CodePage.h"

#include "tv/TextFile.h"

#include <Tv_Category.h>
#include <Tv_Countries.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace tv::editor
{

namespace
{

const char* const kStatusImages[4] = {"tobuy_big.jpg", "forsale_big.jpg", "buyswap_big.jpg",
                                      "saleswap_big.jpg"};

QByteArray styleBlock()
{
    return ".largest {\n"
           "\tfont-size: 25px;\n"
           "\tfont : Arial, Helvetica, sans-serif;\n"
           "}\n"
           ".big {\n"
           "\tfont-size: 20px;\n"
           "\tfont : Arial, Helvetica, sans-serif;\n"
           "}\n"
           ".medium {\n"
           "\tfont-size: 15px;\n"
           "\tfont : Arial, Helvetica, sans-serif;\n"
           "}\n"
           ".small {\n"
           "\tfont-size: 10px;\n"
           "\tfont : Arial, Helvetica, sans-serif;\n"
           "\t}\n"
           "--></style>\n";
}

// The head shared by the product page and the default page.
QByteArray pageHead(QByteArrayView title)
{
    QByteArray out = "<!doctype html public \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n"
                     "<html>\n"
                     "<head>\n"
                     "<script type=\"text/javascript\" language=\"javascript\"><!--\n"
                     "if\t(document.all){\n"
                     "\tif\t(navigator.appVersion.indexOf(\"MSIE 5\")<0){\n"
                     "\t\tdocument.onmousedown=iecapture;\n"
                     "\t\tdocument.onmouseup=iecapture;\n"
                     "\t\tdocument.onclick=iecapture;\n"
                     "\t\tdocument.ondblclick=iecapture;\n"
                     "\t}\n"
                     "}\n"
                     "function iecapture(){\n"
                     "\tvar el=event.srcElement;\n"
                     "\tif\t(event.button==2){\n"
                     "\t\tif\t((el.tagName!=\"input\") && (el.tagName!=\"TEXTAREA\") && "
                     "(el.tagName!=\"SELECT\") && (el.tagName!=\"EMBED\") && "
                     "(el.tagName!=\"OBJECT\")){\n"
                     "\t\t\talert('This feature has been disabled');\n"
                     "\t\t}\n"
                     "\t}\n"
                     "}\n"
                     "-->\n"
                     "</script>\n";
    out += "<title>";
    out += title;
    out += "</title><style type=\"text/css\"><!--\n";
    out += styleBlock();
    out += "</head>\n"
           "<body oncontextmenu=\"return false;\" background=\"../Data/tapet.gif\">\n";
    return out;
}

// Where each value of a page went: offset (16 bits, wrapping) and length.
struct Span {
    quint16 offset = 0;
    quint16 length = 0;
};

class PageWriter
{
public:
    void put(QByteArrayView fragment) { out_ += fragment; }
    // A value whose place the trailer keeps; false when it is too long for it.
    bool value(QByteArrayView v, Span& span)
    {
        if (v.size() > 0xFFFF)
            return false;
        span.offset = quint16(out_.size() & 0xFFFF);
        span.length = quint16(v.size());
        out_ += v;
        return true;
    }
    QByteArray& bytes() { return out_; }

private:
    QByteArray out_;
};

QByteArray latin1(const QString& s)
{
    return tv::toWire(s);
}

QByteArray convertText(const QString& text)
{
    const QByteArray in = tv::toWire(text);
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\r') {
            out += "<br>";
            if (i + 1 < in.size() && in[i + 1] == '\n')
                ++i;
        } else {
            out += in[i];
        }
    }
    return out;
}

quint32 nowStamp()
{
    return quint32(QDateTime::currentSecsSinceEpoch() & 0xFFFFFFFFu);
}

// The trailer's (offset, length) pairs in the order they sit in the trailer.
enum Entry { StatusE, PriceE, TitleE, PictureE, TextE, EmailE, WebE, EntryCount };

} // namespace

QString statusImage(int status)
{
    if (status < 0 || status > 3)
        return {};
    return QString::fromLatin1(kStatusImages[status]);
}

QString priceText(const QString& price, int currency)
{
    if (price.isEmpty())
        return QStringLiteral("n/a");
    return price + u' ' + tv::fromWire(func32_Get_MoneyName(currency));
}

bool splitPriceText(const QString& text, QString* price, int* currency)
{
    if (text.compare(u"n/a", Qt::CaseInsensitive) == 0) {
        *price = QString();
        *currency = 0;
        return true;
    }
    const qsizetype blank = text.lastIndexOf(u' ');
    if (blank <= 0)
        return false;
    const QByteArray code = tv::toWire(text.mid(blank + 1).toUpper());
    const int index = func32_Get_MoneyNameNumByName(code.constData());
    if (index <= 0)
        return false;
    *price = text.left(blank).trimmed().left(limit::Price);
    *currency = index;
    return !price->isEmpty();
}

std::optional<QByteArray> productPageBytes(const PageFields& f, quint32 stamp)
{
    if (f.status < 0 || f.status > 3)
        return std::nullopt;
    if (!f.price.isEmpty() && (f.currency <= 0 || f.currency >= func32_Get_MoneyNameNum()))
        return std::nullopt;
    Span spans[EntryCount];
    PageWriter w;
    bool ok = true;
    w.put("<!-- Tovera Page Editor file - do NOT edit -->\n");
    w.put(pageHead("Tovera Product Page"));
    w.put("<img src=\"../Data/");
    ok = ok && w.value(kStatusImages[f.status], spans[StatusE]);
    w.put("\" width=\"94\" height=\"25\">\n");
    w.put("<table align=\"center\" bgcolor=\"#FFDFA3\" width=\"100%\" border=\"0\" "
          "class=\"largest\">\n"
          "\t<tr align=\"center\">\n"
          "\t\t<td>");
    ok = ok && w.value(latin1(f.title), spans[TitleE]);
    w.put("</td>\n\t</tr>\n</table>\n");
    w.put("<p align=\"left\" class=\"big\" style=\"color: Green;\"");
    if (!f.price.isEmpty()) {
        w.put(" title=\"");
        w.put(func32_Get_MoneyNameL(f.currency));
        w.put("\">Price: ");
    } else {
        w.put(">Price: ");
    }
    ok = ok && w.value(latin1(priceText(f.price, f.currency)), spans[PriceE]);
    w.put("</p>\n");
    w.put("<table width=\"100%\" border=\"0\" cellspacing=\"20\" align=\"center\" "
          "class=\"medium\">\n");
    if (!f.picture.isEmpty()) {
        w.put("\t<tr align=\"center\" valign=\"middle\">\n\t\t<td><img src=\"");
        ok = ok && w.value(latin1(f.picture), spans[PictureE]);
        w.put("\" border=\"1\"></td>\n\t</tr>\n");
    }
    w.put("\t<tr align=\"center\">\n\t\t<td>");
    ok = ok && w.value(convertText(f.text), spans[TextE]);
    w.put("</td>\n\t</tr>\n</table>\n");
    w.put("<table width=\"100%\" border=\"0\" align=\"left\" class=\"medium\">\n"
          "\t<tr>\n"
          "\t\t<td><a href=\"mailto:");
    ok = ok && w.value(latin1(f.email), spans[EmailE]);
    w.put("\">");
    w.put(latin1(f.email));
    w.put("</a></td>\n\t</tr>\n");
    w.put("\t<tr>\n\t\t<td><a href=\"http://");
    ok = ok && w.value(latin1(f.webSite), spans[WebE]);
    w.put("\">");
    w.put(latin1(f.webSite));
    w.put("</a></td>\n\t</tr>\n");
    w.put("\t<tr>\n\t\t<td><a href=\"http://");
    w.put(latin1(f.webSiteHost));
    w.put("/Tovlets/");
    w.put(latin1(f.number));
    w.put("/\">Go to ");
    w.put(latin1(f.nickname));
    w.put("'s directory</a></td>\n\t</tr>\n</table>\n</body>\n</html>\n");
    if (!ok)
        return std::nullopt;
    // An unwritten value (no picture) keeps offset 0 and length 0.
    for (Span& s : spans)
        if (s.length == 0)
            s = Span{};

    char t[kTrailerSize] = {};
    memcpy(t, "<!--", 4);
    for (int e = 0; e < EntryCount; ++e) {
        qToLittleEndian<quint16>(spans[e].offset, t + 6 + 4 * e);
        qToLittleEndian<quint16>(spans[e].length, t + 8 + 4 * e);
    }
    qToLittleEndian<quint32>(stamp, t + 36);
    memcpy(t + 40, "-->", 4);
    w.bytes().append(t, kTrailerSize);
    return w.bytes();
}

bool writeProductPage(const QString& path, const PageFields& fields)
{
    const auto bytes = productPageBytes(fields, nowStamp());
    if (!bytes) {
        QFile::remove(path);
        return false;
    }
    if (!writeBinaryFile(path, *bytes)) {
        QFile::remove(path);
        return false;
    }
    return true;
}

bool trailerValid(QByteArrayView bytes, qint64 writeTime)
{
    if (bytes.size() < kTrailerSize)
        return false;
    const char* t = bytes.data() + bytes.size() - kTrailerSize;
    if (memcmp(t, "<!--", 4) != 0 || memcmp(t + 40, "-->", 4) != 0)
        return false;
    const quint32 stamp = qFromLittleEndian<quint32>(t + 36);
    // The stamp is 32 bits wide: compare within its own range.
    const qint32 diff = qint32(quint32(writeTime & 0xFFFFFFFF) - stamp);
    return diff >= -kStampSlack && diff <= kStampSlack;
}

namespace
{

qint64 writeTimeOf(const QString& path)
{
    return QFileInfo(path).lastModified().toSecsSinceEpoch();
}

} // namespace

bool checkPageFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    if (f.size() < kTrailerSize || !f.seek(f.size() - kTrailerSize))
        return false;
    return trailerValid(f.read(kTrailerSize), writeTimeOf(path));
}

QString PageRead::message() const
{
    switch (error) {
    case PageReadError::None:
        return {};
    case PageReadError::Open:
        return QStringLiteral("Cannot open Product Page file!");
    case PageReadError::Invalid:
        return QStringLiteral(
            "Either this is not a valid Product Page file,\nor it has been tampered with!");
    }
    return {};
}

PageRead parseProductPage(QByteArrayView bytes, qint64 writeTime)
{
    PageRead r;
    if (!trailerValid(bytes, writeTime)) {
        r.error = PageReadError::Invalid;
        return r;
    }
    const qsizetype body = bytes.size() - kTrailerSize;
    const char* t = bytes.data() + body;
    // Offsets are kept in 16 bits. The values lie in the file in writing order, so each
    // true offset is the first one at or after the end of the value before it that agrees
    // with the stored offset in its low 16 bits.
    static constexpr Entry kWriteOrder[EntryCount] = {StatusE, TitleE, PriceE, PictureE,
                                                      TextE,   EmailE, WebE};
    QString values[EntryCount];
    qsizetype floor = 0;
    for (const Entry e : kWriteOrder) {
        const quint16 off = qFromLittleEndian<quint16>(t + 6 + 4 * e);
        const quint16 len = qFromLittleEndian<quint16>(t + 8 + 4 * e);
        if (len == 0)
            continue;
        qsizetype at = (floor & ~qsizetype(0xFFFF)) | off;
        if (at < floor)
            at += 0x10000;
        if (at + len > body) {
            r.error = PageReadError::Invalid;
            return r;
        }
        values[e] = tv::fromWire(bytes.sliced(at, len));
        floor = at + len;
    }
    r.content.title = values[TitleE];
    r.content.text = values[TextE];
    r.content.text.replace(QStringLiteral("<br>"), QStringLiteral("\r\n"));
    r.content.email = values[EmailE];
    r.content.statusImage = values[StatusE];
    r.content.priceText = values[PriceE];
    r.content.webSite = values[WebE];
    r.content.picture = values[PictureE];
    return r;
}

PageRead readProductPage(const QString& path)
{
    QFile f(path);
    PageRead r;
    // Pages are small; anything beyond what the trailer can address is not one of ours.
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = PageReadError::Open;
        return r;
    }
    if (f.size() > 16 * 1024 * 1024) {
        r.error = PageReadError::Invalid;
        return r;
    }
    return parseProductPage(f.readAll(), writeTimeOf(path));
}

PageComparison comparePage(const PageContent& page, const QString& email, int status,
                           const QString& productPriceText, const QString& webSite)
{
    PageComparison c;
    c.status = status;
    c.picture = page.picture;
    auto differs = [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) != 0;
    };
    if (differs(page.email, email)) {
        c.mask |= conflict::Email;
        c.email = page.email;
    }
    if (differs(page.statusImage, statusImage(status))) {
        // A status picture that none of the four names matches leaves the product's own.
        for (int s = 0; s < 4; ++s) {
            if (!differs(page.statusImage, statusImage(s))) {
                c.mask |= conflict::Status;
                c.status = s;
            }
        }
    }
    if (differs(page.priceText, productPriceText)) {
        c.mask |= conflict::Price;
        c.priceText = page.priceText;
    }
    if (differs(page.webSite, webSite)) {
        c.mask |= conflict::WebSite;
        c.webSite = page.webSite;
    }
    return c;
}

QByteArray defaultPageBytes(const QString& root)
{
    const QByteArray file =
        root.isEmpty()
            ? QByteArray("C:\\Tovera\\www\\MyPage.htm")
            : tv::toWire(QDir::toNativeSeparators(root + QStringLiteral("/Www/MyPage.htm"))
                             .toHtmlEscaped());
    QByteArray out = pageHead("Default Page");
    out += "<p class=\"largest\" align=\"center\">This is your default page</p>\n"
           "<p align=\"center\" class=\"medium\" style=\"color: Red;\">\n"
           "[ This page is provided as a place holder when no particular page was assigned "
           "for ]<br>\n"
           "[ a product. You can edit this page using a standard HTML editor to suit your "
           "likings. ]<br>\n"
           "[ filename: " +
           file +
           " ]</p>\n"
           "</body>\n"
           "</html>\n";
    return out;
}

QByteArray indexPageBytes(const IndexOwner& owner, const std::vector<ProductRecord>& published)
{
    const QByteArray nick = tv::toWire(owner.nickname);
    QByteArray out = "<!doctype html public \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n"
                     "<html>\n"
                     "<head>\n";
    out += "<title>Index of " + nick + "'s products</title><style type=\"text/css\"><!--\n";
    out += styleBlock();
    out += "</head>\n";
    out += "<body background=\"../Data/tapet.gif\">\n<table border=0 width=\"100%\">\n"
           "<tr>\n"
           "\t<td align=\"center\" cellpadding=\"0\" cellspacing=\"0\">\n"
           "\t<table align=\"center\" bgcolor=\"White\" width=\"100%\" border=\"0\" "
           "class=\"medium\">\n"
           "\t\t<tr>\n";
    out += "\t\t\t<td align=\"center\"><span class=\"largest\">" + nick +
           "'s Products Index</span><br>[Tovlet # " + QByteArray::number(owner.number) + " from " +
           tv::toWire(owner.city) + ", " + func32_Get_CountrName(owner.country) +
           "]<br><br></td>\n";
    out += "\t\t</tr>\n"
           "\t</table>\n"
           "\t</td>\n"
           "</tr>\n"
           "<tr align=\"center\">\n"
           "\t<td>\n"
           "\t<table border=1 bgcolor=\"#FFDF9F\" width=\"90%\" class=\"medium\">\n"
           "\t\t<tr style=\"color : red\">\n"
           "\t\t\t<td align=\"center\" width=94>Status</td>\n"
           "\t\t\t<td align=\"center\">Product<br></td>\n"
           "\t\t\t<td align=\"center\" width=130>Price<br></td>\n"
           "\t\t\t<td align=\"center\" width=70>Updated<br>[d/m/y]</td>\n"
           "\t\t</tr>\n";
    for (const ProductRecord& r : published) {
        const QByteArray category = func32_Get_FullName(func32_Get_IDToOrd(r.category));
        out += "\t\t<tr>\n";
        out += "\t\t\t<td align=\"center\" width=94><img src=\"../Data/" +
               tv::toWire(statusImage(r.status())) + "\"></td>\n";
        if (r.hasPage())
            out += "\t\t\t<td align=\"left\" title=\"Category: " + category +
                   "\">&nbsp;<a href=\"" + tv::toWire(r.page) + "\">" + tv::toWire(r.name) +
                   "</a></td>\n";
        else
            out += "\t\t\t<td align=\"left\" title=\"Category: " + category + "\">&nbsp;" +
                   tv::toWire(r.name) + "</td>\n";
        const QByteArray longName = r.price.isEmpty()
                                        ? QByteArray("n/a")
                                        : QByteArray(func32_Get_MoneyNameL(int(r.currency)));
        out += "\t\t\t<td align=\"right\" title=\"" + longName + "\">" +
               tv::toWire(r.price + u' ' + tv::fromWire(func32_Get_MoneyName(int(r.currency)))) +
               "&nbsp;</td>\n";
        out += "\t\t\t<td align=\"center\">" + tv::toWire(r.updated) + "</td>\n";
        out += "\t\t</tr>\n";
    }
    out += "\t</table>\n"
           "\t</td>\n"
           "</tr>\n";
    if (!owner.email.isEmpty())
        out += "<tr class=\"medium\">\n\t<td><br>E-mail&nbsp;<a href=\"mailto:" +
               tv::toWire(owner.email) + "\">" + nick + "</a></td>\n</tr>\n";
    out += "</table>\n"
           "</body>\n"
           "</html>\n";
    return out;
}

QString idFileEmail(QByteArrayView idFile)
{
    int line = 1;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= idFile.size(); ++i) {
        if (i < idFile.size() && idFile[i] != '\n')
            continue;
        if (line == 4) {
            QByteArrayView l = idFile.sliced(start, i - start);
            if (l.endsWith('\r'))
                l.chop(1);
            if (l.startsWith(':'))
                l = l.sliced(1);
            return tv::fromWire(l);
        }
        ++line;
        start = i + 1;
    }
    return {};
}

} // namespace tv::editor
