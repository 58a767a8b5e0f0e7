#pragma once
// The demo crowd of tovera-service --demo: the cast's members, each with an account of the
// service (kept from one run to the next in DATA/demo/members.ini), a folder under
// DATA/demo/ and a loopback address of its own next to the service's address. They come
// online when the service starts and go offline through the presence server when it stops.

#include "DemoLimits.h"
#include "ServiceConfig.h"
#include "Store.h"

#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <memory>
#include <vector>

namespace tvs::demo
{

class DemoMail;
class DemoMember;

class DemoCrowd : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultRoomInterval{40000};
    static constexpr std::chrono::milliseconds kReadyTimeout{20000};

    // `membersDir` holds the members' folders of the FTP host (and the service web site).
    DemoCrowd(Store& store, ServiceConfig config, QHostAddress bind, QString dataDir,
              QString membersDir, QObject* parent = nullptr);
    ~DemoCrowd() override;

    // A line in a public chat room about this often (at random between half and one and a
    // half times), by a member whose category holds someone other than the crowd.
    void setRoomInterval(std::chrono::milliseconds interval);
    // How often the members' folders on the FTP host are checked for offline messages.
    void setMailInterval(std::chrono::milliseconds interval);
    // How long a member thinks before it whispers back.
    void setAnswerDelay(std::chrono::milliseconds delay);
    // A newcomer is greeted this long after the crowd first sees them listed.
    static constexpr std::chrono::milliseconds kGreetDelay{1500};

    // Accounts, folders, addresses and listeners; then every member publishes and goes
    // online in the background and ready() follows once each is online or has failed (or
    // kReadyTimeout has passed). False when not one member could start.
    bool start(QString* error);
    // Everyone goes offline; returns when all have left or `timeout` has passed (the
    // service keeps serving meanwhile).
    void leave(std::chrono::milliseconds timeout = std::chrono::milliseconds(4000));

    int size() const { return int(members_.size()); }
    const DemoMember& member(int i) const { return *members_[size_t(i)]; }
    int onlineCount() const;
    bool isCrowdAddress(const QString& ip) const { return addresses_.contains(ip); }

signals:
    void ready();
    // A member could not start or go online; the others carry on.
    void problem(const QString& text);

private:
    QString nextAddress(quint32* cursor) const;
    void settle(const DemoMember* member);
    void sayRoomLine();
    void armRoomTimer();
    void greetNewcomers(DemoMember* member);
    bool claimPublicAnswer(const QString& ip);

    Store& store_;
    ServiceConfig config_;
    QHostAddress bind_;
    QString dataDir_;
    QString membersDir_;
    std::vector<std::unique_ptr<DemoMember>> members_;
    QSet<const DemoMember*> settled_;
    bool readySignalled_ = false;
    QTimer readyTimer_;
    QTimer roomTimer_;
    std::chrono::milliseconds roomInterval_ = kDefaultRoomInterval;
    std::chrono::milliseconds mailInterval_{30000};
    std::chrono::milliseconds answerDelay_{3000};
    QSet<QString> addresses_;
    QSet<int> numbers_;
    std::unique_ptr<DemoMail> mail_;
    // A newcomer is greeted once a day; a public voice message gets one answer from the
    // crowd, and a fellow a few a day.
    AnswerBudget greeted_{1, std::chrono::hours(24), 4096};
    AnswerBudget publicNow_{1, std::chrono::seconds(30)};
    AnswerBudget publicDaily_{4, std::chrono::hours(24)};
};

} // namespace tvs::demo
