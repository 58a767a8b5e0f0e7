#pragma once
// The demo members' offline messages: now and then each member's folder on the FTP host is
// checked and collected as the messages center does it (through the suite's FTP library), and
// every message from a registered fellow is answered with an offline text message into the
// fellow's folder, so that the fellow's messages center gets mail.
//
// The waiting flags are read from the FTP host's folder on this machine; a folder flagged
// is collected through the FTP library.
//
// The FTP library works on the install root's Message folder and reads its settings there,
// so the crowd keeps an install root of its own (its "office") and the service process uses
// it as TOVERA_ROOT. The library's calls block: they run on a worker thread, one round at a
// time, and the worker touches nothing but the FTP library and the office.

#include "DemoLimits.h"
#include "tv/ServiceSettings.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

namespace tv
{
class FtpJob;
}

namespace tvs::demo
{

// NICK-D-M-YYYY-NUM.ext read from its end; false when the name has not that form.
struct MessageFileName {
    QString nickname, number;
    bool text = false;
};
bool parseMessageFileName(const QString& name, MessageFileName* out);

// The answer a member gives to a fellow's message (at most 256 characters).
QString mailAnswer(const QString& member, const QString& fellow, bool voice);

class DemoMail : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultInterval{30000};
    static constexpr int kAnswersPerRound = 32;
    static constexpr int kTextMax = 256;

    struct Box {
        QString nickname;
        QString number;
    };
    struct Message {
        QString member, memberNumber; // whose folder it was in
        QString file;
        MessageFileName from;
        qint64 bytes = 0;
    };

    // `settings`: the FTP host, account and port, and the address to bind. `membersDir` is
    // the FTP host's home on this machine: a folder's waiting flag is read there, so that only
    // a folder with mail waiting costs an FTP session.
    DemoMail(QString officeRoot, tv::ServiceSettings settings, QString membersDir,
             QObject* parent = nullptr);
    ~DemoMail() override;

    // Writes the office's settings, makes it the install root and starts the rounds.
    bool start(QString* error);
    void stop();
    void setInterval(std::chrono::milliseconds interval);
    void addBox(Box box) { boxes_.append(std::move(box)); }
    // Whether `number` is a registered fellow called `nickname` (checked on this thread).
    void setFellowCheck(std::function<bool(const QString& number, const QString& nickname)> f)
    {
        fellowCheck_ = std::move(f);
    }
    bool busy() const;

signals:
    void collected(const Message& message);
    void answered(const QString& member, const QString& fellowNumber, const QString& text);
    void problem(const QString& text);

private:
    void round();
    void collectedAll(const QList<Message>& messages);

    QString office_;
    tv::ServiceSettings settings_;
    QString membersDir_;
    QList<Box> boxes_;
    std::function<bool(const QString&, const QString&)> fellowCheck_;
    std::unique_ptr<tv::FtpJob> job_;
    QTimer timer_;
    // One answer from each member to each fellow a day.
    AnswerBudget answers_{1, std::chrono::hours(24), 4096};
    bool started_ = false;
};

} // namespace tvs::demo
