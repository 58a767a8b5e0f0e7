#pragma once
// One listening TCP endpoint of the service. Each connection gathers bytes into a buffer and
// hands it to the endpoint's handler until the handler has what it needs; over-long input,
// too many connections and silent clients are cut off without stalling anyone else.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace tvs
{

struct ConnectionLimits {
    int idleTimeoutMs = 10000;
    int maxBufferBytes = 1024;
    int maxConnections = 512;
};

class TcpService : public QObject
{
    Q_OBJECT
public:
    enum class Verdict {
        NeedMore, // keep reading
        Done,     // the handler answered (or not) and called finish()
        Pending,  // the handler will call finish() later; the connection may go meanwhile
    };
    using Handler = std::function<Verdict(QTcpSocket* socket, QByteArray& buffer)>;

    TcpService(QString name, ConnectionLimits limits, Handler handler, QObject* parent = nullptr);
    ~TcpService() override;

    bool listen(const QHostAddress& address, quint16 port, QString* error);
    void close();
    quint16 port() const;
    int connectionCount() const { return int(connections_.size()); }
    const QString& name() const { return name_; }

    // Writes the answer and closes once it has gone out; the rest of the input is dropped.
    static void finish(QTcpSocket* socket, const QByteArray& answer = {});

signals:
    void connectionDropped(const QString& reason);

private:
    struct State {
        QByteArray buffer;
        qint64 lastActivity = 0;
        bool answered = false;
    };
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void drop(QTcpSocket* socket, const QString& reason);
    void scanIdle();

    QString name_;
    ConnectionLimits limits_;
    Handler handler_;
    QTcpServer* server_;
    QHash<QTcpSocket*, State> connections_;
    QElapsedTimer clock_;
    QTimer idleScan_;
};

} // namespace tvs
