#pragma once
// The threads of a public voice message: the sender goes through the recipients one after
// another, the receiver takes one message from one sender.

#include "SpeechStreams.h"

#include <QHostAddress>
#include <QStringList>

namespace tv::voice
{

inline constexpr quint16 PublicVoicePort = 1856;

// Sends the recording in the outgoing ring to each recipient on TCP 1856: waits at most
// 10 seconds for each connect, then "k", packets with a reply byte after each ("a" taken,
// "w" refused), the last partial packet, the end packet. A recipient that does not answer,
// answers otherwise or refuses is skipped.
class PublicSender final : public SpeechStream
{
public:
    PublicSender(QStringList recipients, BlockRing& ring, QHostAddress bind, quint16 port,
                 QObject* context, std::function<void()> ended);
    ~PublicSender() override;
    // Recipients that took the whole message (for the report and tests).
    int delivered() const { return delivered_; }

private:
    void run() override;
    bool sendTo(const QString& ip);
    QStringList recipients_;
    BlockRing& ring_;
    QHostAddress bind_;
    quint16 port_;
    std::atomic<int> delivered_{0};
};

// Takes one message: sends "k", then answers each packet with "a" until the end packet.
// A connection that closes early (a packet cut short included), or stays silent for 30
// seconds, gets "w" before it is closed.
class PublicReceiver final : public SpeechStream
{
public:
    PublicReceiver(QTcpSocket* connection, BlockRing& ring, QObject* context,
                   std::function<void()> ended);
    ~PublicReceiver() override;
    // After the end: whether the whole message arrived.
    bool complete() const { return complete_; }

    // The connection as the receiving thread uses it.
    class Channel;

private:
    void run() override;
    void adopt(QThread* thread) override;
    std::unique_ptr<Channel> channel_;
    BlockRing& ring_;
    std::atomic<bool> complete_{false};
};

} // namespace tv::voice
