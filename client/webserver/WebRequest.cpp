#include "WebRequest.h"
#include "tv/CodePage.h"

#include "tv/InstallRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#if defined(__linux__)
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace tv::client
{

namespace
{

const char* const kStatusTexts[] = {
    "200 OK",
    "201 Created",
    "202 Accepted",
    "204 No Content",
    "301 Moved Permanently",
    "302 Moved Temporarily",
    "304 Not Modified",
    "400 Bad Request",
    "401 Unauthorized",
    "403 Forbidden",
    "404 Not Found",
    "500 Internal Server Error",
    "501 Not Implemented",
    "502 Bad Gateway",
    "503 Service Unavailable",
    "313 Temporary Forbidden",
};
constexpr int kStatusCount = int(sizeof kStatusTexts / sizeof kStatusTexts[0]);

// The folders as the system spells them; report names and the ".htm" test work on these.
const QString kSystemWww = QStringLiteral("c:/Tovera/www/");
const QString kSystemRoot = QStringLiteral("c:/Tovera");
constexpr int kReportCut = 15; // "c:/Tovera/www/" plus one

WebDecision answer(WebDecision d, int status)
{
    d.status = status;
    return d;
}

// Every pair of adjacent dots counts, so "..." counts twice.
int countDotPairs(QByteArrayView text)
{
    int n = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '.' && text[i + 1] == '.')
            ++n;
    }
    return n;
}

// Tokens at comma, blank and line feed; runs of separators give no empty tokens.
QList<QByteArray> splitTokens(QByteArrayView text)
{
    QList<QByteArray> tokens;
    QByteArray current;
    for (const char c : text) {
        if (c == ',' || c == ' ' || c == '\n') {
            if (!current.isEmpty())
                tokens.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        tokens.append(current);
    return tokens;
}

// A visitor field from the network goes into a caret record of a log: the characters that
// would end a field, a record or a line become "-".
QString logField(QByteArrayView bytes)
{
    QString s = tv::fromWire(bytes);
    for (QChar& c : s) {
        if (c == u'^' || c == u'#' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'-';
    }
    return s;
}

// The line's carriage return stays on the last token because it is not a separator.
QByteArrayView withoutCr(QByteArrayView b)
{
    return b.endsWith('\r') ? b.first(b.size() - 1) : b;
}

bool endsWithPageSuffix(const QString& path)
{
    const QString last4 = path.right(4);
    return last4.compare(u".htm", Qt::CaseInsensitive) == 0 ||
           last4.compare(u"html", Qt::CaseInsensitive) == 0;
}

bool isPicture(const QString& path)
{
    for (const char* ext : {".gif", ".jpg", ".jpeg", ".png"}) {
        if (path.endsWith(QLatin1String(ext), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Data/Loc.tvr itself, not a file of that name further down.
bool isLocationsFile(const QString& local, const WebFolders& folders)
{
    const QFileInfo info(local);
    return info.fileName().compare(u"Loc.tvr", Qt::CaseInsensitive) == 0 &&
           QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(folders.data);
}

bool holdsUnsafeCharacter(QByteArrayView b)
{
    for (const char c : b) {
        if (c == '\\' || c == ':' || c == '\0')
            return true;
    }
    return false;
}

bool isInside(const QString& canonicalPath, const QString& canonicalBase)
{
    return canonicalPath == canonicalBase || canonicalPath.startsWith(canonicalBase + u'/');
}

#if defined(__linux__)
// Whether every name of `relative` exists exactly as spelled beneath `base`, with every link
// on the way leading to somewhere beneath it too: one walk by the kernel. False as well when
// the kernel cannot tell (no openat2, a link given as an absolute path): the careful walk
// below decides then.
bool existsBeneath(const QString& base, const QString& relative)
{
    const int dir = ::open(QFile::encodeName(base).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd =
        ::syscall(SYS_openat2, dir, QFile::encodeName(relative).constData(), &how, sizeof how);
    ::close(dir);
    if (fd < 0)
        return false;
    ::close(int(fd));
    return true;
}
#endif

// Walks `parts` down from `base`: each name exactly when it exists, else the one entry of
// the folder that matches it without regard to case, else the name as asked (the file is
// then missing). Every step that exists must stay inside `base` once links are followed.
std::optional<QString> resolveInside(const QString& base, const QStringList& parts)
{
#if defined(__linux__)
    // Most requests name a file that is there as spelled: the kernel's one walk answers them.
    if (!parts.isEmpty()) {
        const QString relative = parts.join(u'/');
        if (existsBeneath(base, relative))
            return base + u'/' + relative;
    }
#endif
    const QString canonicalBase = QFileInfo(base).canonicalFilePath();
    if (canonicalBase.isEmpty())
        return base + u'/' + parts.join(u'/'); // no folder: nothing can be opened
    QString path = base;
    for (const QString& part : parts) {
        QString next = path + u'/' + part;
        if (!QFileInfo::exists(next) && QFileInfo(path).isDir()) {
            const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden |
                                                             QDir::System | QDir::NoDotAndDotDot);
            for (const QString& e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    next = path + u'/' + e;
                    break;
                }
            }
        }
        const QFileInfo info(next);
        if (info.exists() || info.isSymLink()) {
            const QString canonical = info.canonicalFilePath();
            if (canonical.isEmpty() || !isInside(canonical, canonicalBase))
                return std::nullopt; // a link that leads out, or dangles
        }
        path = next;
    }
    return path;
}

// The local file a page or data request names, or nullopt when the name would lead out of
// its folder. `file` is the name as requested ("/lamp.htm", "/Data/back.gif").
std::optional<QString> localFileFor(QByteArrayView file, bool dataRequest,
                                    const WebFolders& folders)
{
    if (holdsUnsafeCharacter(file))
        return std::nullopt;
    // Names are served as requested, but an escaped name must not smuggle in what the plain
    // rules refuse.
    const QByteArray decoded = QByteArray::fromPercentEncoding(file.toByteArray());
    if (holdsUnsafeCharacter(decoded) || countDotPairs(decoded) != countDotPairs(file))
        return std::nullopt;

    QStringList parts;
    for (const QString& part : tv::fromWire(file).split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            if (parts.isEmpty())
                return std::nullopt;
            parts.removeLast();
            continue;
        }
        parts.append(part);
    }

    if (!dataRequest)
        return resolveInside(folders.www, parts);
    // A data request joins the install folder but may only reach into Data.
    if (parts.isEmpty() || parts.front().compare(u"Data", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    parts.removeFirst();
    return resolveInside(folders.data, parts);
}

std::optional<WebKind> kindOf(const QByteArray& token)
{
    if (token.compare("GET", Qt::CaseInsensitive) == 0)
        return WebKind::Page;
    if (token.compare("TVR", Qt::CaseInsensitive) == 0)
        return WebKind::Id;
    if (token.compare("TVP", Qt::CaseInsensitive) == 0)
        return WebKind::ProductList;
    return std::nullopt;
}

} // namespace

QByteArray webStatusText(int index)
{
    if (index < 0 || index >= kStatusCount)
        return {};
    return QByteArray(kStatusTexts[index]);
}

QByteArray webStatusBody(int index)
{
    return "<body><h1>" + webStatusText(index) + "</h1></body>";
}

bool WebPermissions::allows(WebKind kind) const
{
    switch (kind) {
    case WebKind::Page:
        return showPages;
    case WebKind::Id:
        return showId;
    case WebKind::ProductList:
        return showProductList;
    }
    return false;
}

void WebPermissions::set(WebKind kind, bool on)
{
    switch (kind) {
    case WebKind::Page:
        showPages = on;
        break;
    case WebKind::Id:
        showId = on;
        break;
    case WebKind::ProductList:
        showProductList = on;
        break;
    }
}

WebFolders WebFolders::fromInstallRoot()
{
    return {tv::installRoot(), tv::wwwDir(), tv::dataDir()};
}

QString visitorLogName(VisitorLog log)
{
    switch (log) {
    case VisitorLog::Pages:
        return QStringLiteral("Hlist.tvr");
    case VisitorLog::Id:
        return QStringLiteral("Ilist.tvr");
    case VisitorLog::ProductList:
        return QStringLiteral("Plist.tvr");
    }
    return {};
}

QByteArray visitorLine(const Visit& visit, const QDateTime& when)
{
    const QDate d = when.date();
    const QString stamp =
        QString::asprintf("%02d^%02d^%d^%02d^", d.day(), d.month(), d.year(), when.time().hour());
    QString line = QStringLiteral(":");
    if (visit.log == VisitorLog::Pages)
        line += visit.page.left(kLogPageMax) + u'^';
    line += stamp + visit.nickname.left(kLogNicknameMax) + u'^' + visit.number.left(kLogNumberMax) +
            u'#';
    return tv::toWire(line);
}

WebDecision decideRequest(QByteArrayView request, const WebPermissions& permissions,
                          const WebFolders& folders)
{
    WebDecision d;

    // 1. Dots and the two base folders. A NUL byte would hide the rest of the request from
    // every rule below, so it is refused outright.
    if (request.contains('\0'))
        return answer(d, webstatus::BadRequest);
    const bool dataRequest = request.contains(QByteArrayView("/Data"));
    const int dots = countDotPairs(request);
    if (dataRequest ? dots >= 2 : dots >= 1)
        return answer(d, webstatus::BadRequest);

    // 2. The kind.
    const QList<QByteArray> tokens = splitTokens(request);
    const std::optional<WebKind> kind = tokens.isEmpty() ? std::nullopt : kindOf(tokens.front());
    if (!kind)
        return answer(d, webstatus::NotImplemented);

    // 3. The kind's permission.
    if (!permissions.allows(*kind))
        return answer(d, webstatus::TemporaryForbidden);
    d.kind = kind;

    // 4. Something must follow the kind.
    if (tokens.size() < 2)
        return answer(d, webstatus::BadRequest);
    const QByteArray& token = tokens.at(1);

    Visit visit;
    if (*kind == WebKind::Page) {
        // 5. Page or data file, the visitor after "^".
        QByteArray file = token;
        if (token.size() < 2) {
            file = "/MyPage.htm";
        } else if (token.count('^') == 2) {
            const qsizetype first = token.indexOf('^');
            const qsizetype second = token.indexOf('^', first + 1);
            file = token.left(first);
            visit.nickname = logField(token.mid(first + 1, second - first - 1));
            visit.number = logField(withoutCr(token.mid(second + 1)));
        }
        const std::optional<QString> local = localFileFor(file, dataRequest, folders);
        if (!local)
            return answer(d, webstatus::BadRequest);
        const QString systemPath = (dataRequest ? kSystemRoot : kSystemWww) + tv::fromWire(file);
        d.reportName = systemPath.mid(kReportCut);
        d.file = *local;
        if (endsWithPageSuffix(systemPath)) {
            visit.log = VisitorLog::Pages;
            visit.page = logField(file.mid(1));
            d.visit = visit;
        }
        // The Data folder also holds the member's private files: only pictures leave it, and
        // the locations file, which holds just the countries and cities that the member's
        // products show anyway (a fellow's product list reads it).
        if (dataRequest && !isPicture(*local) && !isLocationsFile(*local, folders))
            return answer(d, webstatus::NotFound);
        return d;
    }

    // 6. The ID or the product list, the visitor as nickname "^" number.
    if (token.count('^') == 1) {
        const qsizetype caret = token.indexOf('^');
        visit.nickname = logField(token.left(caret));
        visit.number = logField(withoutCr(token.mid(caret + 1)));
    }
    visit.log = *kind == WebKind::Id ? VisitorLog::Id : VisitorLog::ProductList;
    d.visit = visit;
    const QString name =
        *kind == WebKind::Id ? QStringLiteral("Id.tvr") : QStringLiteral("Pra.tvr");
    d.reportName = (kSystemWww + name).mid(kReportCut);
    const std::optional<QString> local = resolveInside(folders.www, {name});
    if (!local)
        return answer(d, webstatus::BadRequest);
    d.file = *local;
    return d;
}

} // namespace tv::client
