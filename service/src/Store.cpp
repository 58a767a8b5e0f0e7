#include "Store.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tvs
{

// --- addresses ---------------------------------------------------------------------------

DatabaseUrl DatabaseUrl::sqlite(const QString& path)
{
    DatabaseUrl u;
    u.engine = Engine::Sqlite;
    u.path = path;
    return u;
}

std::optional<DatabaseUrl> DatabaseUrl::parse(const QString& text, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (text.startsWith(QStringLiteral("sqlite:"))) {
        QString path = text.mid(7);
        if (path.startsWith(QStringLiteral("//")))
            path = path.mid(2);
        if (path.isEmpty())
            return fail(QStringLiteral("sqlite: needs the path of the database file"));
        return sqlite(QFileInfo(path).absoluteFilePath());
    }
    static const QRegularExpression form(
        QStringLiteral("^postgres(?:ql)?://(?:([^@/?]*)@)?([^:/?]*)(?::([0-9]{1,5}))?/([^/?]+)"
                       "(?:\\?(.*))?$"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        return fail(QStringLiteral("the database address is sqlite:PATH or "
                                   "postgresql://user@host:port/dbname"));
    DatabaseUrl u;
    u.engine = Engine::Postgres;
    const QString user = m.captured(1);
    if (user.contains(u':'))
        return fail(QStringLiteral("a database password does not go into the address; give it "
                                   "in TOVERA_DB_PASSWORD or a file only you can read "
                                   "(--db-password-file)"));
    u.user = QUrl::fromPercentEncoding(user.toUtf8());
    u.host = QUrl::fromPercentEncoding(m.captured(2).toUtf8());
    if (!m.captured(3).isEmpty()) {
        u.port = m.captured(3).toInt();
        if (u.port < 1 || u.port > 65535)
            return fail(QStringLiteral("the database port is 1 to 65535"));
    }
    u.database = QUrl::fromPercentEncoding(m.captured(4).toUtf8());
    const QUrlQuery query(m.captured(5));
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == QStringLiteral("host")) {
            u.host = value;
        } else if (key == QStringLiteral("port")) {
            bool ok = false;
            u.port = value.toInt(&ok);
            if (!ok || u.port < 1 || u.port > 65535)
                return fail(QStringLiteral("the database port is 1 to 65535"));
        } else if (key == QStringLiteral("password")) {
            return fail(QStringLiteral("a database password does not go into the address; "
                                       "give it in TOVERA_DB_PASSWORD or a file only you can "
                                       "read (--db-password-file)"));
        } else {
            return fail(QStringLiteral("unknown database option ") + key);
        }
    }
    if (u.user.isEmpty())
        return fail(QStringLiteral("the database address names its user (user@host)"));
    return u;
}

QString DatabaseUrl::display() const
{
    if (engine == Engine::Sqlite)
        return QStringLiteral("sqlite:") + path;
    const QString shownHost = host.startsWith(u'/') ? QString() : host;
    QString out =
        QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, shownHost).arg(port).arg(database);
    if (host.startsWith(u'/'))
        out += QStringLiteral("?host=") + host;
    return out;
}

std::optional<QString> readPasswordFile(const QString& path, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
#if defined(Q_OS_UNIX)
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return fail(QStringLiteral("cannot read the password file ") + path);
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return fail(QStringLiteral("the password file %1 must belong to you and be readable by "
                                   "you only (chmod 600)")
                        .arg(path));
#endif
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the password file ") + path);
    QByteArray line = f.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return fail(QStringLiteral("the password file %1 is empty").arg(path));
    return QString::fromUtf8(line);
}

// --- engines -----------------------------------------------------------------------------

// What differs between the engines: the driver, the schema's spelling, where numbers and
// orders come from, and how the schema is locked while it is upgraded.
class StoreEngine
{
public:
    virtual ~StoreEngine() = default;
    virtual DatabaseUrl::Engine kind() const = 0;
    virtual QString driver() const = 0;
    virtual void configure(QSqlDatabase& db, const DatabaseUrl& url) const = 0;
    virtual QStringList beforeSchema() const = 0;
    virtual QStringList lockSchema() const = 0; // opens the upgrade's transaction
    virtual QString tableExists() const = 0;    // one bound value: the table's name
    // migrations()[v] brings the schema from version v to v + 1.
    virtual QList<QStringList> migrations() const = 0;
    virtual QString createAccount() const = 0;
    virtual bool createAccountReturnsNumber() const = 0;
    virtual QString nextProductOrder() const = 0; // an SQL expression
    virtual QString nextListingOrder() const = 0;
    virtual QStringList afterCopy() const = 0; // numbering goes on after copied rows
};

namespace
{

QAtomicInteger<int> nextConnection{0};

// Tovlet numbers start here, so every number has at least four digits.
constexpr qint64 kFirstNumber = 1001;

// A failed statement is said on standard error (the values it carried are not).
bool exec(QSqlQuery& q, QString* error = nullptr)
{
    if (q.exec())
        return true;
    const QString why = q.lastError().text();
    qWarning("tovera-service: store: %s", qPrintable(why));
    if (error)
        *error = why;
    return false;
}

// Read statements are finished after use, so none holds a read lock or a cursor.
struct Finish {
    QSqlQuery& q;
    ~Finish() { q.finish(); }
};

QString categoryText(const QList<int>& ids)
{
    QStringList parts;
    for (int id : ids)
        parts.append(QString::number(id));
    // Never a null string: that would be bound as NULL.
    return ids.isEmpty() ? QStringLiteral("") : parts.join(u',');
}

QList<int> categoryIds(const QString& text)
{
    QList<int> out;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.toInt(&ok);
        if (ok)
            out.append(id);
    }
    return out;
}

// The columns of the current presence table (schema version 2).
const char* const kPresenceColumns =
    "nickname TEXT NOT NULL, country INTEGER NOT NULL, city TEXT NOT NULL, product_categories "
    "TEXT NOT NULL, accepted INTEGER NOT NULL, category INTEGER NOT NULL, ip TEXT NOT NULL, peer "
    "TEXT NOT NULL, seq BIGINT NOT NULL, front_end TEXT NOT NULL";

class SqliteEngine final : public StoreEngine
{
public:
    DatabaseUrl::Engine kind() const override { return DatabaseUrl::Engine::Sqlite; }
    QString driver() const override { return QStringLiteral("QSQLITE"); }
    void configure(QSqlDatabase& db, const DatabaseUrl& url) const override
    {
        db.setDatabaseName(url.path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    }
    QStringList beforeSchema() const override
    {
        return {QStringLiteral("PRAGMA journal_mode=WAL"),
                QStringLiteral("PRAGMA synchronous=NORMAL")};
    }
    QStringList lockSchema() const override { return {QStringLiteral("BEGIN IMMEDIATE")}; }
    QString tableExists() const override
    {
        return QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    }
    QList<QStringList> migrations() const override
    {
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
        return QStringLiteral("(SELECT COALESCE(MAX(seq), 0) + 1 FROM products)");
    }
    QString nextListingOrder() const override
    {
        return QStringLiteral("(SELECT COALESCE(MAX(seq), 0) + 1 FROM presence)");
    }
    QStringList afterCopy() const override { return {}; }
};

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
        if (!url.password.isEmpty())
            db.setPassword(url.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=tovera-service"));
    }
    QStringList beforeSchema() const override
    {
        return {QStringLiteral("SET client_min_messages = WARNING")};
    }
    QStringList lockSchema() const override
    {
        // Front-ends starting at once upgrade the schema one after the other.
        return {QStringLiteral("BEGIN"), QStringLiteral("SELECT pg_advisory_xact_lock(7152033)")};
    }
    QString tableExists() const override
    {
        return QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = "
                              "current_schema() AND table_name = ?");
    }
    QList<QStringList> migrations() const override
    {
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
    QString nextProductOrder() const override { return QStringLiteral("nextval('product_order')"); }
    QString nextListingOrder() const override { return QStringLiteral("nextval('listing_order')"); }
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

int Store::schemaVersion()
{
    return 2;
}

int Store::openedVersion() const
{
    return openedVersion_;
}

bool Store::isOpen() const
{
    return engine_ && QSqlDatabase::contains(connection_);
}

DatabaseUrl::Engine Store::engine() const
{
    return engine_ ? engine_->kind() : DatabaseUrl::Engine::Sqlite;
}

bool Store::open(const QString& databasePath, QString* error)
{
    return open(DatabaseUrl::sqlite(databasePath), error);
}

bool Store::open(const DatabaseUrl& url, QString* error)
{
    close();
    if (url.engine == DatabaseUrl::Engine::Postgres)
        engine_ = std::make_unique<PostgresEngine>();
    else
        engine_ = std::make_unique<SqliteEngine>();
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
    auto exists = [&](const QString& table) {
        QSqlQuery q(db);
        q.prepare(engine_->tableExists());
        q.addBindValue(table);
        return q.exec() && q.next();
    };
    for (const QString& sql : engine_->beforeSchema())
        if (!run(sql))
            return false;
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
    for (int v = version; ok && v < steps.size(); ++v)
        for (const QString& sql : steps[v])
            if (!(ok = run(sql)))
                break;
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

void Store::close()
{
    statements_.clear();
    engine_.reset();
    if (!QSqlDatabase::contains(connection_))
        return;
    QSqlDatabase::database(connection_, false).close();
    QSqlDatabase::removeDatabase(connection_);
}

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
    return q.lastInsertId().toLongLong();
}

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

// --- presence ----------------------------------------------------------------------------

std::optional<PresenceRow> Store::presence(qint64 number) const
{
    if (!engine_)
        return std::nullopt;
    QSqlQuery& q = statement(
        QStringLiteral("SELECT nickname, country, city, product_categories, accepted, category, "
                       "ip, peer FROM presence WHERE number = ?"));
    const Finish done{q};
    q.addBindValue(number);
    if (!exec(q) || !q.next())
        return std::nullopt;
    PresenceRow r;
    r.number = number;
    r.nickname = q.value(0).toString();
    r.country = q.value(1).toInt();
    r.city = q.value(2).toString();
    r.productCategories = categoryIds(q.value(3).toString());
    r.accepted = q.value(4).toInt();
    r.category = q.value(5).toInt();
    r.ipText = q.value(6).toString();
    r.peer = q.value(7).toString();
    return r;
}

bool Store::acceptPresence(const PresenceRow& r, const QString& frontEnd)
{
    if (!engine_)
        return false;
    QSqlQuery& q = statement(QStringLiteral(
        "INSERT INTO presence (number, nickname, country, city, product_categories, accepted, "
        "category, ip, peer, seq, front_end) VALUES (?, ?, ?, ?, ?, ?, -1, '', '', 0, ?) ON "
        "CONFLICT (number) DO UPDATE SET nickname = excluded.nickname, country = "
        "excluded.country, city = excluded.city, product_categories = "
        "excluded.product_categories, accepted = excluded.accepted, front_end = "
        "excluded.front_end"));
    const Finish done{q};
    q.addBindValue(r.number);
    q.addBindValue(r.nickname);
    q.addBindValue(r.country);
    q.addBindValue(r.city);
    q.addBindValue(categoryText(r.productCategories));
    q.addBindValue(r.accepted);
    q.addBindValue(frontEnd);
    return exec(q);
}

bool Store::listMember(const PresenceRow& r, const QString& frontEnd)
{
    if (!engine_)
        return false;
    // Already listed in this category: the member keeps its place.
    QSqlQuery& q = statement(
        QStringLiteral("UPDATE presence SET ip = ?, peer = ?, country = ?, product_categories = "
                       "?, accepted = -1, seq = CASE WHEN category = ? THEN seq ELSE %1 END, "
                       "category = ?, front_end = ? WHERE number = ?")
            .arg(engine_->nextListingOrder()));
    const Finish done{q};
    q.addBindValue(r.ipText);
    q.addBindValue(r.peer);
    q.addBindValue(r.country);
    q.addBindValue(categoryText(r.productCategories));
    q.addBindValue(r.category);
    q.addBindValue(r.category);
    q.addBindValue(frontEnd);
    q.addBindValue(r.number);
    return exec(q) && q.numRowsAffected() == 1;
}

bool Store::unlistMember(qint64 number)
{
    if (!engine_)
        return false;
    QSqlQuery& q = statement(QStringLiteral("UPDATE presence SET category = -1 WHERE number = ?"));
    const Finish done{q};
    q.addBindValue(number);
    return exec(q);
}

bool Store::setOffline(qint64 number)
{
    if (!engine_)
        return false;
    QSqlQuery& q = statement(QStringLiteral("DELETE FROM presence WHERE number = ?"));
    const Finish done{q};
    q.addBindValue(number);
    return exec(q);
}

QList<ListedMember> Store::listing(int category) const
{
    QList<ListedMember> out;
    if (!engine_)
        return out;
    QSqlQuery& q = statement(
        QStringLiteral("SELECT number, nickname, ip, country, city, peer FROM presence WHERE "
                       "category = ? ORDER BY seq"));
    const Finish done{q};
    q.addBindValue(category);
    if (!exec(q))
        return out;
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                    q.value(3).toInt(), q.value(4).toString(), q.value(5).toString()});
    return out;
}

bool Store::clearPresence(const QString& frontEnd)
{
    if (!engine_)
        return false;
    if (frontEnd.isEmpty()) {
        QSqlQuery& q = statement(QStringLiteral("DELETE FROM presence"));
        const Finish done{q};
        return exec(q);
    }
    QSqlQuery& q = statement(QStringLiteral("DELETE FROM presence WHERE front_end = ?"));
    const Finish done{q};
    q.addBindValue(frontEnd);
    return exec(q);
}

QList<OnlineRow> Store::onlineRows() const
{
    QList<OnlineRow> out;
    if (!engine_)
        return out;
    QSqlQuery& q = statement(QStringLiteral(
        "SELECT number, category, peer FROM presence WHERE peer <> '' ORDER BY number"));
    const Finish done{q};
    if (!exec(q))
        return out;
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toString()});
    return out;
}

int Store::listedCount() const
{
    if (!engine_)
        return 0;
    QSqlQuery& q = statement(QStringLiteral("SELECT COUNT(*) FROM presence WHERE category >= 0"));
    const Finish done{q};
    return exec(q) && q.next() ? q.value(0).toInt() : 0;
}

bool Store::begin()
{
    return engine_ && QSqlDatabase::database(connection_, false).transaction();
}
bool Store::commit()
{
    return engine_ && QSqlDatabase::database(connection_, false).commit();
}
bool Store::rollback()
{
    return engine_ && QSqlDatabase::database(connection_, false).rollback();
}

// --- copying -----------------------------------------------------------------------------

bool Store::copyTo(Store& target, int* accounts, int* products, QString* error) const
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!engine_ || !target.engine_)
        return fail(QStringLiteral("both databases must be open"));
    {
        QSqlQuery& q = target.statement(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM accounts) + (SELECT COUNT(*) FROM products)"));
        const Finish done{q};
        if (!exec(q, error) || !q.next())
            return false;
        if (q.value(0).toLongLong() != 0)
            return fail(QStringLiteral("the target database already holds accounts or products; "
                                       "it must be new"));
    }
    if (!target.begin())
        return fail(QStringLiteral("cannot start a transaction in the target database"));
    int nAccounts = 0, nProducts = 0;
    QString why;
    bool ok = true;
    {
        QSqlQuery from(QSqlDatabase::database(connection_, false));
        from.setForwardOnly(true);
        ok = from.exec(QStringLiteral("SELECT number, nickname, email, country, city, salt, "
                                      "digest, iterations, last_ip, created FROM accounts ORDER "
                                      "BY number"));
        if (!ok)
            why = from.lastError().text();
        QSqlQuery& to = target.statement(
            QStringLiteral("INSERT INTO accounts (number, nickname, email, country, city, salt, "
                           "digest, iterations, last_ip, created) VALUES (?, ?, ?, ?, ?, ?, ?, "
                           "?, ?, ?)"));
        while (ok && from.next()) {
            to.addBindValue(from.value(0).toLongLong());
            to.addBindValue(from.value(1).toString());
            to.addBindValue(from.value(2).toString());
            to.addBindValue(from.value(3).toInt());
            to.addBindValue(from.value(4).toString());
            to.addBindValue(from.value(5).toByteArray());
            to.addBindValue(from.value(6).toByteArray());
            to.addBindValue(from.value(7).toInt());
            to.addBindValue(from.value(8).toString());
            to.addBindValue(from.value(9).toString());
            ok = exec(to, &why);
            to.finish();
            nAccounts += ok ? 1 : 0;
        }
    }
    if (ok) {
        QSqlQuery from(QSqlDatabase::database(connection_, false));
        from.setForwardOnly(true);
        ok = from.exec(QStringLiteral("SELECT owner, category, name, second, status, nickname, "
                                      "country, city, price, currency, page, date, seq FROM "
                                      "products ORDER BY seq"));
        if (!ok)
            why = from.lastError().text();
        QSqlQuery& to = target.statement(QStringLiteral(
            "INSERT INTO products (owner, category, name, second, status, nickname, country, "
            "city, price, currency, page, date, seq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?)"));
        while (ok && from.next()) {
            to.addBindValue(from.value(0).toLongLong());
            to.addBindValue(from.value(1).toInt());
            to.addBindValue(from.value(2).toString());
            to.addBindValue(from.value(3).toInt());
            to.addBindValue(from.value(4).toInt());
            to.addBindValue(from.value(5).toString());
            to.addBindValue(from.value(6).toInt());
            to.addBindValue(from.value(7).toString());
            to.addBindValue(from.value(8).toString());
            to.addBindValue(from.value(9).toInt());
            to.addBindValue(from.value(10).toString());
            to.addBindValue(from.value(11).toString());
            to.addBindValue(from.value(12).toLongLong());
            ok = exec(to, &why);
            to.finish();
            nProducts += ok ? 1 : 0;
        }
    }
    for (const QString& sql : target.engine_->afterCopy()) {
        if (!ok)
            break;
        QSqlQuery q(QSqlDatabase::database(target.connection_, false));
        ok = q.exec(sql);
        if (!ok)
            why = q.lastError().text();
    }
    if (!ok) {
        target.rollback();
        return fail(QStringLiteral("copy failed, nothing was copied: ") + why);
    }
    if (!target.commit())
        return fail(QStringLiteral("the target database did not take the copy"));
    if (accounts)
        *accounts = nAccounts;
    if (products)
        *products = nProducts;
    return true;
}

} // namespace tvs
