#pragma once
// A fellow Tovlet's personal web server as tests need it: listens on a loopback address of
// the test's own (port 1360 by default), takes the first chunk of each connection as the
// whole request, answers with raw bytes (no status line, no headers) and closes. What it
// answers is up to the test, so it can also misbehave on purpose.

#include <QByteArray>
#include <QByteArrayList>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <optional>

namespace tvtest
{

class StandInPeer
{
public:
    // nullopt: say nothing and keep the connection open.
    using Answer = std::function<std::optional<QByteArray>(const QByteArray& request)>;

    explicit StandInPeer(const QString& address, quint16 port = 1360)
    {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
        listening_ = server_.listen(QHostAddress(address), port);
    }

    bool listening() const { return listening_; }
    quint16 port() const { return server_.serverPort(); }
    QString base() const
    {
        return QStringLiteral("http://%1:%2").arg(server_.serverAddress().toString()).arg(port());
    }

    void setAnswer(Answer answer) { answer_ = std::move(answer); }
    // The file served for "GET <path> ..." requests; other paths get the server's 404 body.
    void serve(const QByteArray& path, const QByteArray& bytes) { files_[path] = bytes; }

    const QByteArrayList& requests() const { return requests_; }
    // Where each request came from, in the same order.
    const QList<QHostAddress>& senders() const { return senders_; }
    bool asked(const QByteArray& prefix) const
    {
        for (const QByteArray& r : requests_)
            if (r.startsWith(prefix))
                return true;
        return false;
    }

private:
    void accept()
    {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                if (s->property("answered").toBool()) {
                    s->readAll();
                    return;
                }
                s->setProperty("answered", true);
                const QByteArray request = s->readAll();
                requests_.append(request);
                senders_.append(s->peerAddress());
                std::optional<QByteArray> reply;
                if (answer_)
                    reply = answer_(request);
                else if (request.startsWith("GET "))
                    reply = files_.value(request.split(' ').value(1),
                                         "<body><h1>404 Not Found</h1></body>");
                else
                    reply = QByteArray("<body><h1>501 Not Implemented</h1></body>");
                if (!reply)
                    return;
                s->write(*reply);
                s->disconnectFromHost();
            });
        }
    }

    QTcpServer server_;
    bool listening_ = false;
    Answer answer_;
    QHash<QByteArray, QByteArray> files_;
    QByteArrayList requests_;
    QList<QHostAddress> senders_;
};

} // namespace tvtest
