#pragma once
// The demo crowd of tovera-service --demo: the cast's members, each with an account of the
// service (kept from one run to the next in DATA/demo/members.ini), a folder under
// DATA/demo/ and a loopback address of its own next to the service's address. They come
// online when the service starts and go offline through the presence server when it stops.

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

signals:
    void ready();
    // A member could not start or go online; the others carry on.
    void problem(const QString& text);

private:
    QString nextAddress(quint32* cursor) const;
    void settle(const DemoMember* member);
    void sayRoomLine();
    void armRoomTimer();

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
};

} // namespace tvs::demo
