#pragma once
// Who the demo members are: invented marketplace members with their cards, their products
// and what they say. Pure data, plus the look-ups that turn names into catalogue ids.

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

namespace tvs::demo
{

// What a product picture shows.
enum class Motif { Teapot, Clock, Books, Camera, Plant, Lamp, Guitar, Chair, Table, Bicycle };

struct DemoProduct {
    QString name;
    int status = 1;   // 0 to buy, 1 for sale, 2 buy or swap, 3 sale or swap
    QString price;    // empty: no price
    QString currency; // code, e.g. "EUR"
    QString text;
    Motif motif = Motif::Lamp;
    QRgb colour = 0xff4a7ab0;
};

struct DemoProfile {
    QString nickname; // letters and digits only
    QString first, last, email, homePage;
    QString city, country; // the country as the country table names it
    QString categoryRoot, categoryEntry;
    QStringList roomLines; // said in the public chat room now and then
    QString answer;        // the answer to a private chat; %1 is the caller's nickname
    QList<DemoProduct> products;
};

// The dozen members, spread over four categories.
const QList<DemoProfile>& demoCast();

// The id of the catalogue entry `entry` under root `root`; -1 when there is none.
int categoryId(const QString& root, const QString& entry);
// The index of a country in the country table; -1 when there is none.
int countryIndex(const QString& name);
// The index of a currency code; -1 when there is none.
int currencyIndex(const QString& code);

} // namespace tvs::demo
