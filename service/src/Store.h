#pragma once
// The service's state: accounts, published products, and who is online in which category
// (in order of arrival, with the address datagrams go to). One interface over two engines:
// SQLite in the data folder (one front-end) and PostgreSQL, which several front-ends share.
// Every statement binds its values; nothing from the wire becomes SQL text. The schema is
// created and upgraded here (a schema version table).

#include "Kdf.h"

#include <QList>
#include <QString>
#include <map>
#include <memory>
#include <optional>

class QSqlQuery;

namespace tvs
{

// Where the store lives: "sqlite:PATH" or "postgresql://user@host:port/dbname" (the host may
// be a Unix socket folder, given as "?host=/folder" or percent-encoded). A password never
// comes in the address; it comes from TOVERA_DB_PASSWORD, a file only its owner can read, or
// the PostgreSQL client's own password file.
struct DatabaseUrl {
    enum class Engine { Sqlite, Postgres };
    Engine engine = Engine::Sqlite;
    QString path; // SQLite
    QString user, host, database;
    int port = 5432;
    QString password; // never parsed from the address

    static std::optional<DatabaseUrl> parse(const QString& text, QString* error);
    static DatabaseUrl sqlite(const QString& path);
    // The address as given, for messages (it holds no password).
    QString display() const;
};

// Reads a password from a file that only its owner (this user) can read; the first line.
std::optional<QString> readPasswordFile(const QString& path, QString* error);

struct Account {
    qint64 number = 0;
    QString nickname;
    QString email;
    int country = 0;
    QString city;
    QString lastIp; // announced address of the last time online; empty before
};

struct Product {
    qint64 owner = 0;
    int second = 0;
    int category = -1;
    int status = 0;
    QString nickname;
    QString name;
    int country = 0;
    QString city;
    QString price;
    int currency = 0;
    QString page;
    QString date;             // dd/MM/yy of the last send
    QString ownerLastIp;      // read with the category's list
    bool ownerOnline = false; // listed in some category right now (read with the list)
    QString ownerIp;          // the announced address while online
};

// One member known to the presence server: accepted into a category by "a:" and, after
// "A:", listed there.
struct PresenceRow {
    qint64 number = 0;
    QString nickname;
    int country = 0;
    QString city;
    QList<int> productCategories;
    int accepted = -1; // category the presence server accepted, awaiting "A:"
    int category = -1; // category the member is listed in, -1 when not listed
    QString ipText;    // the announced address
    QString peer;      // where datagrams go
};

// A listed member as the category's members hear of it.
struct ListedMember {
    qint64 number = 0;
    QString nickname;
    QString ipText;
    int country = 0;
    QString city;
    QString peer;
};

struct OnlineRow {
    qint64 number = 0;
    int category = -1;
    QString peer; // address datagrams go to
};

// What a copy of one store into another carries (accounts with their password hashes and
// numbers, products in their order).
struct StoredAccount {
    Account account;
    PasswordHash hash;
    QString created;
};

class StoreEngine;

class Store
{
public:
    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens (creating or upgrading the schema). A plain path opens SQLite.
    bool open(const DatabaseUrl& url, QString* error);
    bool open(const QString& databasePath, QString* error);
    void close();
    bool isOpen() const;
    DatabaseUrl::Engine engine() const;
    static int schemaVersion(); // the version this program creates
    int openedVersion() const;  // what the database said before it was upgraded (0: new)

    // A new account with the next Tovlet number (never given twice); 0 on failure.
    qint64 createAccount(const Account& account, const PasswordHash& hash);
    std::optional<Account> account(qint64 number) const;
    std::optional<PasswordHash> passwordHash(qint64 number) const;
    bool setLastIp(qint64 number, const QString& ip);

    bool putProduct(const Product& product); // insert or replace (owner, category, name)
    bool removeProduct(qint64 owner, int category, const QString& name);
    QList<Product> productsInCategory(int category) const;
    QList<int> productCategoriesOf(qint64 owner) const;

    // Presence. A front-end names itself on every change it makes.
    std::optional<PresenceRow> presence(qint64 number) const;
    // "a:" accepted: the member's details and the accepted category; listing unchanged.
    bool acceptPresence(const PresenceRow& row, const QString& frontEnd);
    // "A:": listed in `row.category`, keeping its place when already listed there.
    bool listMember(const PresenceRow& row, const QString& frontEnd);
    bool unlistMember(qint64 number); // leaves its category, stays known
    bool setOffline(qint64 number);   // forgotten
    // Members listed in a category, in order of arrival.
    QList<ListedMember> listing(int category) const;
    // Forgets who is online: everyone (empty frontEnd) or those one front-end listed.
    bool clearPresence(const QString& frontEnd = {});
    QList<OnlineRow> onlineRows() const;
    int listedCount() const;

    // Several changes in one transaction (the benchmark's bulk set-up, copies).
    bool begin();
    bool commit();
    bool rollback();

    // Copies every account and product into `target`, which must hold none yet; numbers
    // and the order of products are kept, and the target's numbering goes on after them.
    bool copyTo(Store& target, int* accounts, int* products, QString* error) const;

private:
    QSqlQuery& statement(const QString& sql) const;
    bool migrate(QString* error);

    QString connection_;
    std::unique_ptr<StoreEngine> engine_;
    int openedVersion_ = 0;
    mutable std::map<QString, std::unique_ptr<QSqlQuery>> statements_;
};

} // namespace tvs
