#pragma once
// The queue of one-line requests to the request server. Each request goes on a fresh TCP
// connection; the host is looked up anew for every connection. The answers are appended to
// the product list file of the most recent product list request.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>

namespace tv::client
{

class RequestQueue : public QObject
{
    Q_OBJECT
public:
    enum class Kind { ProductList, Registration, Deregistration };
    // A product list answer stops here: the connection is closed, what came is loaded. Far
    // above any category's list (a record line is at most 255 bytes).
    static constexpr qint64 kProductListMaxBytes = 4 * 1024 * 1024;
    struct Request {
        Kind kind;
        QByteArray line;
        int categoryId = 0;
        int failures = 0;
    };

    // `folder` holds the product list files ("<category id>.txt").
    RequestQueue(QString host, quint16 port, QHostAddress bindAddress, QString folder,
                 QObject* parent = nullptr);

    // Each validates, appends and, when the queue has just become one request long, starts
    // a connection cycle. False when the request is refused (nothing queued).
    bool queueProductListRequest(int categoryId);
    bool queueRegistration(const QString& number, int categoryId, const QString& nickname,
                           const QByteArray& productCategoryText, int count, const QString& country,
                           const QString& ipText);
    bool queueDeregistration(const QString& number, int categoryId, const QString& nickname,
                             const QByteArray& productCategoryText, int count,
                             const QString& country);

    int size() const { return int(queue_.size()); }
    bool idle() const { return queue_.empty() && !socket_; }
    QString productListFile() const { return listFile_; }
    static QString productListFileName(const QString& folder, int categoryId);

    // A connection that shows no progress for this long counts as failed.
    void setStallTimeout(int ms) { stall_.setInterval(ms); }

signals:
    void diagnostic(const QString& line);
    // The request connection closed (the main window loads the product list then).
    void connectionClosed();
    // A registration or deregistration line went out, or failed to.
    void registrationLineDone();
    // The queue was dropped after a failure.
    void dropped();

private:
    static bool validCategory(int id) { return id >= 0 && id <= 499; }
    bool append(Request r);
    void startCycle();
    void onLookedUp(int lookupId, const QList<QHostAddress>& addresses, bool error, int code);
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void stopOversizedAnswer();
    void onError(QAbstractSocket::SocketError e);
    void drop(const QString& why);
    void finishSocket();

    QString host_;
    quint16 port_;
    QHostAddress bind_;
    QString folder_;
    std::deque<Request> queue_;
    QPointer<QTcpSocket> socket_;
    int lookupId_ = -1;
    bool lookingUp_ = false;
    QString listFile_;
    qint64 listBytes_ = 0; // of the answer now arriving
    QTimer stall_;
};

} // namespace tv::client
