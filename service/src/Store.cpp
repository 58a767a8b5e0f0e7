/*
 * Keeps accounts, products and presence rows in one SQLite database, reached through a Qt SQL
 * connection registered under a name. The object holds only that name, and each method looks the
 * connection up again, so open() must have succeeded before the other calls do anything useful.
 * Statements report failure through their return value alone: false, 0, an empty optional or an
 * empty list. Error text comes only from open(). Qt ties such a connection to the thread that
 * created it, so a Store has to be used from the thread that opened it.
 */
#include "Store.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tvs
{

namespace
{

// Qt's connection registry is process-wide, and adding a name already in use replaces the older
// connection. The counter gives each Store its own name: tvs-store-0, then tvs-store-1.
QAtomicInteger<int> nextConnection{0};

// Tovlet numbers start here, so every number has at least four digits.
constexpr qint64 kFirstNumber = 1001;

// Runs a prepared statement. The callers don't look at what prepare() returned, so this result is
// the one place where a failure is noticed.
bool exec(QSqlQuery& q, QString* error = nullptr)
{
    if (q.exec())
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

} // namespace

// Only the name is chosen here; no database is touched before open(). Relaxed ordering is enough
// because the number has to be unique, not ordered with other memory.
Store::Store()
    : connection_(QStringLiteral("tvs-store-%1").arg(nextConnection.fetchAndAddRelaxed(1)))
{
}

Store::~Store()
{
    // The registry would keep the connection after the object is gone.
    close();
}

bool Store::open(const QString& databasePath, QString* error)
{
    // Makes a second open() start afresh: the name must be free before it is added again. It also
    // clears what a failed open() left registered.
    close();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        db.setDatabaseName(databasePath);
        // Takes effect only when set before db.open(). A statement that meets another process's
        // lock waits up to 5000 ms instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
            return false;
        }
        // These run on each open, so they must do no harm to a database that already has its
        // tables. IF NOT EXISTS also means that a column added here doesn't reach an existing
        // table. With WAL, readers go on while another connection writes. INTEGER PRIMARY KEY
        // makes number the rowid, which createAccount() relies on.
        static const char* const schema[] = {
            "PRAGMA journal_mode=WAL",
            "PRAGMA synchronous=NORMAL",
            "CREATE TABLE IF NOT EXISTS accounts (number INTEGER PRIMARY KEY, nickname TEXT NOT "
            "NULL, email TEXT NOT NULL, country INTEGER NOT NULL, city TEXT NOT NULL, salt BLOB "
            "NOT NULL, digest BLOB NOT NULL, iterations INTEGER NOT NULL, last_ip TEXT NOT NULL "
            "DEFAULT '', created TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)",
            "CREATE TABLE IF NOT EXISTS products (owner INTEGER NOT NULL, category INTEGER NOT "
            "NULL, name TEXT NOT NULL, second INTEGER NOT NULL, status INTEGER NOT NULL, "
            "nickname TEXT NOT NULL, country INTEGER NOT NULL, city TEXT NOT NULL, price TEXT NOT "
            "NULL, currency INTEGER NOT NULL, page TEXT NOT NULL, date TEXT NOT NULL, seq INTEGER "
            "NOT NULL, PRIMARY KEY (owner, category, name))",
            "CREATE INDEX IF NOT EXISTS products_by_category ON products (category, seq)",
            "CREATE TABLE IF NOT EXISTS presence (number INTEGER PRIMARY KEY, category INTEGER "
            "NOT NULL, peer TEXT NOT NULL)",
        };
        // One statement per query, since the SQLite driver doesn't run several at once. The first
        // failure ends open().
        for (const char* statement : schema) {
            QSqlQuery q(db);
            q.prepare(QLatin1String(statement));
            if (!exec(q, error))
                return false;
        }
    }
    return true;
}

void Store::close()
{
    // Makes close() harmless before open() and when called twice.
    if (!QSqlDatabase::contains(connection_))
        return;
    // Passing false fetches the handle without opening it again. The handle is a temporary that is
    // gone by the next line, because removeDatabase() wants no handle still in use.
    QSqlDatabase::database(connection_, false).close();
    QSqlDatabase::removeDatabase(connection_);
}

// The number is worked out inside the INSERT, so no other writer can take it between reading and
// inserting. An empty table gives NULL + 1, which is NULL, so COALESCE yields 1001. A highest
// number of 1001 gives 1002, and a highest of 7 gives MAX(8, 1001) = 1001. The number and lastIp
// in the given account are ignored.
qint64 Store::createAccount(const Account& a, const PasswordHash& hash)
{
    QSqlDatabase db = QSqlDatabase::database(connection_);
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "INSERT INTO accounts (number, nickname, email, country, city, salt, digest, iterations) "
        "SELECT MAX(COALESCE((SELECT MAX(number) FROM accounts) + 1, :first), :first), :nick, "
        ":email, :country, :city, :salt, :digest, :iter"));
    q.bindValue(QStringLiteral(":first"), kFirstNumber);
    q.bindValue(QStringLiteral(":nick"), a.nickname);
    q.bindValue(QStringLiteral(":email"), a.email);
    q.bindValue(QStringLiteral(":country"), a.country);
    q.bindValue(QStringLiteral(":city"), a.city);
    q.bindValue(QStringLiteral(":salt"), hash.salt);
    q.bindValue(QStringLiteral(":digest"), hash.digest);
    q.bindValue(QStringLiteral(":iter"), hash.iterations);
    if (!exec(q))
        return 0;
    // The last insert id is the rowid and therefore the new number. It can't be mistaken for the
    // failure value 0, as numbers start at 1001.
    return q.lastInsertId().toLongLong();
}

// An unknown number and a failed statement both give nullopt; callers can't tell them apart.
std::optional<Account> Store::account(qint64 number) const
{
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.prepare(QStringLiteral(
        "SELECT nickname, email, country, city, last_ip FROM accounts WHERE number = ?"));
    q.addBindValue(number);
    if (!exec(q) || !q.next())
        return std::nullopt;
    // Filled by position: the SELECT's column order must follow the order of Account's members
    // after number.
    return Account{number,
                   q.value(0).toString(),
                   q.value(1).toString(),
                   q.value(2).toInt(),
                   q.value(3).toString(),
                   q.value(4).toString()};
}

// The round count is stored beside each digest, so a digest can still be checked after the setting
// for new passwords changes.
std::optional<PasswordHash> Store::passwordHash(qint64 number) const
{
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.prepare(QStringLiteral("SELECT salt, digest, iterations FROM accounts WHERE number = ?"));
    q.addBindValue(number);
    if (!exec(q) || !q.next())
        return std::nullopt;
    return PasswordHash{q.value(0).toByteArray(), q.value(1).toByteArray(), q.value(2).toInt()};
}

// True means that the statement ran. An unknown number updates no row and still returns true.
bool Store::setLastIp(qint64 number, const QString& ip)
{
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.prepare(QStringLiteral("UPDATE accounts SET last_ip = ? WHERE number = ?"));
    q.addBindValue(ip);
    q.addBindValue(number);
    return exec(q);
}

// seq counts over all categories: with 1, 2 and 3 in use a new product gets 4. The conflict branch
// leaves seq out, which is why a product sent again as number 2 stays second. ownerLastIp isn't
// stored; it is looked up when the list is read.
bool Store::putProduct(const Product& p)
{
    QSqlQuery q(QSqlDatabase::database(connection_));
    // A product sent again keeps its place in the list.
    q.prepare(QStringLiteral(
        "INSERT INTO products (owner, category, name, second, status, nickname, country, city, "
        "price, currency, page, date, seq) VALUES (:owner, :cat, :name, :second, :status, :nick, "
        ":country, :city, :price, :currency, :page, :date, (SELECT COALESCE(MAX(seq), 0) + 1 "
        "FROM products)) ON CONFLICT (owner, category, name) DO UPDATE SET second = "
        "excluded.second, status = excluded.status, nickname = excluded.nickname, country = "
        "excluded.country, city = excluded.city, price = excluded.price, currency = "
        "excluded.currency, page = excluded.page, date = excluded.date"));
    q.bindValue(QStringLiteral(":owner"), p.owner);
    q.bindValue(QStringLiteral(":cat"), p.category);
    q.bindValue(QStringLiteral(":name"), p.name);
    q.bindValue(QStringLiteral(":second"), p.second);
    q.bindValue(QStringLiteral(":status"), p.status);
    q.bindValue(QStringLiteral(":nick"), p.nickname);
    q.bindValue(QStringLiteral(":country"), p.country);
    q.bindValue(QStringLiteral(":city"), p.city);
    q.bindValue(QStringLiteral(":price"), p.price);
    q.bindValue(QStringLiteral(":currency"), p.currency);
    q.bindValue(QStringLiteral(":page"), p.page);
    q.bindValue(QStringLiteral(":date"), p.date);
    return exec(q);
}

// The three values form the primary key, so at most one row goes. Removing a product that isn't
// there also returns true.
bool Store::removeProduct(qint64 owner, int category, const QString& name)
{
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.prepare(QStringLiteral("DELETE FROM products WHERE owner = ? AND category = ? AND name = ?"));
    q.addBindValue(owner);
    q.addBindValue(category);
    q.addBindValue(name);
    return exec(q);
}

// The LEFT JOIN keeps products whose owner has no account row, and COALESCE turns their missing
// address into an empty string. A failed query looks like an empty category.
QList<Product> Store::productsInCategory(int category) const
{
    QList<Product> out;
    QSqlQuery q(QSqlDatabase::database(connection_));
    // Rows are read once from first to last, so Qt needn't cache them. This has to be set before
    // the query runs.
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT p.owner, p.second, p.status, p.nickname, p.name, p.country, p.city, p.price, "
        "p.currency, p.page, p.date, COALESCE(a.last_ip, '') FROM products p LEFT JOIN accounts "
        "a ON a.number = p.owner WHERE p.category = ? ORDER BY p.seq"));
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
        // Not among the selected columns, since the WHERE clause already fixes it.
        p.category = category;
        out.append(p);
    }
    return out;
}

QList<int> Store::productCategoriesOf(qint64 owner) const
{
    QList<int> out;
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT DISTINCT category FROM products WHERE owner = ? ORDER BY category"));
    q.addBindValue(owner);
    if (!exec(q))
        return out;
    while (q.next())
        out.append(q.value(0).toInt());
    return out;
}

// number is the primary key, so going online again replaces the old category and peer instead of
// adding a second row.
bool Store::setOnline(const OnlineRow& row)
{
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO presence (number, category, peer) VALUES "
                             "(?, ?, ?)"));
    q.addBindValue(row.number);
    q.addBindValue(row.category);
    q.addBindValue(row.peer);
    return exec(q);
}

bool Store::setOffline(qint64 number)
{
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.prepare(QStringLiteral("DELETE FROM presence WHERE number = ?"));
    q.addBindValue(number);
    return exec(q);
}

// Presence rows are on disk and outlive the process, so rows from an earlier run stay until they
// are deleted.
bool Store::clearPresence()
{
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.prepare(QStringLiteral("DELETE FROM presence"));
    return exec(q);
}

QList<OnlineRow> Store::onlineRows() const
{
    QList<OnlineRow> out;
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT number, category, peer FROM presence ORDER BY number"));
    if (!exec(q))
        return out;
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toString()});
    return out;
}

// Statements of this Store use the same connection, so those made before commit() join the
// transaction. SQLite doesn't nest transactions: call commit() before the next begin().
bool Store::begin()
{
    return QSqlDatabase::database(connection_).transaction();
}
bool Store::commit()
{
    return QSqlDatabase::database(connection_).commit();
}

} // namespace tvs
