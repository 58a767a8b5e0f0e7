/*
 * Sends show, hide, close and address requests to the browser program over winbus, one after
 * another on each thread. Each request becomes a HandOff that deletes itself when done; a new one
 * runs at once if the last has finished, and otherwise is chained behind it. Show and reveal start
 * the browser when its window is not found and wait for it, on a timer where the thread has an
 * event dispatcher and by blocking where it has none. The done callback is told whether the final
 * messages found their window.
 */
#include "tv/ShowInBrowser.h"

#include "tv/Launcher.h"
#include "tv/Winbus.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace tv
{

namespace
{

constexpr int PollMs = 20;

enum class What { Show, Reveal, Hide, Close };

// One hand-off. Runs its steps in order; when it has to wait for a starting browser it
// polls the browser's endpoint on a timer and carries on from there.
class HandOff : public QObject
{
public:
    HandOff(What what, QString address, BrowserDone done)
        : what_(what), address_(std::move(address)), done_(std::move(done))
    {
    }

    bool finished() const { return finished_; }
    void setNext(HandOff* next) { next_ = next; }

    void run()
    {
        using namespace browser;
        switch (what_) {
        case What::Show:
            if (winbus::find(windowClass)) {
                const std::optional<bool> shown = winbus::isVisible(windowClass);
                // No answer is not the same as hidden: only a definite "not visible" sends the
                // show commands, while the address is handed over in every case.
                if (shown && !*shown) {
                    winbus::postCommand(windowClass, cmdShow);
                    winbus::postCommand(mainWindowClass, cmdBrowserShown);
                }
                handAddress();
            } else {
                startBrowserThen([this] {
                    winbus::postCommand(mainWindowClass, cmdBrowserShown);
                    handAddress();
                });
            }
            return;
        case What::Reveal:
            if (winbus::find(windowClass))
                finish(winbus::postCommand(windowClass, cmdShow));
            else
                startBrowserThen([this] { finish(winbus::postCommand(windowClass, cmdShow)); });
            return;
        case What::Hide:
            finish(winbus::postCommand(windowClass, cmdHide));
            return;
        case What::Close:
            finish(winbus::postCommand(windowClass, cmdClose));
            return;
        }
    }

private:
    void handAddress()
    {
        using namespace browser;
        // The text goes first because the go command carries no address. The command is posted
        // even when the text found no window, but success needs both.
        const bool found = winbus::setText(windowClass, addressControl, address_);
        finish(winbus::postCommand(windowClass, cmdGo) && found);
    }

    // Starts the browser and goes on once its window answers, or after the start wait in
    // any case (the next steps then find no window and send nothing).
    void startBrowserThen(std::function<void()> then)
    {
        launch(browser::program);
        // Without a dispatcher a timer would never fire, so this thread blocks, and then runs
        // before the call returns.
        if (!QThread::currentThread()->eventDispatcher()) {
            winbus::waitForWindow(browser::windowClass, browser::startWaitMs);
            then();
            return;
        }
        then_ = std::move(then);
        deadline_ = QDeadlineTimer(browser::startWaitMs);
        poll_ = new QTimer(this);
        poll_->setInterval(PollMs);
        connect(poll_, &QTimer::timeout, this, [this] {
            if (winbus::find(browser::windowClass) || deadline_.hasExpired()) {
                // Stopped before going on, so that the next steps run only once.
                poll_->stop();
                then_();
            }
        });
        poll_->start();
    }

    // Ends the hand-off: reports, schedules its own deletion and starts the one behind it.
    void finish(bool found)
    {
        // Set before the callback, which may ask for another hand-off; enqueue then sees this one
        // as finished and does not chain behind it.
        finished_ = true;
        QPointer<HandOff> next = next_;
        if (done_)
            done_(found);
        deleteLater();
        if (next)
            next->run();
    }

    What what_;
    QString address_;
    BrowserDone done_;
    std::function<void()> then_;
    QTimer* poll_ = nullptr;
    QDeadlineTimer deadline_;
    // A guarded pointer, so a follower that has been deleted is skipped.
    QPointer<HandOff> next_;
    bool finished_ = false;
};

// The last hand-off asked for on this thread; a new one waits for it.
thread_local QPointer<HandOff> lastHandOff;

void enqueue(What what, const QString& address, BrowserDone done)
{
    auto* job = new HandOff(what, address, std::move(done));
    QPointer<HandOff> previous = lastHandOff;
    // Set before run, which may finish at once and call back into enqueue.
    lastHandOff = job;
    if (previous && !previous->finished())
        previous->setNext(job);
    else
        job->run();
}

} // namespace

// The callback may run before this returns, namely when nothing is queued and the window is
// already there.
void showInBrowser(const QString& address, BrowserDone done)
{
    enqueue(What::Show, address, std::move(done));
}

void hideBrowser(BrowserDone done)
{
    enqueue(What::Hide, {}, std::move(done));
}
void showBrowser(BrowserDone done)
{
    enqueue(What::Reveal, {}, std::move(done));
}
void closeBrowser(BrowserDone done)
{
    enqueue(What::Close, {}, std::move(done));
}

} // namespace tv
