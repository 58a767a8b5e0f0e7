#pragma once
// The service web site: a few fixed pages and every Tovlet's published folder, read from the
// member directory that the FTP host serves. Nothing outside that directory is ever served.

#include "TcpService.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace tvs
{

struct HttpRequest {
    QByteArray method;
    QString path; // percent-decoded, without the query
};
// The request line of a complete request head; nullopt while the head is incomplete;
// an empty method when the head is not HTTP.
std::optional<HttpRequest> parseHttpHead(const QByteArray& buffer);

// Where a path lands inside the member directory: the file to serve, or why not.
struct WebTarget {
    enum class Kind { Page, File, Listing, Redirect, NotFound, Forbidden };
    Kind kind = Kind::NotFound;
    QString file;     // File: absolute path; Listing: the folder; Page: page name
    QString location; // Redirect
};
WebTarget resolveWebPath(const QString& membersDir, const QString& path);

// Finds `name` in `folder`: the exact name first, then a match that ignores case.
std::optional<QString> findInFolder(const QString& folder, const QString& name);

class WebSite : public QObject
{
    Q_OBJECT
public:
    WebSite(QString membersDir, ConnectionLimits limits, QObject* parent = nullptr);
    bool listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const { return server_->port(); }

    static QByteArray respond(const QString& membersDir, const HttpRequest& request);

private:
    QString membersDir_;
    TcpService* server_;
};

} // namespace tvs
