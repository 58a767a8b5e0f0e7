/*
 * Gives each test a running service with a registered member, a store loaded for that member and
 * settings that point at both. Tests put records into the store, then a run plans the store,
 * drives a session to its end and gathers the session's signals in one result. What was published
 * is read back in two ways: uploaded files straight from the service's member folder, and the
 * product list by a request to its port. The runs and the read-back need the service and the
 * member number, so SetUp() has to succeed first.
 */
#include "SyncFixture.h"

#include "SyncCommand.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace tv::editor;

namespace synctest
{

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // The marker tells a file that cannot be opened from an empty one, which gives no bytes at
    // all.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write counts as a failure too, not only a file that cannot be opened.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

void SyncServiceTest::SetUp()
{
    tvtest::ServiceOptions options;
    options.program = QStringLiteral(TV_SERVICE_PROGRAM);
    options.secondLo = 150;
    options.secondHi = 159;
    service = std::make_unique<tvtest::ServiceHarness>(options);
    ASSERT_TRUE(service->start()) << service->errorText().toStdString();
    const auto number = service->registerUser(QStringLiteral("Ann"), QStringLiteral("secret"), 12,
                                              QStringLiteral("Haifa"));
    ASSERT_TRUE(number);
    // The store and the settings get the same name, country and city as the registration, and the
    // number the service handed out, so all of them describe one member.
    store.load(QStringLiteral("Ann"), 12, QStringLiteral("Haifa"));
    settings.number = *number;
    settings.nickname = QStringLiteral("Ann");
    settings.country = 12;
    settings.city = QStringLiteral("Haifa");
    settings.service = service->clientSettings();
    settings.ftpWaitMs = 30000;
    settings.requestWaitMs = 10000;
    ASSERT_TRUE(writeAll(www("Id.tvr"), ":Ann^\r\n:Smith^\r\n:x^\r\n:ann@example.org^\r\n"));
}

// The record is only returned; a test may still change it before add(). For example,
// product("Boat", 12, "100", "", "big.jpg") gets currency 166 and PictureChanged but not
// PageChanged, while an empty price gives currency 0.
ProductRecord SyncServiceTest::product(const QString& name, int category, const QString& price,
                                       const QString& page, const QString& picture)
{
    ProductRecord r = store.newProduct();
    r.name = name;
    r.category = category;
    r.price = price;
    r.currency = price.isEmpty() ? 0 : 166;
    r.page = page;
    r.picture = picture;
    r.flags = 0x02 | flag::Advertised | flag::RecordChanged;
    if (!page.isEmpty())
        r.flags |= flag::PageChanged;
    if (!picture.isEmpty())
        r.flags |= flag::PictureChanged;
    return r;
}

// Returns a reference, so a test can change the record in place. An unknown name fails the test
// but still returns a shared dummy record, so the caller can go on.
ProductRecord& SyncServiceTest::at(const QString& name)
{
    for (ProductRecord& r : store.list().recordsForSync()) {
        if (r.name == name)
            return r;
    }
    ADD_FAILURE() << "no product " << name.toStdString();
    static ProductRecord none;
    return none;
}

int SyncServiceTest::planSteps()
{
    // -1 stands for no step count, which no real count can equal.
    return syncSteps(store).value_or(-1);
}

RunResult SyncServiceTest::sync(std::function<void(SyncSession&, const QString&)> onText)
{
    return syncStore(store, std::move(onText));
}

RunResult SyncServiceTest::syncStore(ProductStore& over,
                                     std::function<void(SyncSession&, const QString&)> onText)
{
    RunResult result;
    const SyncPlan plan = SyncPlan::make(over);
    EXPECT_TRUE(plan.ok);
    // Declared after `result`, so the session is destroyed first and its slots cannot write to a
    // result that is gone. The slots are connected before start() so that no signal is lost.
    SyncSession session(over, plan, settings);
    QObject::connect(&session, &SyncSession::statusText, &session, [&](const QString& t) {
        result.texts << t;
        if (onText)
            onText(session, t);
    });
    QObject::connect(&session, &SyncSession::overallProgress, &session,
                     [&](int position, int) { result.overallSteps = position; });
    QObject::connect(&session, &SyncSession::finished, &session,
                     [&](SyncWorker::Outcome outcome, const QString& error) {
                         result.outcome = outcome;
                         result.error = error;
                         result.ended = true;
                     });
    if (!session.start()) {
        ADD_FAILURE() << session.startError().toStdString();
        // A session that did not start is not waited for: `ended` stays false and the outcome
        // keeps its default, Failed.
        return result;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.ended; }, 60000));
    return result;
}

QString SyncServiceTest::remote(const QString& name) const
{
    // The service keeps each member's files in a folder named by the member number: bike.htm of
    // member 7 would be 7/bike.htm under membersDir().
    return service->membersDir() + u'/' + QString::number(settings.number) + u'/' + name;
}

bool SyncServiceTest::remoteExists(const QString& name) const
{
    return QFile::exists(remote(name));
}

QByteArray SyncServiceTest::productList(int category) const
{
    // Category 12 is asked for as "G:12" and CR LF. If no answer comes, the marker takes its place
    // and shows up in a failed check's message.
    return service
        ->exchange(service->ports().requestPort, "G:" + QByteArray::number(category) + "\r\n")
        .value_or("<no answer>");
}

} // namespace synctest
