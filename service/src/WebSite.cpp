/*
 * Answers HTTP requests with built-in pages or with files from the member directory. The
 * TcpService handler passes its growing buffer to parseHttpHead() until the head is complete, then
 * respond() lets resolveWebPath() turn the path into a WebTarget and builds the whole answer from
 * its kind. Resolving touches the disk only to look up names; the content is read in respond(). No
 * state is kept between requests, and each connection carries one request.
 */
#include "WebSite.h"
#include "tv/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace tvs
{

namespace
{

// 64 MiB, or 67108864 bytes. A file of exactly this size is still sent; a larger one ends as 404.
// The limit matters because respond() reads the whole file into memory.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

// The path is the key that resolveWebPath() and respond() both look up. The title is plain text
// that page() escapes, while the body is finished HTML and goes out as it stands.
struct FixedPage {
    const char* path;
    const char* title;
    const char* body;
};

const FixedPage kPages[] = {
    {"/", "Tovera",
     "<p>Welcome to Tovera, the community marketplace.</p><ul><li><a "
     "href=\"/search.htm\">Search</a></li><li><a href=\"/frame_about.htm\">About</a></li><li><a "
     "href=\"/frame_faq.htm\">FAQ</a></li><li><a href=\"/teenzone.htm\">Teen zone</a></li><li><a "
     "href=\"/zumble.htm\">Zumble</a></li><li><a href=\"/download.htm\">Download</a></li><li><a "
     "href=\"/firewall.htm\">Firewall readme</a></li></ul>"},
    {"/search.htm", "Search",
     "<p>Every Tovlet's published folder is at /Tovlets/ followed by the Tovlet "
     "number.</p>"},
    {"/frame_about.htm", "About Tovera",
     "<p>Tovera lets Tovlets offer products, meet online and talk.</p>"},
    {"/frame_faq.htm", "Frequently asked questions",
     "<p><b>How do I go online?</b> Choose a category in the categories window.</p>"},
    {"/teenzone.htm", "Teen zone", "<p>The teen zone of Tovera.</p>"},
    {"/zumble.htm", "Zumble", "<p>Zumble.</p>"},
    {"/download.htm", "Download", "<p>The newest Tovera installation.</p>"},
    {"/firewall.htm", "Firewall readme",
     "<p>Tovera receives connections on TCP ports 1360, 1361, 1389 and 1856 and datagrams on "
     "UDP ports 1349, 1355, 1356 and 1357. Allow them in your firewall.</p>"},
};

QByteArray contentType(const QString& file)
{
    // Only the part after the last dot counts, in any letter case: PHOTO.JPG is image/jpeg, and
    // a.tar.gz falls through to the general binary type.
    const QString ext = QFileInfo(file).suffix().toLower();
    if (ext == u"htm" || ext == u"html")
        return "text/html";
    if (ext == u"gif")
        return "image/gif";
    if (ext == u"jpg" || ext == u"jpeg")
        return "image/jpeg";
    if (ext == u"png")
        return "image/png";
    if (ext == u"bmp")
        return "image/bmp";
    if (ext == u"txt" || ext == u"tvr")
        return "text/plain";
    return "application/octet-stream";
}

// The extra argument must be empty or whole header lines that each end in CRLF, because the blank
// line that closes the head follows it directly. For HEAD the body is left out, yet Content-Length
// still gives the size a GET would return.
QByteArray reply(int status, const QByteArray& reason, const QByteArray& type,
                 const QByteArray& body, bool head, const QByteArray& extra = {})
{
    QByteArray out = "HTTP/1.0 " + QByteArray::number(status) + ' ' + reason +
                     "\r\nServer: tovera-service\r\nConnection: close\r\nContent-Type: " + type +
                     "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extra +
                     "\r\n";
    if (!head)
        out += body;
    return out;
}

// Only the title is escaped here; callers must escape any outside text they put into the body.
QByteArray page(const QString& title, const QString& body)
{
    return ("<html><head><title>" + title.toHtmlEscaped() + "</title></head><body><h1>" +
            title.toHtmlEscaped() + "</h1>" + body + "</body></html>\r\n")
        .toUtf8();
}

// Checks one path segment after percent-decoding, so %2e%2e arrives here as two dots and is
// refused. An empty segment fails too, which makes a doubled slash in the middle of a path
// forbidden.
bool safeSegment(const QString& s)
{
    if (s.isEmpty() || s == u"." || s == u"..")
        return false;
    for (QChar c : s)
        if (c == u'\\' || c == u':' || c.unicode() < 0x20)
            return false;
    return true;
}

} // namespace

std::optional<HttpRequest> parseHttpHead(const QByteArray& buffer)
{
    // A head may end with bare line feeds as well as with CRLF pairs. The position only shows that
    // the head is complete; header fields and any body are not looked at.
    qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        end = buffer.indexOf("\n\n");
    if (end < 0)
        return std::nullopt;
    const QByteArray first = buffer.left(buffer.indexOf('\n')).trimmed();
    const QList<QByteArray> parts = first.split(' ');
    // Exactly three parts split by single spaces are needed, so a request line without a version,
    // or with a full URL as its target, yields the empty method that respond() answers with 400.
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/") || !parts[1].startsWith('/'))
        return HttpRequest{};
    QByteArray target = parts[1];
    // The query is cut before decoding, so an encoded %3F stays part of the name. For example,
    // /Tovlets/12/a%20b.gif?x=1 becomes /Tovlets/12/a b.gif.
    const qsizetype q = target.indexOf('?');
    if (q >= 0)
        target.truncate(q);
    return HttpRequest{parts[0], QUrl::fromPercentEncoding(target)};
}

std::optional<QString> findInFolder(const QString& folder, const QString& name)
{
    const QString exact = folder + u'/' + name;
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // If several names differ from the wanted one only in case, the first in the directory's sort
    // order wins.
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return folder + u'/' + e;
    return std::nullopt;
}

WebTarget resolveWebPath(const QString& membersDir, const QString& path)
{
    WebTarget t;
    const QString wanted = path == u"/index.htm" ? QStringLiteral("/") : path;
    for (const FixedPage& p : kPages)
        if (wanted == QLatin1String(p.path))
            return {WebTarget::Kind::Page, QLatin1String(p.path), {}};

    // Both prefixes lead to the same folders, in any letter case. A number has one to eight
    // digits; nine digits do not match and end as NotFound.
    static const QRegularExpression member(QStringLiteral("^/(Tovlets|fenno)/([0-9]{1,8})(/.*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const auto m = member.match(path);
    if (!m.hasMatch())
        return t;
    const QString number = m.captured(2);
    QString rest = m.captured(3);
    // Without the closing slash, a browser would resolve relative links in the member's page
    // against /Tovlets/ instead of the member's folder. The redirect is sent before checking that
    // the folder exists.
    if (rest.isEmpty())
        return {WebTarget::Kind::Redirect, {}, QStringLiteral("/Tovlets/") + number + u'/'};
    // The first slash is dropped before splitting: /a/b.gif gives a and b.gif, while /a/ gives a
    // and an empty last part, which marks a folder request and is removed. A lone slash leaves no
    // segments, so the member's folder itself is meant.
    QStringList segments = rest.mid(1).split(u'/');
    const bool folderWanted = segments.last().isEmpty();
    if (folderWanted)
        segments.removeLast();
    for (const QString& s : segments)
        if (!safeSegment(s))
            return {WebTarget::Kind::Forbidden, {}, {}};

    // Made canonical so that it can be compared with the canonical target below, even when the
    // member directory is itself reached through a link. It is empty if the directory does not
    // exist.
    const QString root = QDir(membersDir).canonicalPath();
    if (root.isEmpty())
        return t;
    auto folder = findInFolder(root, number);
    if (!folder)
        return t;
    QString current = *folder;
    for (const QString& s : std::as_const(segments)) {
        const auto next = findInFolder(current, s);
        if (!next)
            return t;
        current = *next;
    }
    // Links inside the member directory must not lead out of it.
    const QString canonical = QFileInfo(current).canonicalFilePath();
    // The added slashes make the comparison stop at a whole name: with root /srv/members, the path
    // /srv/members2/x does not pass.
    if (canonical.isEmpty() || !(canonical + u'/').startsWith(root + u'/'))
        return {WebTarget::Kind::Forbidden, {}, {}};
    const QFileInfo info(canonical);
    if (info.isDir()) {
        if (const auto index = findInFolder(canonical, QStringLiteral("index.htm")))
            return {WebTarget::Kind::File, *index, {}};
        return {WebTarget::Kind::Listing, canonical, {}};
    }
    // A file asked for with a closing slash is not found, nor is anything that is neither a folder
    // nor a regular file.
    if (folderWanted || !info.isFile())
        return t;
    return {WebTarget::Kind::File, canonical, {}};
}

QByteArray WebSite::respond(const QString& membersDir, const HttpRequest& request)
{
    const bool head = request.method == "HEAD";
    // parseHttpHead() marks a malformed head by an empty method, so this test must come before the
    // one for unsupported methods, or such heads would get 405.
    if (request.method.isEmpty())
        return reply(400, "Bad Request", "text/plain", "bad request\r\n", false);
    if (request.method != "GET" && !head)
        return reply(405, "Method Not Allowed", "text/plain", "method not allowed\r\n", false);
    const WebTarget t = resolveWebPath(membersDir, request.path);
    switch (t.kind) {
    case WebTarget::Kind::Page:
        for (const FixedPage& p : kPages)
            if (t.file == QLatin1String(p.path))
                return reply(200, "OK", "text/html",
                             page(QLatin1String(p.title), QLatin1String(p.body)), head);
        break;
    case WebTarget::Kind::Redirect:
        return reply(301, "Moved Permanently", "text/plain", "moved\r\n", head,
                     "Location: " + tv::toWire(t.location) + "\r\n");
    case WebTarget::Kind::Listing: {
        QString body = QStringLiteral("<ul>");
        const QString number = QFileInfo(t.file).fileName();
        // All three values go into one arg() call, which replaces them in a single pass. With
        // chained calls, the %20 in an encoded name could be taken for a place marker. Only files
        // are listed, not subfolders.
        for (const QString& e : QDir(t.file).entryList(QDir::Files, QDir::Name))
            body +=
                QStringLiteral("<li><a href=\"/Tovlets/%1/%2\">%3</a></li>")
                    .arg(number, QString::fromUtf8(QUrl::toPercentEncoding(e)), e.toHtmlEscaped());
        body += QStringLiteral("</ul>");
        return reply(200, "OK", "text/html", page(QStringLiteral("Tovlet ") + number, body), head);
    }
    case WebTarget::Kind::File: {
        // A file that is too large, or that cannot be opened, leaves the switch and shares the 404
        // below with NotFound.
        QFile f(t.file);
        if (f.size() > kMaxFileBytes || !f.open(QIODevice::ReadOnly))
            break;
        return reply(200, "OK", contentType(t.file), f.readAll(), head);
    }
    case WebTarget::Kind::Forbidden:
        return reply(403, "Forbidden", "text/plain", "forbidden\r\n", head);
    case WebTarget::Kind::NotFound:
        break;
    }
    return reply(404, "Not Found", "text/html", page(QStringLiteral("Not found"), {}), head);
}

WebSite::WebSite(QString membersDir, ConnectionLimits limits, QObject* parent)
    : QObject(parent), membersDir_(std::move(membersDir))
{
    // Replaces whatever buffer limit the caller passed, since a browser's request head easily
    // exceeds the default of 1024 bytes. The other limits stay as given.
    limits.maxBufferBytes = 8192;
    server_ = new TcpService(
        QStringLiteral("web site"), limits,
        [this](QTcpSocket* s, QByteArray& buffer) {
            // An incomplete head asks for more bytes, and the buffer keeps what has come so far.
            // Once it is complete, finish() sends the answer and closes, as the Connection: close
            // header announces.
            const auto request = parseHttpHead(buffer);
            if (!request)
                return TcpService::Verdict::NeedMore;
            TcpService::finish(s, respond(membersDir_, *request));
            return TcpService::Verdict::Done;
        },
        this);
}

bool WebSite::listen(const QHostAddress& address, quint16 port, QString* error)
{
    return server_->listen(address, port, error);
}

} // namespace tvs
