/*
 * Reads and replaces whole files for tests, reporting failure through the return value instead of
 * ending the test.
 */
#include "TestFiles.h"

#include <QFile>

namespace tvtest
{

QByteArray readAll(const QString& path, const QByteArray& missing)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : missing;
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace tvtest
