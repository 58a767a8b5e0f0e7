#pragma once
// A demo member's peer message listeners: whispers that arrive as chat room lines (UDP 1355)
// and sites (UDP 1356). A whisper is answered with a whisper of its own a few seconds later;
// a site with a whisper that names the page (nothing is opened). Lines and sites from the
// crowd itself go unanswered, and each fellow has a budget of answers.

#include "DemoLimits.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

class QUdpSocket;

namespace tvs::demo
{

// The answer to the `nth` whisper (1 for the first) from `fellow` ("there" when unknown).
QString whisperAnswer(const QString& own, const QString& fellow, int nth);
// The answer to a site: a whisper naming its address.
QString siteAnswer(const QString& fellow, const QString& address);
// The name of a whisper's sender from its line text ("<Whisper from: Dan> hi" gives "Dan");
// empty when the line is not a received whisper.
QString whisperSender(const QString& lineText);

class DemoPeer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kAnswersPerHour = 5;
    // Answers waiting for their delay at once; more are dropped.
    static constexpr int kMaxPending = 8;

    struct Hooks {
        // Whether an address belongs to the crowd (never answered).
        std::function<bool(const QString& ip)> crowd;
        // The nickname the member list gives a fellow's address (empty when not listed).
        std::function<QString(const QString& ip)> nicknameOf;
    };

    DemoPeer(QString nickname, QHostAddress address, Hooks hooks, QObject* parent = nullptr);
    ~DemoPeer() override;

    // Binds both ports on the member's address; false when either fails.
    bool listen(quint16 roomPort, quint16 sitePort);
    void close();
    void setAnswerDelay(std::chrono::milliseconds delay) { delay_ = delay; }
    // Where fellows hear chat room lines and whispers.
    void setReplyPort(quint16 port) { replyPort_ = port; }

signals:
    // A whisper went to `ip`: the answer to a whisper or to a site.
    void answered(const QString& ip, const QString& fellow, const QString& text);

private:
    void onRoomDatagram();
    void onSiteDatagram();
    void answerLater(const QString& ip, const QString& fellow, const QString& text);

    QString nickname_;
    QHostAddress address_;
    Hooks hooks_;
    QUdpSocket* room_ = nullptr;
    QUdpSocket* sites_ = nullptr;
    AnswerBudget whispers_{kAnswersPerHour, std::chrono::hours(1)};
    AnswerBudget siteAnswers_{kAnswersPerHour, std::chrono::hours(1)};
    int pending_ = 0;
    quint16 replyPort_ = 1355;
    std::chrono::milliseconds delay_{3000};
};

} // namespace tvs::demo
