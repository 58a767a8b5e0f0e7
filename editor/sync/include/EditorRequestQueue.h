#pragma once
// The editor's queue of request lines to the service's request server. Each request goes on
// a fresh TCP connection (the host looked up anew each time); a request counts as done once
// its whole buffer is written; the editor reads no answer and lets the server close. A timer
// runs while requests wait: when it expires, or a connection fails, the queue is dropped.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <deque>
#include <memory>
#include <vector>

namespace tv::editor
{

class EditorRequestQueue : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 20000;

    EditorRequestQueue(QString host, quint16 port, QHostAddress bindAddress,
                       QObject* parent = nullptr);
    ~EditorRequestQueue() override;

    // Appends a request buffer; the first one starts a connection at once.
    void queue(const QByteArray& buffer);
    // Drops every waiting request without signalling.
    void clear();
    int size() const { return int(queue_.size()); }
    void setTimeout(int ms) { timer_.setInterval(ms); }

signals:
    // One per request: sent whole, or dropped (connection failed, timer expired).
    void requestDone(bool sent);

private:
    void startNext();
    void onConnected();
    void onBytesWritten();
    void onError();
    void dropAll();
    void retire(); // the current connection drains and closes on its own

    QString host_;
    quint16 port_;
    QHostAddress bind_;
    std::deque<QByteArray> queue_;
    std::unique_ptr<QTcpSocket> socket_;
    qint64 toWrite_ = 0;
    QTimer timer_;
};

} // namespace tv::editor
