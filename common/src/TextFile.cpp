/*
 * Reads and writes whole files for the suite, with text stored in CR LF line ends. Full writes go
 * through a temporary file that replaces the target on commit, so a failed write leaves the old
 * file in place; appending works on the file directly.
 */
#include "tv/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tv
{

// Adds a CR only where one is missing, so "a\nb\r\n" becomes "a\r\nb\r\n" and converting twice
// changes nothing.
QByteArray toCrLf(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 16 + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += c;
    }
    return out;
}

bool writeBinaryFile(const QString& path, QByteArrayView bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes.data(), bytes.size()) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool writeTextFile(const QString& path, QByteArrayView text)
{
    return writeBinaryFile(path, toCrLf(text));
}

bool appendLine(const QString& path, QByteArrayView line)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QByteArray bytes = toCrLf(line);
    bytes += "\r\n";
    return file.write(bytes) == bytes.size();
}

// Creates missing folders and an empty file if needed; the content of an existing file is kept and
// only its mode changes.
bool makeOwnerOnlyFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.exists()) {
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.close();
    }
    return f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Splits at LF and drops one CR before it. Empty lines are kept, but a final line end adds no
// extra one. With maxLength 10, a line of 25 bytes gives pieces of 10, 10 and 5; zero or less
// means no limit.
std::optional<QByteArrayList> readLines(const QString& path, qsizetype maxLength)
{
    const auto bytes = readFile(path);
    if (!bytes)
        return std::nullopt;
    QByteArrayList lines;
    qsizetype start = 0;
    const QByteArray& b = *bytes;
    auto take = [&](qsizetype end) {
        QByteArray line = b.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        if (maxLength > 0) {
            while (line.size() > maxLength) {
                lines.append(line.left(maxLength));
                line.remove(0, maxLength);
            }
        }
        lines.append(line);
    };
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (b[i] == '\n') {
            take(i);
            start = i + 1;
        }
    }
    if (start < b.size())
        take(b.size());
    return lines;
}

} // namespace tv
