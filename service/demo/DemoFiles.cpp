/*
 * Turns a demo profile into the files of a member's web folder and copies that folder to where it
 * is published. writeMemberFiles() writes the card, the shared pictures, then a picture, a page
 * and a list record for each product, and last the lists and the index drawn from those records.
 * It returns the values with which each product can be announced. Both functions stop at the first
 * failure and leave what was written so far in place.
 */
#include "DemoFiles.h"

#include "DemoPictures.h"
#include "IdFile.h"
#include "ProductList.h"
#include "ProductPage.h"
#include "ProductStore.h"

#include "tv/TextFile.h"

#include <QDir>
#include <QFile>

namespace tvs::demo
{

namespace
{

// Returns false so that a caller can report and bail out in one expression, as savePicture() does
// after its ||.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool savePicture(const QImage& image, const QString& path, QString* error)
{
    // PNG bytes under any name: pages and the browser go by the content.
    return image.save(path, "PNG") || fail(error, QStringLiteral("cannot write ") + path);
}

} // namespace

// Characters outside ASCII are dropped, not transliterated: "Café clock 2" becomes "cafclock2". A
// name with nothing usable becomes "product".
QString fileStem(const QString& productName)
{
    QString out;
    for (const QChar c : productName) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            out += c.toLower();
        if (out.size() == 24)
            break;
    }
    return out.isEmpty() ? QStringLiteral("product") : out;
}

std::optional<QList<PublishedProduct>> writeMemberFiles(const DemoProfile& profile,
                                                        const tv::Identity& identity, int category,
                                                        const QString& root,
                                                        const QString& webSiteHost, QString* error)
{
    const QString www = root + QStringLiteral("/Www");
    const QString data = root + QStringLiteral("/Data");
    // Www is removed whole so that pages and pictures of products no longer in the profile do not
    // linger; Data is left alone and its pictures are overwritten.
    QDir(www).removeRecursively();
    if (!QDir().mkpath(www) || !QDir().mkpath(data)) {
        fail(error, QStringLiteral("cannot create ") + www);
        return std::nullopt;
    }

    tv::client::IdCard card = tv::client::cardFromIdentity(identity);
    using F = tv::client::IdField;
    card[F::First] = profile.first;
    card[F::Last] = profile.last;
    card[F::Email] = profile.email;
    card[F::HomePage] = profile.homePage;
    if (!tv::client::writeIdFile(www + QStringLiteral("/Id.tvr"), card)) {
        fail(error, QStringLiteral("cannot write the ID card of ") + profile.nickname);
        return std::nullopt;
    }

    // Indexed by product status, 0 to 3, so the order must match the status codes of DemoProduct.
    static const char* const banners[4] = {"tobuy_big.jpg", "forsale_big.jpg", "buyswap_big.jpg",
                                           "saleswap_big.jpg"};
    if (!savePicture(pageBackground(), data + QStringLiteral("/tapet.gif"), error))
        return std::nullopt;
    for (int s = 0; s < 4; ++s)
        if (!savePicture(statusBanner(s), data + u'/' + QLatin1String(banners[s]), error))
            return std::nullopt;

    // Must come after the folders exist and Www has been emptied, since the store works on both.
    tv::editor::ProductStore store(www, data);
    store.load(identity.nickname, identity.country.toInt(), identity.city);
    QList<PublishedProduct> out;
    for (const DemoProduct& product : profile.products) {
        // Page and picture are both named after the stem, so product names within a profile have
        // to differ in their first 24 kept characters, or one would overwrite the other.
        const QString stem = fileStem(product.name);
        PublishedProduct published;
        published.page = stem + QStringLiteral(".htm");
        published.picture = stem + QStringLiteral(".png");
        // Index 0 stands for no currency and an unknown code gives -1. A price of "25" with an
        // unknown code thus ends up as an empty price and currency 0, because a price is kept only
        // with an index above 0.
        const int currency = product.price.isEmpty() ? 0 : currencyIndex(product.currency);
        if (!savePicture(productPicture(product.motif, product.colour),
                         www + u'/' + published.picture, error))
            return std::nullopt;

        tv::editor::PageFields page;
        page.status = product.status;
        page.price = currency > 0 ? product.price : QString();
        page.currency = qMax(currency, 0);
        page.title = product.name;
        page.text = product.text;
        page.email = profile.email;
        page.picture = published.picture;
        page.number = identity.number;
        page.nickname = identity.nickname;
        page.webSiteHost = webSiteHost;
        if (!tv::editor::writeProductPage(www + u'/' + published.page, page)) {
            fail(error, QStringLiteral("cannot write the page of ") + product.name);
            return std::nullopt;
        }

        tv::editor::ProductRecord record = store.newProduct();
        record.name = product.name;
        record.category = category;
        record.setStatus(product.status);
        // Price and currency come from the page fields, already cleared where needed, so that
        // page, list and announced values agree.
        record.price = page.price;
        record.currency = quint32(page.currency);
        record.page = published.page;
        record.picture = published.picture;
        if (const auto problem = store.commit(record, -1)) {
            fail(error, problem->message);
            return std::nullopt;
        }

        tv::editor::ProductSendValues& send = published.send;
        send.number = identity.number.toLongLong();
        send.category = category;
        send.status = record.statusCode();
        send.country = identity.country.toInt();
        send.city = identity.city;
        send.price = page.price;
        send.currency = page.currency;
        send.name = product.name;
        send.nickname = identity.nickname;
        send.page = published.page;
        out.append(published);
    }
    std::vector<tv::editor::ProductRecord> advertised;
    // The same filtered records feed both the Pron list and the index page, so the two show the
    // same products.
    for (const auto& r : store.list().records())
        if (r.advertised())
            advertised.push_back(r);
    tv::editor::IndexOwner owner;
    owner.nickname = identity.nickname;
    owner.number = identity.number.toUInt();
    owner.city = identity.city;
    owner.country = identity.country.toInt();
    owner.email = profile.email;
    // Written in this order, and the first failure skips the rest.
    if (!store.savePra() || !tv::editor::writePron(store.pronPath(), advertised) ||
        !tv::writeBinaryFile(www + QStringLiteral("/index.htm"),
                             tv::editor::indexPageBytes(owner, advertised))) {
        fail(error, QStringLiteral("cannot write the product list of ") + profile.nickname);
        return std::nullopt;
    }
    return out;
}

// The target is deleted with all its contents, so it must never be `www` itself or a folder above
// it.
bool publishFolder(const QString& www, const QString& folder, QString* error)
{
    // QFile::copy does not overwrite an existing file, so leftovers from an earlier run would make
    // the copy fail.
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        return fail(error, QStringLiteral("cannot create ") + folder);
    const QDir from(www);
    // Only files directly in `www` are copied, not subfolders, which suits the flat layout written
    // above.
    for (const QString& name : from.entryList(QDir::Files)) {
        if (!QFile::copy(from.filePath(name), folder + u'/' + name))
            return fail(error,
                        QStringLiteral("cannot copy ") + name + QStringLiteral(" to ") + folder);
    }
    return true;
}

} // namespace tvs::demo
