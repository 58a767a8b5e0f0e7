/*
 * Runs a two-step download driven by signals. start() drops what an earlier run left and opens the
 * raw exchange; onList() turns its result into a failure, which ends the run at once, or a parsed
 * list, which leads to the locations request; onLocations() ends that run. outcome_ gathers the
 * result across these steps, and at most one of the two network objects is held at a time.
 */
#include "ProductFetch.h"

namespace tv::product
{

namespace
{
ExchangeLimits defaultLimits()
{
    ExchangeLimits l;
    l.connectTimeoutMs = 15000;
    l.idleTimeoutMs = 20000;
    l.maxBytes = 2 * 1024 * 1024; // far above 20 advertised products and their siblings
    return l;
}
} // namespace

ProductFetch::ProductFetch(const CommandLine& own, quint16 port, QObject* parent)
    : QObject(parent), own_(own), port_(port), limits_(defaultLimits())
{
}

void ProductFetch::start()
{
    // An abandoned run must not report any more: deleting its objects also drops their connections
    // to this one.
    delete exchange_;
    delete locations_;
    locations_ = nullptr;
    outcome_ = {};
    exchange_ = new RawExchange(this);
    connect(exchange_, &RawExchange::finished, this, &ProductFetch::onList);
    exchange_->start(own_.ip, port_, productListRequest(own_), limits_);
}

void ProductFetch::onList(const ExchangeResult& r)
{
    // The exchange is still emitting its signal, so it cannot be deleted on the spot. Clearing the
    // pointer before `finished` goes out keeps a start() called from a slot from deleting the
    // sender.
    exchange_->deleteLater();
    exchange_ = nullptr;
    const QString who = own_.ip;
    auto fail = [this](Outcome o, const QString& message) {
        outcome_.outcome = o;
        outcome_.message = message;
        emit finished(outcome_);
    };
    switch (r.status) {
    case ExchangeStatus::BadAddress:
    case ExchangeStatus::Refused:
        fail(Outcome::Unreachable,
             tr("Cannot reach the Tovlet at %1: the Tovlet may have gone offline.").arg(who));
        return;
    case ExchangeStatus::TimedOut:
        fail(Outcome::NoAnswer, tr("The Tovlet at %1 did not answer.").arg(who));
        return;
    case ExchangeStatus::TooLarge:
        fail(Outcome::NotAList,
             tr("The Tovlet at %1 sent far more than a product list; it was not read.").arg(who));
        return;
    case ExchangeStatus::Ok:
        break;
    }
    // Has to come before the parser: a refusal without a line feed would otherwise end up as
    // NoHeader and lose its reason.
    if (const auto refusal = serverRefusal(r.bytes)) {
        if (refusal->startsWith(u"313"))
            fail(Outcome::Refused,
                 tr("The Tovlet at %1 is not showing the product list at the moment.").arg(who));
        else if (refusal->startsWith(u"404"))
            fail(Outcome::Refused, tr("The Tovlet at %1 has no product list yet.").arg(who));
        else
            fail(Outcome::Refused, tr("The Tovlet at %1 refused: %2").arg(who, *refusal));
        return;
    }
    if (r.bytes.isEmpty()) {
        fail(Outcome::NotAList, tr("The Tovlet at %1 sent nothing.").arg(who));
        return;
    }
    outcome_.list = parseProductList(r.bytes);
    const ProductList& list = outcome_.list;
    // A nickname line with no records and no damage passes this test: an empty list is a valid
    // answer.
    if (list.read == ListRead::NoHeader || list.read == ListRead::Empty ||
        (list.products.empty() && (list.read == ListRead::Broken || list.dropped > 0))) {
        fail(Outcome::NotAList, tr("What the Tovlet at %1 sent is not a product list.").arg(who));
        return;
    }
    if (list.read == ListRead::Broken || list.dropped > 0)
        outcome_.message = list.dropped == 1
                               ? tr("the list arrived damaged: 1 product could not be read")
                               : tr("the list arrived damaged: some products could not be read");

    // The locations name each product's city; without them the list is still shown.
    locations_ = new PageFetch(this);
    connect(locations_, &PageFetch::finished, this, &ProductFetch::onLocations);
    // Only the local address is carried over from limits_; the shorter waits keep an optional file
    // from holding up the list for long.
    ExchangeLimits l;
    l.connectTimeoutMs = 5000;
    l.idleTimeoutMs = 5000;
    l.maxBytes = 256 * 1024;
    l.localAddress = limits_.localAddress;
    locations_->start(QUrl(QStringLiteral("http://%1:%2/Data/Loc.tvr").arg(own_.ip).arg(port_)), l);
}

void ProductFetch::onLocations(const FetchResult& r)
{
    locations_->deleteLater();
    locations_ = nullptr;
    // A failed request or a refusal body leaves the locations empty, and the outcome stays Ok.
    if (r.status == FetchStatus::Ok && !serverRefusal(r.reply.body))
        outcome_.locations = parseLocations(r.reply.body);
    emit finished(outcome_);
}

} // namespace tv::product
