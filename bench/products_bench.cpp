// Loading a category of 10,000 products into the main client's products view (file parse
// and view fill), and sorting it by price. Prints the median of several runs.

#include "OnlineSession.h"
#include "Records.h"
#include "Views.h"
#include "tv/Skin.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tv::client;

namespace
{

// The fixed seed makes repeated runs of the same build work on the same file, so their times can
// be compared.
QByteArray categoryFile(int products)
{
    QRandomGenerator rng(42);
    QByteArray file;
    for (int i = 0; i < products; ++i) {
        // Owners fall in 1000 to 3999, so a file of 10,000 products has several products under one
        // owner number.
        const int owner = 1000 + int(rng.bounded(3000));
        // About one price in four is the word "ask", so parsing and sorting also meet prices that
        // are not numbers. The part after the point is not padded: 12 and 5 give "12.5".
        const QByteArray price = rng.bounded(4) == 0
                                     ? QByteArray("ask")
                                     : QByteArray::number(rng.bounded(100000)) + "." +
                                           QByteArray::number(rng.bounded(100));
        file += QByteArray::number(owner) + "^7^" + QByteArray::number(1 + rng.bounded(6)) +
                "^Owner" + QByteArray::number(owner) + "^Product number " + QByteArray::number(i) +
                "^" + QByteArray::number(rng.bounded(236)) + "^City" +
                QByteArray::number(rng.bounded(50)) + "^" + price + "^" +
                QByteArray::number(rng.bounded(179)) + "^x^10.0." +
                QByteArray::number(rng.bounded(255)) + "." + QByteArray::number(rng.bounded(255)) +
                "^page" + QByteArray::number(i) + ".htm??05/10/00^" + (rng.bounded(2) ? "!" : "*") +
                "\r\n";
    }
    return file;
}

// Takes a copy, so sorting leaves the caller's samples in run order. `v` must not be empty; nine
// samples give element 4, the fifth smallest, and an even count gives the upper of the two middle
// ones.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, which is when Qt picks its platform. A
    // value already in the environment is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // An argument that is not a number reads as 0 and is raised to 1.
    const int products = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int runs = 9;
    const QByteArray file = categoryFile(products);
    OnlineSession session({"5120", "Dan", "12", "Haifa"}, tv::ServiceSettings(), QDir::tempPath());
    const tv::Skin skin;
    ProductsView view(ViewContext{&session, &skin, [](int) {}});
    view.resize(900, 400);
    view.show();

    std::vector<double> parse, fill, sort, sortOnly;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        auto records = parseProductListFile(file, session.countryFilter());
        parse.push_back(t.nsecsElapsed() / 1e6);
        // Storing the records falls between the two timed stretches, so it counts neither as
        // parsing nor as filling.
        session.products().assign(std::move(records));
        t.restart();
        view.fill();
        // Pending events are handled before the clock is read, so repainting caused by the fill is
        // part of its time.
        QApplication::processEvents();
        fill.push_back(t.nsecsElapsed() / 1e6);
        {
            // Sorts a copy, so this measurement does not hand the view's sort below a list already
            // in order. The copying is done before `s` starts.
            auto copy = session.products().records();
            QElapsedTimer s;
            s.start();
            // The flag is false in runs 0, 2, 4, 6 and 8 and true in the other four; the view's
            // sort gets the same value.
            sortProducts(copy, 3, r % 2 == 1);
            sortOnly.push_back(s.nsecsElapsed() / 1e6);
        }
        t.restart();
        view.sortBy(3, r % 2 == 1);
        QApplication::processEvents();
        sort.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("products: %d, file: %lld bytes, runs: %d\n", products, qint64(file.size()), runs);
    // The load total is the sum of two medians, not the median of the runs' own totals.
    std::printf("median parse: %.1f ms, fill: %.1f ms, load total: %.1f ms\n", median(parse),
                median(fill), median(parse) + median(fill));
    std::printf("median sort by price: %.1f ms; with the view filled again: %.1f ms\n",
                median(sortOnly), median(sort));
    return 0;
}
