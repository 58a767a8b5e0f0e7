#pragma once
// One synchronisation run, on the owner's (window) thread: it owns the FTP client (editor
// variant) and the request queue, starts the worker thread, carries the worker's requests to
// them and their ends back, and when the worker has ended closes the FTP connection, clears
// the run's marks and writes both logs whole, whatever the outcome. No widgets: the progress
// dialog follows its signals.
//
//     SyncPlan plan = SyncPlan::make(store);     // plan.steps() == 0: nothing to do
//     SyncSession session(store, plan, settings);
//     connect(&session, &SyncSession::finished, ...);
//     if (!session.start()) show(session.startError());

#include "AsyncFtp.h"
#include "EditorRequestQueue.h"
#include "SyncPlan.h"
#include "SyncSettings.h"
#include "SyncWorker.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <memory>

namespace tv::editor
{

class ProductStore;

class SyncSession : public QObject
{
    Q_OBJECT
public:
    using Outcome = SyncWorker::Outcome;

    SyncSession(ProductStore& store, SyncPlan plan, SyncSettings settings,
                QObject* parent = nullptr);
    ~SyncSession() override;

    // Checks that both logs can be written, configures the FTP client and starts the worker.
    // False, with startError() ("Could not open log file(s)!", ...), when it cannot begin;
    // nothing has been transferred then and finished() does not follow.
    bool start();
    QString startError() const { return startError_; }
    // Stops the worker after the step in progress; the FTP connection and the waiting
    // request lines are dropped at once, so that step ends now.
    void cancel();
    bool running() const { return thread_ && thread_->isRunning(); }
    int steps() const { return steps_; }

signals:
    void statusText(const QString& text);
    // "Completed so far": position of steps().
    void overallProgress(int position, int maximum);
    // "Current action": the FTP client's blocks, or the two steps of a product send.
    void actionProgress(int position, int maximum);
    // The logs are written; errorText is what the dialog shows in red for a failed run.
    void finished(tv::editor::SyncWorker::Outcome outcome, const QString& errorText);
    void invalidParameter(const QString& text);

private:
    void onWorkerEnded(Outcome outcome, const QString& errorText);

    ProductStore& store_;
    SyncSettings settings_;
    int steps_ = 0;
    int done_ = 0;
    QString startError_;
    AsyncFtp ftp_{AsyncFtp::Variant::Editor};
    std::unique_ptr<EditorRequestQueue> queue_;
    std::unique_ptr<SyncWorker> worker_;
    std::unique_ptr<QThread> thread_;
};

} // namespace tv::editor
