#pragma once
// Datagrams to online clients go out from the service's own address on sender threads of
// their own, so a burst of announcements never holds up the presence and request servers.
// Each recipient's datagrams always go through the same sender, one after another, so they
// arrive in the order they were sent; senders hand the kernel tens of datagrams per call.
// Nothing queued is dropped: a full send buffer is waited out.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace tvs
{

class DatagramSender : public QObject
{
    Q_OBJECT
public:
    explicit DatagramSender(QObject* parent = nullptr);
    ~DatagramSender() override;

    bool bind(const QHostAddress& address, QString* error);
    void send(const QByteArray& payload, const QHostAddress& to, quint16 port);
    // Returns once everything queued has gone (the one-shot close command), or after
    // `timeoutMs` at most; false when something was still queued then.
    bool flush(int timeoutMs = 10000);

    quint64 sent() const { return sent_.load(); }
    quint64 failed() const { return failed_.load(); }
    size_t queued() const { return queued_.load(); }
    size_t peakQueued() const { return peak_; }
    // The system calls the senders have made, and their processor time so far.
    quint64 sendCalls() const { return calls_.load(); }
    double senderCpuSeconds() const;

signals:
    // Everything queued has gone (emitted on the owner's thread).
    void drained();

private:
    struct Lane;
    void runLane(Lane& lane);
    void finished(size_t count, size_t failed);
    // Hands what the servers queued during this turn of the event loop to the senders, one
    // lock and one wake-up per sender rather than per datagram.
    void handOff();

    int socket_ = -1;
    int family_ = 0;
    std::vector<std::unique_ptr<Lane>> lanes_;
    std::atomic<quint64> sent_{0};
    std::atomic<quint64> failed_{0};
    std::atomic<quint64> calls_{0};
    std::atomic<size_t> queued_{0};
    size_t peak_ = 0;
    bool handOffPosted_ = false;
    std::mutex idleMutex_; // flush() waits on `idle_` for queued_ to reach 0
    std::condition_variable idle_;
};

} // namespace tvs
