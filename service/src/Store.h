#pragma once
// The service's state in SQLite: accounts, published products, and who is online (kept so
// that an administrative command run beside the service can reach online clients). Every
// statement binds its values; nothing from the wire becomes SQL text.

#include "Kdf.h"

#include <QList>
#include <QString>
#include <optional>

namespace tvs
{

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
    QString date;        // dd/MM/yy of the last send
    QString ownerLastIp; // read with the category's list
};

struct OnlineRow {
    qint64 number = 0;
    int category = -1;
    QString peer; // address datagrams go to
};

class Store
{
public:
    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    bool open(const QString& databasePath, QString* error);
    void close();

    // A new account with the next free Tovlet number; 0 on failure.
    qint64 createAccount(const Account& account, const PasswordHash& hash);
    std::optional<Account> account(qint64 number) const;
    std::optional<PasswordHash> passwordHash(qint64 number) const;
    bool setLastIp(qint64 number, const QString& ip);

    bool putProduct(const Product& product); // insert or replace (owner, category, name)
    bool removeProduct(qint64 owner, int category, const QString& name);
    QList<Product> productsInCategory(int category) const;
    QList<int> productCategoriesOf(qint64 owner) const;

    bool setOnline(const OnlineRow& row);
    bool setOffline(qint64 number);
    bool clearPresence();
    QList<OnlineRow> onlineRows() const;

    // Several changes in one transaction (the benchmark's bulk set-up, restarts).
    bool begin();
    bool commit();

private:
    QString connection_;
};

} // namespace tvs
