/*
 * Copies accounts and products from one open store into another, empty one, whichever engines the
 * two use. Rows are read through a query on the source and inserted one by one through prepared
 * statements of the target, all in one target transaction. The flag ok carries the first failure
 * past the remaining stages to a single rollback, and why keeps its text. Presence is not copied.
 */
#include "StoreEngines.h"

#include <QSqlError>
#include <QVariant>

namespace tvs
{

using namespace detail;

// --- copying -----------------------------------------------------------------------------

bool Store::copyTo(Store& target, int* accounts, int* products, QString* error) const
{
    // Returns false itself, so an exit can set the message and leave in one statement.
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!engine_ || !target.engine_)
        return fail(QStringLiteral("both databases must be open"));
    {
        // Accounts and products are counted together, so a single row of either kind refuses the
        // copy. The block lets Finish end this read before the transaction begins.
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
        // A query of its own, not a cached one: it ends with the block and leaves no read open on
        // the source. Being forward-only, it does not have to keep rows already passed.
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
        // Values are bound in the order of the SELECT, which is also that of the INSERT. The
        // number is given explicitly, so the target's own numbering is not used here.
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
            // Counts only rows that went in; a failed insert also ends the loop through ok.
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
        // seq is copied as it is, gaps included, so each category keeps its order in the target.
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
    // Runs after the inserts because the statements look for the highest copied number and place.
    // The SQLite engine returns an empty list.
    for (const QString& sql : target.engine_->afterCopy()) {
        if (!ok)
            break;
        QSqlQuery q(QSqlDatabase::database(target.connection_, false));
        ok = q.exec(sql);
        if (!ok)
            why = q.lastError().text();
    }
    // One exit for a failed read, insert or numbering statement; the rollback takes back rows
    // already inserted.
    if (!ok) {
        target.rollback();
        return fail(QStringLiteral("copy failed, nothing was copied: ") + why);
    }
    if (!target.commit())
        return fail(QStringLiteral("the target database did not take the copy"));
    // Set only after the commit, so a failed copy leaves the caller's counts untouched. Either
    // pointer may be null.
    if (accounts)
        *accounts = nAccounts;
    if (products)
        *products = nProducts;
    return true;
}

} // namespace tvs
