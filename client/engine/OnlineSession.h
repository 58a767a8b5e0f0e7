#pragma once
// Presence in a category and what the service feeds while online: the presence exchanges,
// the request queue, the member announcements and the owner states. No windows: the main
// window follows the signals and draws.

#include "Datagrams.h"
#include "PresenceExchange.h"
#include "Records.h"
#include "RequestQueue.h"
#include "tv/Identity.h"
#include "tv/ServiceSettings.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUdpSocket>
#include <memory>

namespace tv::client
{

class OnlineSession : public QObject
{
    Q_OBJECT
public:
    enum class Display { Offline, Online };

    // `root` is the install root (Pron.tvr lives in its Www folder, product list files in the
    // root itself). Datagram listeners bind the settings' bind address on `memberPort` (1357)
    // and `ownerPort` (1349).
    OnlineSession(Identity identity, ServiceSettings settings, QString root,
                  quint16 memberPort = 1357, quint16 ownerPort = 1349, QObject* parent = nullptr);
    ~OnlineSession() override;

    // Opens the two datagram listeners. False when either cannot bind.
    bool startListeners();
    void stopListeners();

    // Goes online in (or changes to) the current category; the previous one goes along.
    void goOnline();
    void goOffline();
    // The user picked a category: previous := current, current := id; then goOnline().
    void chooseCategory(int id);
    // Command 403: a product list request for the current category when it is positive.
    void refreshProducts();
    // Command 1019: loads the product list file of the current category.
    void loadProductList();

    bool online() const { return online_; }
    bool closing() const { return closing_; }
    void setClosing(bool on) { closing_ = on; }
    QString currentCategory() const { return current_; }
    QString previousCategory() const { return previous_; }
    void setCategories(const QString& current, const QString& previous);
    // How long an exchange waits for its connection and its answer (20 s; tests shorten it).
    void setPresenceWait(int ms) { presenceWait_ = ms; }

    const Identity& identity() const { return identity_; }
    void setIdentity(const Identity& id) { identity_ = id; }
    const ServiceSettings& settings() const { return settings_; }

    MemberList& members() { return members_; }
    ProductList& products() { return products_; }
    std::vector<bool>& countryFilter() { return countryFilter_; }
    RequestQueue& requests() { return *queue_; }

    QString pronPath() const;
    quint16 memberListenerPort() const { return memberSocket_.localPort(); }
    quint16 ownerListenerPort() const { return ownerSocket_.localPort(); }

signals:
    // An exchange starts (the browser is told with 1136; the busy animation and the looping
    // sound start).
    void exchangeStarted();
    // The exchange's line went out (the chat room is emptied then).
    void exchangeSent();
    // A display state holds: animation and sound stop.
    void displayState(tv::client::OnlineSession::Display state);
    // Going online succeeded ("Led_OnLine") or going offline did ("Led_OffLine").
    void onlineLed(bool on);
    void membersChanged(bool rebuilt);
    void productsChanged();
    void productsEmptied();
    // A member or owner datagram was taken: the default beep, when sound is on.
    void beep();
    // The closing sequence is over: the main window is destroyed.
    void destroyRequested();
    // A remote close announcement from the service: the main window closes.
    void remoteCloseRequested();

private:
    void startExchange(bool goingOnline);
    void onOnlineAnswer(char first);
    void onOfflineAnswer(char first);
    void setOffline();
    void setOnline();
    // A going-online exchange ended without "O" or "K": the state before it holds.
    void unanswered();
    // A going-offline exchange did not end with "O": still online; a closing window ends.
    void offlineFailed();
    void readMembers();
    void readOwners();
    bool fromService(const QHostAddress& sender) const;
    void resolveServiceHosts();

    Identity identity_;
    ServiceSettings settings_;
    QString root_;
    quint16 memberPort_, ownerPort_;
    QString current_ = QStringLiteral("-1");
    QString previous_ = QStringLiteral("-1");
    bool online_ = false;
    bool closing_ = false;
    int presenceWait_ = 20000;
    std::unique_ptr<RequestQueue> queue_;
    MemberList members_;
    ProductList products_;
    std::vector<bool> countryFilter_;
    QUdpSocket memberSocket_, ownerSocket_;
    QSet<quint32> serviceAddresses_;
};

} // namespace tv::client
