/*
 * Keeps accounts and products in SQL behind one named Qt connection and brings the schema up to
 * date when that connection is opened. open() picks an engine, which supplies the SQL that differs
 * between the databases. The account and product methods take their query from statement(), bind
 * in placeholder order, and copy the rows out before a Finish resets it. With no engine set they
 * return 0, false or an empty result. Qt ties a connection to the thread that opened it, so a
 * Store is used on that thread.
 */
#include "StoreEngines.h"

#include <QAtomicInteger>
#include <QSqlError>
#include <QVariant>

namespace tvs
{

using namespace detail;

namespace
{

// Qt registers connections by name for the whole process, so two stores with one name would
// disturb each other. The counter gives tvs-store-0, tvs-store-1 and so on.
QAtomicInteger<int> nextConnection{0};

} // namespace

// --- the store ---------------------------------------------------------------------------

Store::Store()
    : connection_(QStringLiteral("tvs-store-%1").arg(nextConnection.fetchAndAddRelaxed(1)))
{
}

Store::~Store()
{
    close();
}

// Matches the number of steps in each engine's migrations(). migrate() goes by the length of that
// list, so a new step has to raise this value too.
int Store::schemaVersion()
{
    return 2;
}

// Noted before the upgrade steps run: a version 1 database still reports 1 here once its schema is
// at 2.
int Store::openedVersion() const
{
    return openedVersion_;
}

bool Store::isOpen() const
{
    return engine_ && QSqlDatabase::contains(connection_);
}

// Answers Sqlite while the store is closed, so ask isOpen() first.
DatabaseUrl::Engine Store::engine() const
{
    return engine_ ? engine_->kind() : DatabaseUrl::Engine::Sqlite;
}

bool Store::open(const QString& databasePath, QString* error)
{
    return open(DatabaseUrl::sqlite(databasePath), error);
}

// Ends either usable or closed: a failure drops the engine and the connection again. An open store
// is closed first, which ends its prepared statements.
bool Store::open(const DatabaseUrl& url, QString* error)
{
    close();
    if (url.engine == DatabaseUrl::Engine::Postgres)
        engine_ = std::make_unique<PostgresEngine>();
    else
        engine_ = std::make_unique<SqliteEngine>();
    // Checked before the connection is registered, so dropping the engine is enough to be closed
    // again.
    if (!QSqlDatabase::isDriverAvailable(engine_->driver())) {
        if (error)
            *error = QStringLiteral("the Qt SQL driver %1 is not installed%2")
                         .arg(engine_->driver(),
                              url.engine == DatabaseUrl::Engine::Postgres
                                  ? QStringLiteral(" (Debian package libqt6sql6-psql)")
                                  : QString());
        engine_.reset();
        return false;
    }
    bool ok = false;
    {
        // This handle must be gone before close() removes the connection, hence the inner block.
        QSqlDatabase db = QSqlDatabase::addDatabase(engine_->driver(), connection_);
        engine_->configure(db, url);
        if (!db.open()) {
            if (error)
                *error = QStringLiteral("cannot open the database %1: %2")
                             .arg(url.display(), db.lastError().text());
        } else {
            ok = migrate(error);
        }
    }
    if (!ok)
        close();
    return ok;
}

// Runs the missing steps in one transaction; both databases can roll back table changes, so a
// failed step leaves the old schema. Version 0 runs steps[0] and steps[1], version 1 only
// steps[1], version 2 none. Where it returns without a ROLLBACK, open() closes the connection,
// which ends the transaction.
bool Store::migrate(QString* error)
{
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    auto run = [&](const QString& sql) {
        QSqlQuery q(db);
        if (q.exec(sql))
            return true;
        if (error)
            *error = QStringLiteral("database schema: %1 (%2)").arg(q.lastError().text(), sql);
        return false;
    };
    // The query dies with the call, so no read is pending when a step drops a table.
    auto exists = [&](const QString& table) {
        QSqlQuery q(db);
        q.prepare(engine_->tableExists());
        q.addBindValue(table);
        return q.exec() && q.next();
    };
    // These stay outside the transaction, because SQLite cannot switch to WAL inside one.
    for (const QString& sql : engine_->beforeSchema())
        if (!run(sql))
            return false;
    // The lock comes before the version is read: a second front-end waits here, then sees the
    // version the first one committed and skips the steps already done.
    for (const QString& sql : engine_->lockSchema())
        if (!run(sql))
            return false;
    int version = 0;
    if (exists(QStringLiteral("schema_version"))) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")) || !q.next()) {
            run(QStringLiteral("ROLLBACK"));
            if (error)
                *error = QStringLiteral("cannot read the schema version");
            return false;
        }
        version = q.value(0).toInt();
    } else if (exists(QStringLiteral("accounts"))) {
        version = 1; // made before the schema carried its version
    }
    openedVersion_ = version;
    const QList<QStringList> steps = engine_->migrations();
    // With two steps known, a database at version 3 is refused and left unchanged.
    if (version > steps.size()) {
        run(QStringLiteral("ROLLBACK"));
        if (error)
            *error = QStringLiteral("the database has schema version %1; this service knows "
                                    "up to %2 (a newer service made it)")
                         .arg(version)
                         .arg(steps.size());
        return false;
    }
    bool ok = true;
    // The assignment in the condition is intended: break leaves only the inner loop, and ok stops
    // the outer one.
    for (int v = version; ok && v < steps.size(); ++v)
        for (const QString& sql : steps[v])
            if (!(ok = run(sql)))
                break;
    // Emptied and refilled, the table holds one row. It is written in the same transaction as the
    // steps, so version and tables change together.
    if (ok && version < steps.size()) {
        ok = run(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT "
                                "NULL)")) &&
             run(QStringLiteral("DELETE FROM schema_version"));
        if (ok) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"));
            q.addBindValue(int(steps.size()));
            ok = exec(q, error);
        }
    }
    if (!ok) {
        run(QStringLiteral("ROLLBACK"));
        return false;
    }
    return run(QStringLiteral("COMMIT"));
}

// The cached queries go before the connection they were prepared on. Also works on a store that
// was never opened, so the destructor and open() call it unconditionally.
void Store::close()
{
    statements_.clear();
    engine_.reset();
    if (!QSqlDatabase::contains(connection_))
        return;
    QSqlDatabase::database(connection_, false).close();
    QSqlDatabase::removeDatabase(connection_);
}

// The reference stays valid until close(), as the map holds pointers. One text means one query
// object, so its rows must be read before the same text is executed again.
QSqlQuery& Store::statement(const QString& sql) const
{
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
        auto q = std::make_unique<QSqlQuery>(QSqlDatabase::database(connection_, false));
        q->setForwardOnly(true);
        q->prepare(sql);
        it = statements_.emplace(sql, std::move(q)).first;
    }
    return *it->second;
}

qint64 Store::createAccount(const Account& a, const PasswordHash& hash)
{
    if (!engine_)
        return 0;
    QSqlQuery& q = statement(engine_->createAccount());
    const Finish done{q};
    // The SQLite text begins with two extra placeholders for the lowest number, so these must be
    // bound ahead of the account's values.
    if (!engine_->createAccountReturnsNumber()) {
        q.addBindValue(kFirstNumber);
        q.addBindValue(kFirstNumber);
    }
    q.addBindValue(a.nickname);
    q.addBindValue(a.email);
    q.addBindValue(a.country);
    q.addBindValue(a.city);
    q.addBindValue(hash.salt);
    q.addBindValue(hash.digest);
    q.addBindValue(hash.iterations);
    if (!exec(q))
        return 0;
    if (engine_->createAccountReturnsNumber())
        return q.next() ? q.value(0).toLongLong() : 0;
    // SQLite's last row id is the account number, because number is the INTEGER PRIMARY KEY.
    return q.lastInsertId().toLongLong();
}

// An unknown number and a failed query both give nullopt; only the failure is logged, by exec().
std::optional<Account> Store::account(qint64 number) const
{
    if (!engine_)
        return std::nullopt;
    QSqlQuery& q = statement(QStringLiteral(
        "SELECT nickname, email, country, city, last_ip FROM accounts WHERE number = ?"));
    const Finish done{q};
    q.addBindValue(number);
    if (!exec(q) || !q.next())
        return std::nullopt;
    return Account{number,
                   q.value(0).toString(),
                   q.value(1).toString(),
                   q.value(2).toInt(),
                   q.value(3).toString(),
                   q.value(4).toString()};
}

std::optional<PasswordHash> Store::passwordHash(qint64 number) const
{
    if (!engine_)
        return std::nullopt;
    QSqlQuery& q =
        statement(QStringLiteral("SELECT salt, digest, iterations FROM accounts WHERE number = ?"));
    const Finish done{q};
    q.addBindValue(number);
    if (!exec(q) || !q.next())
        return std::nullopt;
    return PasswordHash{q.value(0).toByteArray(), q.value(1).toByteArray(), q.value(2).toInt()};
}

// True means the statement ran; an unknown number changes no row and still gives true.
bool Store::setLastIp(qint64 number, const QString& ip)
{
    if (!engine_)
        return false;
    QSqlQuery& q = statement(QStringLiteral("UPDATE accounts SET last_ip = ? WHERE number = ?"));
    const Finish done{q};
    q.addBindValue(ip);
    q.addBindValue(number);
    return exec(q);
}

// The conflict branch leaves out seq: a product at place 5 sent with a new price stays at 5.
// Twelve values are bound for thirteen columns, since the last is the engine's order expression.
bool Store::putProduct(const Product& p)
{
    if (!engine_)
        return false;
    // A product sent again keeps its place in the list.
    QSqlQuery& q = statement(
        QStringLiteral(
            "INSERT INTO products (owner, category, name, second, status, nickname, country, "
            "city, price, currency, page, date, seq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "%1) ON CONFLICT (owner, category, name) DO UPDATE SET second = excluded.second, "
            "status = excluded.status, nickname = excluded.nickname, country = "
            "excluded.country, city = excluded.city, price = excluded.price, currency = "
            "excluded.currency, page = excluded.page, date = excluded.date")
            .arg(engine_->nextProductOrder()));
    const Finish done{q};
    q.addBindValue(p.owner);
    q.addBindValue(p.category);
    q.addBindValue(p.name);
    q.addBindValue(p.second);
    q.addBindValue(p.status);
    q.addBindValue(p.nickname);
    q.addBindValue(p.country);
    q.addBindValue(p.city);
    q.addBindValue(p.price);
    q.addBindValue(p.currency);
    q.addBindValue(p.page);
    q.addBindValue(p.date);
    return exec(q);
}

// Removing a product that is not there also gives true.
bool Store::removeProduct(qint64 owner, int category, const QString& name)
{
    if (!engine_)
        return false;
    QSqlQuery& q = statement(
        QStringLiteral("DELETE FROM products WHERE owner = ? AND category = ? AND name = ?"));
    const Finish done{q};
    q.addBindValue(owner);
    q.addBindValue(category);
    q.addBindValue(name);
    return exec(q);
}

// Accounts and presence are keyed by number, so the joins never double a product, and being left
// joins they keep it when either row is missing.
QList<Product> Store::productsInCategory(int category) const
{
    QList<Product> out;
    if (!engine_)
        return out;
    QSqlQuery& q = statement(QStringLiteral(
        "SELECT p.owner, p.second, p.status, p.nickname, p.name, p.country, p.city, p.price, "
        "p.currency, p.page, p.date, COALESCE(a.last_ip, ''), COALESCE(o.category, -1), "
        "COALESCE(o.ip, '') FROM products p LEFT JOIN accounts a ON a.number = p.owner LEFT "
        "JOIN presence o ON o.number = p.owner WHERE p.category = ? ORDER BY p.seq"));
    const Finish done{q};
    q.addBindValue(category);
    if (!exec(q))
        return out;
    while (q.next()) {
        Product p;
        p.owner = q.value(0).toLongLong();
        p.second = q.value(1).toInt();
        p.status = q.value(2).toInt();
        p.nickname = q.value(3).toString();
        p.name = q.value(4).toString();
        p.country = q.value(5).toInt();
        p.city = q.value(6).toString();
        p.price = q.value(7).toString();
        p.currency = q.value(8).toInt();
        p.page = q.value(9).toString();
        p.date = q.value(10).toString();
        p.ownerLastIp = q.value(11).toString();
        // A member who is known but not listed has category -1, the same value COALESCE gives when
        // there is no presence row.
        p.ownerOnline = q.value(12).toInt() >= 0;
        p.ownerIp = q.value(13).toString();
        p.category = category;
        out.append(p);
    }
    return out;
}

QList<int> Store::productCategoriesOf(qint64 owner) const
{
    QList<int> out;
    if (!engine_)
        return out;
    QSqlQuery& q = statement(
        QStringLiteral("SELECT DISTINCT category FROM products WHERE owner = ? ORDER BY category"));
    const Finish done{q};
    q.addBindValue(owner);
    if (!exec(q))
        return out;
    while (q.next())
        out.append(q.value(0).toInt());
    return out;
}

} // namespace tvs
