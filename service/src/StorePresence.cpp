/*
 * Keeps the presence table, one row per member number, through SQL statements with bound values.
 * acceptPresence() creates or refreshes a row, listMember() puts it into a category,
 * unlistMember() takes it out again, and setOffline() or clearPresence() deletes it. The category
 * column carries the state: -1 is not listed, zero or more is the listing the member stands in,
 * and seq orders members there. Methods that read give an empty result both when nothing matches
 * and when the engine is absent or the query fails, so callers cannot tell these apart.
 */
#include "StoreEngines.h"

#include <QSqlError>
#include <QVariant>

namespace tvs
{

using namespace detail;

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
    // The value indexes follow the column order of the SELECT, so the two must change together.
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

// Inserts a row that is not yet listed (category -1, no ip or peer, seq 0). If the number already
// has a row, only the excluded.* columns are overwritten, so a member accepted again keeps
// category, ip, peer and seq.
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

// Only updates, so acceptPresence() must have made the row first; for an unknown number no row
// changes and the result is false. Nickname and city stay as they were accepted.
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

// The row stays with its ip and peer, so onlineRows() still reports the member. The result is true
// even if no row has this number.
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
    // The braces fill ListedMember by position, so the SELECT order must match its fields.
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                    q.value(3).toInt(), q.value(4).toString(), q.value(5).toString()});
    return out;
}

// An empty front end clears the whole table. Otherwise only rows last written by that front end
// go, since both accepting and listing overwrite front_end.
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
    // A row that was accepted but never listed has an empty peer and is left out; an unlisted
    // member with a peer still counts, with category -1.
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
    // The false argument stops Qt from opening a closed connection as a side effect, so in that
    // case this returns false. The same holds for commit() and rollback().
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

} // namespace tvs
