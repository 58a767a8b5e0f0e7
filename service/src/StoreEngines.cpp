/*
 * Runs prepared statements with logged failures, and turns lists of category ids into
 * comma-separated text and back.
 */
#include "StoreEngines.h"

#include <QSqlError>

namespace tvs::detail
{

bool exec(QSqlQuery& q, QString* error)
{
    if (q.exec())
        return true;
    const QString why = q.lastError().text();
    qWarning("tovera-service: store: %s", qPrintable(why));
    if (error)
        *error = why;
    return false;
}

QString categoryText(const QList<int>& ids)
{
    QStringList parts;
    for (int id : ids)
        parts.append(QString::number(id));
    // Never a null string: that would be bound as NULL.
    return ids.isEmpty() ? QStringLiteral("") : parts.join(u',');
}

// Skips empty and non-numeric parts, so "3,,x,7" gives 3 and 7, and empty text gives an empty
// list.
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

} // namespace tvs::detail
