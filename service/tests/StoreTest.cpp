// The service's store on both engines: its addresses, the schema it makes and upgrades,
// numbering, the order of presence, and copies from one store into another.
#include "Store.h"
#include "PostgresServer.h"
#include "QtPrinters.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tvs;

namespace
{

// --- addresses ---------------------------------------------------------------------------

struct UrlRow {
    // Printed when a row fails and also turned into the test's name, so two notes must still
    // differ once their spaces and hyphens have become underscores.
    const char* note;
    const char* text;
    bool accepted;
    // The engine is compared for accepted rows only, and the fields after it for accepted
    // PostgreSQL rows only, so SQLite rows and refused ones stop at the flag above.
    DatabaseUrl::Engine engine = DatabaseUrl::Engine::Sqlite;
    const char* user = "";
    const char* host = "";
    int port = 5432;
    const char* database = "";
};
// GoogleTest finds this by argument-dependent lookup and prints the note; without it the row would
// appear as raw bytes, pointers included.
void PrintTo(const UrlRow& r, std::ostream* os)
{
    *os << r.note;
}

class DatabaseUrls : public ::testing::TestWithParam<UrlRow>
{
};

TEST_P(DatabaseUrls, ParseOrRefuse)
{
    const UrlRow& r = GetParam();
    QString error;
    const auto url = DatabaseUrl::parse(QString::fromUtf8(r.text), &error);
    // Presence is compared with the expectation first, so the early return below is reached only
    // by rows that ought to be refused.
    ASSERT_EQ(url.has_value(), r.accepted) << error.toStdString();
    if (!url) {
        EXPECT_FALSE(error.isEmpty()) << "a refusal says why";
        return;
    }
    EXPECT_EQ(url->engine, r.engine);
    // Holds for both engines: an address with a password is refused outright, and the password is
    // set on the parsed value separately.
    EXPECT_TRUE(url->password.isEmpty());
    if (r.engine == DatabaseUrl::Engine::Postgres) {
        EXPECT_EQ(url->user, QString::fromUtf8(r.user));
        EXPECT_EQ(url->host, QString::fromUtf8(r.host));
        EXPECT_EQ(url->port, r.port);
        EXPECT_EQ(url->database, QString::fromUtf8(r.database));
    } else {
        // The full path isn't compared, because the absolute form of data/service.db depends on
        // where the test runs.
        EXPECT_TRUE(url->path.startsWith(u'/')) << "relative paths are made absolute";
    }
}

using E = DatabaseUrl::Engine;
// A socket folder can arrive in two forms that must give the same host: ?host=/run/pg leaves the
// port at 5432, while %2Frun%2Fpg:6000 is decoded to /run/pg and keeps port 6000.
INSTANTIATE_TEST_SUITE_P(
    Rows, DatabaseUrls,
    ::testing::Values(
        UrlRow{"SQLite file", "sqlite:/srv/tovera/service.db", true},
        UrlRow{"SQLite relative file", "sqlite:data/service.db", true},
        UrlRow{"SQLite without a path", "sqlite:", false},
        UrlRow{"PostgreSQL host and port", "postgresql://tovera@db.example:5433/market", true,
               E::Postgres, "tovera", "db.example", 5433, "market"},
        UrlRow{"PostgreSQL default port", "postgres://tovera@10.0.0.5/market", true, E::Postgres,
               "tovera", "10.0.0.5", 5432, "market"},
        UrlRow{"PostgreSQL socket folder as option", "postgresql://tovera@/market?host=/run/pg",
               true, E::Postgres, "tovera", "/run/pg", 5432, "market"},
        UrlRow{"PostgreSQL socket folder percent-encoded",
               "postgresql://tovera@%2Frun%2Fpg:6000/market", true, E::Postgres, "tovera",
               "/run/pg", 6000, "market"},
        UrlRow{"password in the address", "postgresql://tovera:secret@db/market", false},
        UrlRow{"password as an option", "postgresql://tovera@db/market?password=secret", false},
        UrlRow{"no user", "postgresql://db.example/market", false},
        UrlRow{"no database", "postgresql://tovera@db.example/", false},
        UrlRow{"port out of range", "postgresql://tovera@db:70000/market", false},
        UrlRow{"unknown option", "postgresql://tovera@db/market?sslmode=disable", false},
        UrlRow{"another engine", "mysql://tovera@db/market", false}),
    [](const ::testing::TestParamInfo<UrlRow>& info) {
        // GoogleTest takes only letters, digits and underscores in a parameter name, so "SQLite
        // file" becomes SQLite_file.
        std::string name;
        // The cast matters because isalnum is undefined for a negative char.
        for (const char* c = info.param.note; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// Walks one file through its permissions: owner only is read, a group read bit is refused, and a
// path that does not exist is refused as well.
TEST(PasswordFile, ReadOnlyWhenOnlyItsOwnerCanReadIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.pass"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Only the first line is the password. The space inside it must survive, and the line break
    // must not become part of it.
    f.write("s3cret pass\nsecond line\n");
    f.close();
    QString error;
    // Set explicitly, since the mode of a newly created file depends on the umask of whoever runs
    // the test.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(readPasswordFile(path, &error).value_or(QString()), QStringLiteral("s3cret pass"));
    // One extra read bit for the group is enough for a refusal, and the message has to name the
    // command that puts it right.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup));
    EXPECT_FALSE(readPasswordFile(path, &error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("chmod 600"))) << error.toStdString();
    EXPECT_FALSE(readPasswordFile(dir.filePath(QStringLiteral("none")), &error).has_value());
}

// --- both engines ------------------------------------------------------------------------

enum class Engine { Sqlite, Postgres };

// Runs its tests once per engine. SetUp opens store_ on a new database, so a test starts without
// accounts, and fresh() can be called again for a second store.
class Stores : public ::testing::TestWithParam<Engine>
{
protected:
    // A new, empty store of the engine.
    DatabaseUrl fresh()
    {
        // The counter gives every call its own file, s1.db, then s2.db, because SetUp and the copy
        // test both ask for one in the same folder.
        if (GetParam() == Engine::Sqlite)
            return DatabaseUrl::sqlite(dir_.filePath(QStringLiteral("s%1.db").arg(++made_)));
        QString error;
        auto* server = tvtest::PostgresServer::shared(&error);
        if (!server) {
            // A fatal ASSERT can't be used in a function that returns a value, so the failure is
            // recorded here and an empty address returned.
            ADD_FAILURE() << "no PostgreSQL test server: " << error.toStdString();
            return {};
        }
        const auto url = server->createDatabase(&error);
        if (!url)
            ADD_FAILURE() << error.toStdString();
        // If no database could be made, the failure is already recorded and the default address
        // only lets the function return.
        return DatabaseUrl::parse(url.value_or(QString()), &error).value_or(DatabaseUrl());
    }
    void SetUp() override
    {
        QString error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a store
        // that did not open.
        ASSERT_TRUE(store_.open(fresh(), &error)) << error.toStdString();
    }
    // Passes number 0 and returns the number the store assigned. The password is "pw" for every
    // account made here, which is what the tests verify against.
    qint64 account(Store& s, const QString& nick)
    {
        return s.createAccount({0, nick, QStringLiteral("n@x"), 12, QStringLiteral("Haifa"), {}},
                               hashPassword("pw", 1000));
    }
    // Builds a row whose accepted and listed categories are the same. The tests pass an empty
    // address when accepting a member and a real one when listing it.
    PresenceRow listed(qint64 number, int category, const QString& ip)
    {
        PresenceRow r;
        r.number = number;
        r.nickname = QStringLiteral("N%1").arg(number);
        r.city = QStringLiteral("Haifa");
        r.accepted = category;
        r.category = category;
        r.ipText = ip;
        r.peer = ip;
        return r;
    }
    // Keeps the order in which the store returns the members, as that order is what the tests
    // compare.
    QList<qint64> numbers(int category)
    {
        QList<qint64> out;
        for (const ListedMember& m : store_.listing(category))
            out.append(m.number);
        return out;
    }

    // Declared before store_, so it is destroyed after it: the store closes its file before the
    // folder is deleted.
    QTemporaryDir dir_;
    int made_ = 0;
    Store store_;
};

TEST_P(Stores, NumbersStartAt1001AndFollowOnePerAccount)
{
    // The version found on opening, not the one left behind: 0 for an empty database, 1 for a
    // store without a version table.
    EXPECT_EQ(store_.openedVersion(), 0) << "a new database";
    EXPECT_EQ(account(store_, QStringLiteral("Dan")), 1001);
    EXPECT_EQ(account(store_, QStringLiteral("Eve")), 1002);
    const auto eve = store_.account(1002);
    ASSERT_TRUE(eve.has_value());
    EXPECT_EQ(eve->nickname, QStringLiteral("Eve"));
    EXPECT_TRUE(verifyPassword("pw", store_.passwordHash(1002).value()));
}

TEST_P(Stores, ListingKeepsTheOrderOfArrival)
{
    const qint64 a = account(store_, QStringLiteral("A")), b = account(store_, QStringLiteral("B")),
                 c = account(store_, QStringLiteral("C"));
    const QString fe = QStringLiteral("front-end 1");
    // Arrival is B, A, C on purpose: ordering by number or nickname would give A, B, C and fail
    // the check below.
    for (qint64 n : {b, a, c}) {
        ASSERT_TRUE(store_.acceptPresence(listed(n, 31, {}), fe));
        ASSERT_TRUE(store_.listMember(listed(n, 31, QStringLiteral("127.0.0.9")), fe));
    }
    EXPECT_EQ(numbers(31), (QList<qint64>{b, a, c}));
    // Listing a member who is already listed must not move them; only leaving and coming back
    // does, as the next steps show.
    ASSERT_TRUE(store_.listMember(listed(b, 31, QStringLiteral("127.0.0.9")), fe));
    EXPECT_EQ(numbers(31), (QList<qint64>{b, a, c})) << "listed again in place";
    ASSERT_TRUE(store_.unlistMember(b));
    ASSERT_TRUE(store_.listMember(listed(b, 31, QStringLiteral("127.0.0.9")), fe));
    EXPECT_EQ(numbers(31), (QList<qint64>{a, c, b})) << "back after leaving: last";
    EXPECT_EQ(store_.listedCount(), 3);

    // A front-end forgets what it listed, and nothing of another front-end.
    ASSERT_TRUE(store_.acceptPresence(listed(a, 40, {}), QStringLiteral("front-end 2")));
    // Accepting A into 40 through the second front-end made that one the owner of A's row but left
    // A listed in 31. Clearing the first therefore removes B and C only.
    ASSERT_TRUE(store_.clearPresence(QStringLiteral("front-end 1")));
    EXPECT_EQ(numbers(31), QList<qint64>{a}) << "last changed through front-end 2";
    EXPECT_TRUE(store_.presence(a).has_value());
    EXPECT_FALSE(store_.presence(b).has_value());
}

TEST_P(Stores, CopyKeepsNumbersPasswordsAndOrderAndTheTargetNumbersOn)
{
    const qint64 dan = account(store_, QStringLiteral("Dan"));
    const qint64 eve = account(store_, QStringLiteral("Eve"));
    // Set after the account was made, so the copy must carry this later change too.
    store_.setLastIp(dan, QStringLiteral("10.1.2.3"));
    for (const char* name : {"Lamp", "Chair", "Desk"}) {
        Product p;
        // Chair belongs to Eve, so the order of entry differs from other likely ones: by owner it
        // would be Lamp, Desk, Chair and by name Chair, Desk, Lamp.
        p.owner = QString::fromLatin1(name) == QStringLiteral("Chair") ? eve : dan;
        p.category = 31;
        p.status = 2;
        p.nickname = QStringLiteral("X");
        p.name = QString::fromLatin1(name);
        p.city = QStringLiteral("Haifa");
        p.price = QStringLiteral("1.00");
        p.page = QStringLiteral("NONE");
        p.date = QStringLiteral("01/01/24");
        ASSERT_TRUE(store_.putProduct(p));
    }
    // The PostgreSQL run thus copies both to its own engine and across to SQLite. The name copy.db
    // can't collide with the numbered files of fresh().
    for (const DatabaseUrl& to : {fresh(), DatabaseUrl::sqlite(dir_.filePath("copy.db"))}) {
        Store target;
        QString error;
        ASSERT_TRUE(target.open(to, &error)) << error.toStdString();
        int accounts = 0, products = 0;
        ASSERT_TRUE(store_.copyTo(target, &accounts, &products, &error)) << error.toStdString();
        EXPECT_EQ(accounts, 2);
        EXPECT_EQ(products, 3);
        EXPECT_EQ(target.account(dan).value_or(Account()).lastIp, QStringLiteral("10.1.2.3"));
        EXPECT_TRUE(verifyPassword("pw", target.passwordHash(eve).value()));
        QStringList names;
        for (const Product& p : target.productsInCategory(31))
            names.append(p.name);
        EXPECT_EQ(names, QStringList({"Lamp", "Chair", "Desk"}));
        // The accounts arrive with their numbers already set, so the target's own numbering has to
        // be moved past them: after 1001 and 1002 the next must be 1003.
        EXPECT_EQ(account(target, QStringLiteral("New")), eve + 1);
        // The target now holds accounts and products, so a second copy into it is refused.
        EXPECT_FALSE(store_.copyTo(target, nullptr, nullptr, &error)) << "only into a new store";
    }
}

// Gives the engine as the last part of the test name, as in
// Engines/Stores.ListingKeepsTheOrderOfArrival/Postgres.
std::string engineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}
INSTANTIATE_TEST_SUITE_P(Engines, Stores, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         engineName);

// --- upgrades ----------------------------------------------------------------------------

// A SQLite file as the service wrote it before the schema carried a version.
void writeUnversionedStore(const QString& path)
{
    {
        // A named connection leaves Qt's default one alone. The inner block ends the database
        // handle and the query before the connection is removed, since Qt warns about a connection
        // still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "old");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // The account has number 1007 rather than the first one, so the upgrade test can tell
        // continued numbering, 1008, from a restart at 1001. A failed ASSERT leaves only this
        // helper, not the calling test.
        for (const char* sql :
             {"CREATE TABLE accounts (number INTEGER PRIMARY KEY, nickname TEXT NOT NULL, "
              "email TEXT NOT NULL, country INTEGER NOT NULL, city TEXT NOT NULL, salt BLOB NOT "
              "NULL, digest BLOB NOT NULL, iterations INTEGER NOT NULL, last_ip TEXT NOT NULL "
              "DEFAULT '', created TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)",
              "CREATE TABLE products (owner INTEGER NOT NULL, category INTEGER NOT NULL, name "
              "TEXT NOT NULL, second INTEGER NOT NULL, status INTEGER NOT NULL, nickname TEXT "
              "NOT NULL, country INTEGER NOT NULL, city TEXT NOT NULL, price TEXT NOT NULL, "
              "currency INTEGER NOT NULL, page TEXT NOT NULL, date TEXT NOT NULL, seq INTEGER "
              "NOT NULL, PRIMARY KEY (owner, category, name))",
              "CREATE TABLE presence (number INTEGER PRIMARY KEY, category INTEGER NOT NULL, "
              "peer TEXT NOT NULL)",
              "INSERT INTO accounts (number, nickname, email, country, city, salt, digest, "
              "iterations) VALUES (1007, 'Dan', 'd@x', 12, 'Haifa', x'01', x'02', 1000)",
              "INSERT INTO products VALUES (1007, 31, 'Lamp', 0, 2, 'Dan', 12, 'Haifa', "
              "'1.00', 3, 'NONE', '01/01/24', 1)",
              "INSERT INTO presence VALUES (1007, 31, '127.0.0.5')"})
            ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << sql;
    }
    QSqlDatabase::removeDatabase("old");
}

TEST(StoreUpgrade, UnversionedSqliteStoreIsUpgradedKeepingAccountsAndProducts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("service.db"));
    writeUnversionedStore(path);
    {
        Store store;
        QString error;
        ASSERT_TRUE(store.open(path, &error)) << error.toStdString();
        // Tables without a recorded version count as version 1. The value still tells what was
        // found, although the upgrade has already run.
        EXPECT_EQ(store.openedVersion(), 1);
        EXPECT_EQ(store.account(1007).value_or(Account()).nickname, QStringLiteral("Dan"));
        EXPECT_EQ(store.productsInCategory(31).size(), 1);
        EXPECT_TRUE(store.onlineRows().isEmpty()) << "presence is made anew";
        PresenceRow r;
        r.number = 1007;
        r.nickname = QStringLiteral("Dan");
        r.city = QStringLiteral("Haifa");
        r.accepted = 31;
        // The old presence table had no column for a front-end, so this succeeds only if the table
        // was really replaced.
        EXPECT_TRUE(store.acceptPresence(r, QStringLiteral("fe")));
        EXPECT_EQ(store.createAccount({0, "Eve", "e@x", 1, "Rome", {}}, hashPassword("p", 1000)),
                  1008);
    }
    // Opened after the first store has closed: finding the current version now proves that the
    // upgrade was written to the file.
    Store again;
    QString error;
    ASSERT_TRUE(again.open(path, &error)) << error.toStdString();
    EXPECT_EQ(again.openedVersion(), Store::schemaVersion());
}

TEST(StoreUpgrade, StoreOfANewerServiceIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("service.db"));
    {
        Store store;
        QString error;
        ASSERT_TRUE(store.open(path, &error));
    }
    {
        // Changes the file behind the store's back, after the store has closed, through a
        // connection that is gone again before the next open.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "bump");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // Works only because the first open made the version table; 99 stands for a schema later
        // than the service knows.
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE schema_version SET version = 99")));
    }
    QSqlDatabase::removeDatabase("bump");
    Store store;
    QString error;
    EXPECT_FALSE(store.open(path, &error));
    // The refusal names the version it found, and the store stays closed instead of working on
    // tables it doesn't know.
    EXPECT_TRUE(error.contains(QStringLiteral("99"))) << error.toStdString();
    EXPECT_FALSE(store.isOpen());
}

// Needs the PostgreSQL server only, so it stands outside the fixture that runs on both engines.
TEST(StorePassword, PasswordUserConnectsOnlyWithItsPassword)
{
    QString error;
    auto* server = tvtest::PostgresServer::shared(&error);
    ASSERT_TRUE(server) << error.toStdString();
    // The database is made for a user who must give a password. The address returned carries none,
    // or parse would refuse it.
    const auto text = server->createDatabase(&error, tvtest::PostgresServer::passwordUser());
    ASSERT_TRUE(text.has_value()) << error.toStdString();
    DatabaseUrl url = DatabaseUrl::parse(*text, &error).value();
    Store store;
    // The same store is tried three times, so this also checks that a failed open doesn't spoil a
    // later one.
    EXPECT_FALSE(store.open(url, &error)) << "no password";
    url.password = QStringLiteral("wrong");
    EXPECT_FALSE(store.open(url, &error));
    url.password = tvtest::PostgresServer::passwordUserPassword();
    EXPECT_TRUE(store.open(url, &error)) << error.toStdString();
    EXPECT_FALSE(url.display().contains(url.password)) << "the address as shown holds none";
}

} // namespace
