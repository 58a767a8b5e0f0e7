/*
 * Supplies the SQL and connection settings that differ between SQLite and PostgreSQL, with small
 * helpers for running queries. Store::open() creates one engine and lets it configure the
 * connection; migrate() then runs beforeSchema() and lockSchema(), reads the version and applies
 * the migrations() still missing. The engines hold no state: they return text, which Store
 * executes. Both must give the tables the same column names, because the store's shared statements
 * run on either.
 */
#pragma once
// Inside the store: the two engines and the helpers the store's files share.

#include "Store.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

namespace tvs
{

// --- engines -----------------------------------------------------------------------------

// What differs between the engines: the driver, the schema's spelling, where numbers and
// orders come from, and how the schema is locked while it is upgraded.
class StoreEngine
{
public:
    // Store deletes its engine through a pointer to this base class.
    virtual ~StoreEngine() = default;
    virtual DatabaseUrl::Engine kind() const = 0;
    virtual QString driver() const = 0;
    virtual void configure(QSqlDatabase& db, const DatabaseUrl& url) const = 0;
    virtual QStringList beforeSchema() const = 0;
    virtual QStringList lockSchema() const = 0; // opens the upgrade's transaction
    virtual QString tableExists() const = 0;    // one bound value: the table's name
    // migrations()[v] brings the schema from version v to v + 1.
    virtual QList<QStringList> migrations() const = 0;
    // The placeholders end with nickname, email, country, city, salt, digest and iterations. When
    // createAccountReturnsNumber() is false, two more come first and take kFirstNumber.
    virtual QString createAccount() const = 0;
    virtual bool createAccountReturnsNumber() const = 0;
    // Pasted into the INSERT of putProduct(), so it must not bring placeholders of its own, which
    // would shift the bound values.
    virtual QString nextProductOrder() const = 0; // an SQL expression
    virtual QString nextListingOrder() const = 0;
    virtual QStringList afterCopy() const = 0; // numbering goes on after copied rows
};

namespace detail
{

// Tovlet numbers start here, so every number has at least four digits.
inline constexpr qint64 kFirstNumber = 1001;

// A failed statement is said on standard error (the values it carried are not).
bool exec(QSqlQuery& q, QString* error = nullptr);

// Read statements are finished after use, so none holds a read lock or a cursor.
struct Finish {
    // A reference to a query the store keeps, so the destructor resets it without destroying it.
    // It runs on every return path, after the return value has been built.
    QSqlQuery& q;
    ~Finish() { q.finish(); }
};

QString categoryText(const QList<int>& ids);
QList<int> categoryIds(const QString& text);

// The columns of the current presence table (schema version 2).
const char* const kPresenceColumns =
    "nickname TEXT NOT NULL, country INTEGER NOT NULL, city TEXT NOT NULL, product_categories "
    "TEXT NOT NULL, accepted INTEGER NOT NULL, category INTEGER NOT NULL, ip TEXT NOT NULL, peer "
    "TEXT NOT NULL, seq BIGINT NOT NULL, front_end TEXT NOT NULL";

// Takes the next number and place from the highest row present, so no counter has to be kept
// beside the tables.
class SqliteEngine final : public StoreEngine
{
public:
    DatabaseUrl::Engine kind() const override { return DatabaseUrl::Engine::Sqlite; }
    QString driver() const override { return QStringLiteral("QSQLITE"); }
    void configure(QSqlDatabase& db, const DatabaseUrl& url) const override
    {
        db.setDatabaseName(url.path);
        // A statement that meets another connection's lock waits up to 5000 ms before it fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    }
    QStringList beforeSchema() const override
    {
        // WAL lets reads go on during a write. With it, NORMAL syncs less often: a power cut may
        // lose the latest commits but does not damage the database.
        return {QStringLiteral("PRAGMA journal_mode=WAL"),
                QStringLiteral("PRAGMA synchronous=NORMAL")};
    }
    // IMMEDIATE takes the write lock at once. A plain BEGIN would take it only at the first write,
    // after the version had been read.
    QStringList lockSchema() const override { return {QStringLiteral("BEGIN IMMEDIATE")}; }
    QString tableExists() const override
    {
        return QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    }
    QList<QStringList> migrations() const override
    {
        // The first list leads from version 0 to 1, the second from 1 to 2. A database past a step
        // never runs it again, so a later change needs a new step; editing kPresenceColumns alone
        // would not reach databases already at version 2.
        return {
            {
                QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS accounts (number INTEGER PRIMARY KEY, nickname "
                    "TEXT NOT NULL, email TEXT NOT NULL, country INTEGER NOT NULL, city TEXT NOT "
                    "NULL, salt BLOB NOT NULL, digest BLOB NOT NULL, iterations INTEGER NOT NULL, "
                    "last_ip TEXT NOT NULL DEFAULT '', created TEXT NOT NULL DEFAULT "
                    "CURRENT_TIMESTAMP)"),
                QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS products (owner INTEGER NOT NULL, category "
                    "INTEGER NOT NULL, name TEXT NOT NULL, second INTEGER NOT NULL, status "
                    "INTEGER NOT NULL, nickname TEXT NOT NULL, country INTEGER NOT NULL, city "
                    "TEXT NOT NULL, price TEXT NOT NULL, currency INTEGER NOT NULL, page TEXT NOT "
                    "NULL, date TEXT NOT NULL, seq INTEGER NOT NULL, PRIMARY KEY (owner, "
                    "category, name))"),
                QStringLiteral("CREATE INDEX IF NOT EXISTS products_by_category ON products "
                               "(category, seq)"),
                QStringLiteral("CREATE TABLE IF NOT EXISTS presence (number INTEGER PRIMARY "
                               "KEY, category INTEGER NOT NULL, peer TEXT NOT NULL)"),
            },
            {
                // Presence is never kept over a restart, so its table is made anew.
                QStringLiteral("DROP TABLE IF EXISTS presence"),
                QStringLiteral("CREATE TABLE presence (number INTEGER PRIMARY KEY, %1)")
                    .arg(QLatin1String(kPresenceColumns)),
                QStringLiteral("CREATE INDEX presence_by_category ON presence (category, seq)"),
            },
        };
    }
    // COALESCE covers the empty table, where the highest number plus one is NULL, and the outer
    // MAX sets the floor. With 1001 bound to both, an empty table gives 1001, a highest number of
    // 1500 gives 1501, and a highest of 40 gives 1001.
    QString createAccount() const override
    {
        // One front-end writes a SQLite store, so the next number is the highest plus one.
        return QStringLiteral(
            "INSERT INTO accounts (number, nickname, email, country, city, salt, digest, "
            "iterations) SELECT MAX(COALESCE((SELECT MAX(number) FROM accounts) + 1, ?), ?), ?, "
            "?, ?, ?, ?, ?, ?");
    }
    bool createAccountReturnsNumber() const override { return false; }
    QString nextProductOrder() const override
    {
        // The first product gets place 1; with places up to 7 the next gets 8. Places count across
        // all categories.
        return QStringLiteral("(SELECT COALESCE(MAX(seq), 0) + 1 FROM products)");
    }
    QString nextListingOrder() const override
    {
        return QStringLiteral("(SELECT COALESCE(MAX(seq), 0) + 1 FROM presence)");
    }
    // Nothing to adjust, as the next number and place are computed from the rows the copy brought.
    QStringList afterCopy() const override { return {}; }
};

// Takes numbers and places from sequences, which give sessions different values at the same time.
// A failed insert leaves a gap, not a repeat.
class PostgresEngine final : public StoreEngine
{
public:
    DatabaseUrl::Engine kind() const override { return DatabaseUrl::Engine::Postgres; }
    QString driver() const override { return QStringLiteral("QPSQL"); }
    void configure(QSqlDatabase& db, const DatabaseUrl& url) const override
    {
        db.setHostName(url.host);
        db.setPort(url.port);
        db.setUserName(url.user);
        db.setDatabaseName(url.database);
        // With no password set, the PostgreSQL client library looks for one itself, for instance
        // in its password file.
        if (!url.password.isEmpty())
            db.setPassword(url.password);
        // Gives up on an unreachable server after 10 seconds; the name is what the server shows
        // for this session.
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=tovera-service"));
    }
    QStringList beforeSchema() const override
    {
        // Keeps out notices, such as the one DROP TABLE IF EXISTS gives when there is no table.
        return {QStringLiteral("SET client_min_messages = WARNING")};
    }
    // The advisory lock lasts until the transaction ends, so COMMIT and ROLLBACK both release it.
    // It works only between programs that use the same key, so the key must not differ between
    // front-ends.
    QStringList lockSchema() const override
    {
        // Front-ends starting at once upgrade the schema one after the other.
        return {QStringLiteral("BEGIN"), QStringLiteral("SELECT pg_advisory_xact_lock(7152033)")};
    }
    QString tableExists() const override
    {
        // Looks in the current schema only, so a table of the same name elsewhere in the database
        // is not taken for the store's.
        return QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = "
                              "current_schema() AND table_name = ?");
    }
    QList<QStringList> migrations() const override
    {
        // The same versions as in the SQLite engine, plus the sequences. listing_order arrives
        // with the second step, because the first presence table had no seq column to fill.
        return {
            {
                QStringLiteral(
                    "CREATE TABLE accounts (number BIGINT PRIMARY KEY, nickname TEXT NOT NULL, "
                    "email TEXT NOT NULL, country INTEGER NOT NULL, city TEXT NOT NULL, salt "
                    "BYTEA NOT NULL, digest BYTEA NOT NULL, iterations INTEGER NOT NULL, last_ip "
                    "TEXT NOT NULL DEFAULT '', created TEXT NOT NULL DEFAULT to_char(now() AT "
                    "TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'))"),
                QStringLiteral("CREATE SEQUENCE tovlet_numbers AS BIGINT MINVALUE %1 START %1")
                    .arg(kFirstNumber),
                QStringLiteral(
                    "CREATE TABLE products (owner BIGINT NOT NULL, category INTEGER NOT NULL, "
                    "name TEXT NOT NULL, second INTEGER NOT NULL, status INTEGER NOT NULL, "
                    "nickname TEXT NOT NULL, country INTEGER NOT NULL, city TEXT NOT NULL, price "
                    "TEXT NOT NULL, currency INTEGER NOT NULL, page TEXT NOT NULL, date TEXT NOT "
                    "NULL, seq BIGINT NOT NULL, PRIMARY KEY (owner, category, name))"),
                QStringLiteral("CREATE SEQUENCE product_order AS BIGINT"),
                QStringLiteral("CREATE INDEX products_by_category ON products (category, seq)"),
                QStringLiteral("CREATE TABLE presence (number BIGINT PRIMARY KEY, category "
                               "INTEGER NOT NULL, peer TEXT NOT NULL)"),
            },
            {
                QStringLiteral("DROP TABLE IF EXISTS presence"),
                QStringLiteral("CREATE TABLE presence (number BIGINT PRIMARY KEY, %1)")
                    .arg(QLatin1String(kPresenceColumns)),
                QStringLiteral("CREATE INDEX presence_by_category ON presence (category, seq)"),
                QStringLiteral("CREATE SEQUENCE listing_order AS BIGINT"),
            },
        };
    }
    QString createAccount() const override
    {
        // The sequence never gives a number twice, whichever front-end asks.
        return QStringLiteral(
            "INSERT INTO accounts (number, nickname, email, country, city, salt, digest, "
            "iterations) VALUES (nextval('tovlet_numbers'), ?, ?, ?, ?, ?, ?, ?) RETURNING "
            "number");
    }
    bool createAccountReturnsNumber() const override { return true; }
    // A value is used up even when putProduct() ends in an update, so places may have gaps; only
    // their order counts.
    QString nextProductOrder() const override { return QStringLiteral("nextval('product_order')"); }
    QString nextListingOrder() const override { return QStringLiteral("nextval('listing_order')"); }
    // Copied rows bring their own numbers, which the sequences do not notice. The third argument
    // of setval() says whether the value is already taken: a highest number of 1500 sets 1500 as
    // taken and the next is 1501, while an empty table sets 1001 as free and the next is 1001.
    // Places work the same way from 1.
    QStringList afterCopy() const override
    {
        return {
            QStringLiteral("SELECT setval('tovlet_numbers', GREATEST(COALESCE((SELECT MAX(number) "
                           "FROM accounts), %1), %1), EXISTS (SELECT 1 FROM accounts WHERE "
                           "number >= %1))")
                .arg(kFirstNumber),
            QStringLiteral("SELECT setval('product_order', GREATEST(COALESCE((SELECT MAX(seq) "
                           "FROM products), 1), 1), EXISTS (SELECT 1 FROM products))"),
        };
    }
};

} // namespace detail

} // namespace tvs
