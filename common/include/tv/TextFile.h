#pragma once
// Text files of the suite: CRLF on disk on every platform; readers take CRLF and LF.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <optional>

namespace tv
{

// "\n" (and "\r\n") become "\r\n".
QByteArray toCrLf(QByteArrayView text);

// Whole-file rewrite through a temporary file and a rename: a crash never leaves half a
// file. `text` is written in text mode (line ends become CRLF).
bool writeTextFile(const QString& path, QByteArrayView text);
// The same for bytes that go to disk unchanged.
bool writeBinaryFile(const QString& path, QByteArrayView bytes);

// Appends one line (CRLF added) to a log-like file, creating it when missing.
bool appendLine(const QString& path, QByteArrayView line);

// The file's lines without their line ends. With maxLength > 0 a line longer than that is
// cut into pieces of maxLength bytes, the way a fixed-buffer line reader takes it.
std::optional<QByteArrayList> readLines(const QString& path, qsizetype maxLength = 0);

// Creates the file (and its folder) when missing and makes it readable and writable by its
// owner only; for files that are about to receive a secret. False when it cannot be created.
bool makeOwnerOnlyFile(const QString& path);

// Whole file, bytes as stored; nullopt when it cannot be opened.
std::optional<QByteArray> readFile(const QString& path);

} // namespace tv
