/*
 * Turns the text of a database address into a DatabaseUrl, formats one back for display, and reads
 * a password from a separate file. The prefix decides between an SQLite path and the PostgreSQL
 * form, whose query options are applied last and so override the host and port before them. A
 * password in the address is refused in both places where it could stand, so it has to come by
 * another way. Parsing and password reading report failure alike: an empty optional, with the
 * reason in `error` unless that is null.
 */
#include "Store.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tvs
{

// --- addresses ---------------------------------------------------------------------------

DatabaseUrl DatabaseUrl::sqlite(const QString& path)
{
    DatabaseUrl u;
    u.engine = Engine::Sqlite;
    u.path = path;
    return u;
}

std::optional<DatabaseUrl> DatabaseUrl::parse(const QString& text, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (text.startsWith(QStringLiteral("sqlite:"))) {
        QString path = text.mid(7);
        if (path.startsWith(QStringLiteral("//")))
            path = path.mid(2);
        if (path.isEmpty())
            return fail(QStringLiteral("sqlite: needs the path of the database file"));
        return sqlite(QFileInfo(path).absoluteFilePath());
    }
    // The groups are user, host, port, database and query. User and host may be missing here, and
    // the user part admits a colon so that user:password gets its own message below.
    static const QRegularExpression form(
        QStringLiteral("^postgres(?:ql)?://(?:([^@/?]*)@)?([^:/?]*)(?::([0-9]{1,5}))?/([^/?]+)"
                       "(?:\\?(.*))?$"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        return fail(QStringLiteral("the database address is sqlite:PATH or "
                                   "postgresql://user@host:port/dbname"));
    DatabaseUrl u;
    u.engine = Engine::Postgres;
    const QString user = m.captured(1);
    if (user.contains(u':'))
        return fail(QStringLiteral("a database password does not go into the address; give it "
                                   "in TOVERA_DB_PASSWORD or a file only you can read "
                                   "(--db-password-file)"));
    u.user = QUrl::fromPercentEncoding(user.toUtf8());
    u.host = QUrl::fromPercentEncoding(m.captured(2).toUtf8());
    if (!m.captured(3).isEmpty()) {
        u.port = m.captured(3).toInt();
        // Five digits reach 99999, so the pattern alone does not keep the port in range.
        if (u.port < 1 || u.port > 65535)
            return fail(QStringLiteral("the database port is 1 to 65535"));
    }
    u.database = QUrl::fromPercentEncoding(m.captured(4).toUtf8());
    const QUrlQuery query(m.captured(5));
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == QStringLiteral("host")) {
            u.host = value;
        } else if (key == QStringLiteral("port")) {
            // Unlike the port in the pattern, this value is free text and may not be a number at
            // all.
            bool ok = false;
            u.port = value.toInt(&ok);
            if (!ok || u.port < 1 || u.port > 65535)
                return fail(QStringLiteral("the database port is 1 to 65535"));
        } else if (key == QStringLiteral("password")) {
            return fail(QStringLiteral("a database password does not go into the address; "
                                       "give it in TOVERA_DB_PASSWORD or a file only you can "
                                       "read (--db-password-file)"));
        } else {
            // A misspelt or unsupported option stops the parse instead of being ignored.
            return fail(QStringLiteral("unknown database option ") + key);
        }
    }
    if (u.user.isEmpty())
        return fail(QStringLiteral("the database address names its user (user@host)"));
    return u;
}

QString DatabaseUrl::display() const
{
    if (engine == Engine::Sqlite)
        return QStringLiteral("sqlite:") + path;
    const QString shownHost = host.startsWith(u'/') ? QString() : host;
    QString out =
        QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, shownHost).arg(port).arg(database);
    if (host.startsWith(u'/'))
        out += QStringLiteral("?host=") + host;
    return out;
}

std::optional<QString> readPasswordFile(const QString& path, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
#if defined(Q_OS_UNIX)
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return fail(QStringLiteral("cannot read the password file ") + path);
    // Any permission bit for group or others is enough to refuse: 0640 fails, 0600 and 0400 pass.
    // The owner is compared with the effective user.
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return fail(QStringLiteral("the password file %1 must belong to you and be readable by "
                                   "you only (chmod 600)")
                        .arg(path));
#endif
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the password file ") + path);
    QByteArray line = f.readLine(4096);
    // Removes LF and CRLF endings but keeps spaces, which may belong to the password.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // A blank first line ends up here too, even if text follows it.
    if (line.isEmpty())
        return fail(QStringLiteral("the password file %1 is empty").arg(path));
    return QString::fromUtf8(line);
}

} // namespace tvs
