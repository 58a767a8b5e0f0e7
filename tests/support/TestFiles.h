#pragma once
// Whole files read and written by tests.

#include <QByteArray>
#include <QString>

namespace tvtest
{

// The bytes of the file at `path`; `missing` when it cannot be read.
QByteArray readAll(const QString& path, const QByteArray& missing = {});
// Replaces the file at `path` with `bytes`; false when not all of them were written.
bool writeAll(const QString& path, const QByteArray& bytes);

} // namespace tvtest
