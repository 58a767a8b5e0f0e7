#pragma once
// The personal web server's request rules: what one request chunk asks for, whether it may
// have it and which file answers it. Nothing here touches a socket; the server only moves
// bytes and acts on the decision.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <optional>

namespace tv::client
{

// Indexes of the status texts the server answers with.
namespace webstatus
{
constexpr int BadRequest = 7;
constexpr int NotFound = 10;
constexpr int InternalError = 11;
constexpr int NotImplemented = 12;
constexpr int TemporaryForbidden = 15;
} // namespace webstatus

// "200 OK" ... "313 Temporary Forbidden" (indexes 0-15); empty outside.
QByteArray webStatusText(int index);
// "<body><h1>%s</h1></body>" with the text of `index`: the whole answer of an error.
QByteArray webStatusBody(int index);

// The three request kinds, in the order of the connection record's kind field.
enum class WebKind { Page = 0, Id = 1, ProductList = 2 };

struct WebPermissions {
    bool showId = true;
    bool showProductList = true;
    bool showPages = true;

    bool allows(WebKind kind) const;
    void set(WebKind kind, bool on);
};

// The local folders the server serves from. `root` holds Data; page requests are served
// from `www`, data requests only from `data`.
struct WebFolders {
    QString root;
    QString www;
    QString data;

    static WebFolders fromInstallRoot();
};

// The three visitor logs of the Data folder.
enum class VisitorLog { Pages, Id, ProductList };

// "Hlist.tvr", "Ilist.tvr", "Plist.tvr".
QString visitorLogName(VisitorLog log);

struct Visit {
    VisitorLog log = VisitorLog::Pages;
    QString page; // the page name of a Pages line
    QString nickname = QStringLiteral("Anonymous");
    QString number;
};

// What the statistics readers take of a visit: a nickname of 35 characters, a page name of
// 127, lines of 255. Longer fields are cut when logged, so that no visit line grows past what
// the readers read and drops out of the graphs.
constexpr int kLogNicknameMax = 35;
constexpr int kLogPageMax = 127;
constexpr int kLogNumberMax = 10;

// One log line as it is appended, without its line end, e.g. ":05^10^2000^14^Dan^5120#".
// `when` is the local time of the visit; the fields are cut to the readers' lengths.
QByteArray visitorLine(const Visit& visit, const QDateTime& when);

struct WebDecision {
    // Answer this status body and close; when empty, serve `file`.
    std::optional<int> status;
    // The request kind, known once the kind and its permission have passed.
    std::optional<WebKind> kind;
    // The local file to serve. A file that cannot be opened answers index 10.
    QString file;
    // The served path as the system spells it less its first 15 characters
    // ("lamp.htm" for "c:/Tovera/www//lamp.htm"): what the served-page report carries.
    QString reportName;
    // The visit to log (and, for the ID and the product list, to list) before answering.
    std::optional<Visit> visit;
};

// The largest request the server reads in one go; the chunk is one whole request.
constexpr int kMaxRequestBytes = 2047;

// Applies the request rules to one request chunk. Looks at the folders (exact names first,
// then a case-insensitive match inside the same folder; symbolic links that lead out of the
// folder count as outside), otherwise a pure function.
WebDecision decideRequest(QByteArrayView request, const WebPermissions& permissions,
                          const WebFolders& folders);

} // namespace tv::client
