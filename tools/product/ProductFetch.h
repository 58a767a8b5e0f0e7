#pragma once
// Asking a fellow's personal web server for the product list: "TVP," nickname "^" number
// CR LF on TCP 1360, the raw bytes of Pra.tvr back, the connection closed by the server.
// Then the fellow's locations file (GET /Data/Loc.tvr) to name each product's city and
// country. Network waits run on the event loop; `finished` comes once, with either the list
// or a message that says what went wrong.

#include "ProductList.h"

#include "tv/PageView.h"

#include <QObject>

namespace tv::product
{

enum class Outcome {
    Ok,          // the list (possibly with damaged records left out)
    Unreachable, // no connection
    NoAnswer,    // connected, then silence
    Refused,     // the server answered with one of its refusals
    NotAList,    // bytes that are not a product list
};

struct FetchOutcome {
    Outcome outcome = Outcome::Ok;
    QString message; // for the window; empty for a whole list
    ProductList list;
    Locations locations;
};

class ProductFetch : public QObject
{
    Q_OBJECT
public:
    explicit ProductFetch(const CommandLine& own, quint16 port = 1360, QObject* parent = nullptr);

    void setLimits(ExchangeLimits limits) { limits_ = limits; }
    ExchangeLimits limits() const { return limits_; }
    void start();

signals:
    void finished(const tv::product::FetchOutcome& outcome);

private:
    void onList(const ExchangeResult& r);
    void onLocations(const FetchResult& r);

    CommandLine own_;
    quint16 port_;
    ExchangeLimits limits_;
    RawExchange* exchange_ = nullptr;
    PageFetch* locations_ = nullptr;
    FetchOutcome outcome_;
};

} // namespace tv::product
