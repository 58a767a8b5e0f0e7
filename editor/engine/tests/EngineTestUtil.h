/*
 * Gives the tests readable names for table rows and plain byte-level file access, so expected file
 * contents don't pass through the code under test.
 */
#pragma once
// What the engine tests share: named table rows, and files with a chosen write time.

#include "QtPrinters.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace edtest
{

template <typename Row> std::string rowName(const ::testing::TestParamInfo<Row>& info)
{
    std::string name;
    // GoogleTest accepts only letters, digits and underscores here, so "empty file" becomes
    // "empty_file". Notes in one table must stay distinct after this.
    for (const char* c = info.param.note; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

inline bool writeBytes(const QString& path, QByteArrayView bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(bytes.data(), bytes.size()) == bytes.size();
}

inline bool setWriteTime(const QString& path, const QDateTime& when)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
}

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace edtest
