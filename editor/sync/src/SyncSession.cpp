/*
 * Connects a worker thread that blocks on its waits with the FTP client and the request queue,
 * which live on the owner's thread. The worker's signals start a request or queue a line here, and
 * the result goes back by setting one of the worker's events. The owner's event loop must
 * therefore keep running during a run, or the requests never start and the worker's waits expire.
 * The store's list and logs are updated only after the worker thread has ended.
 */
#include "SyncSession.h"

#include "ProductStore.h"

#include <QFile>

namespace tv::editor
{

namespace
{

// Opens for writing without truncating: the logs are only replaced whole at the end, so a
// run that breaks off never leaves them empty.
bool writable(const QString& path)
{
    QFile f(path);
    const bool existed = f.exists();
    const bool ok = f.open(QIODevice::ReadWrite);
    f.close();
    // Opening for read and write creates a missing file; it is removed again so that the check
    // leaves no empty log behind.
    if (ok && !existed)
        f.remove();
    return ok;
}

} // namespace

SyncSession::SyncSession(ProductStore& store, SyncPlan plan, SyncSettings settings, QObject* parent)
    : QObject(parent), store_(store), settings_(std::move(settings)), steps_(plan.steps())
{
    const tv::ServiceSettings& s = settings_.service;
    queue_ = std::make_unique<EditorRequestQueue>(s.requestHost, s.requestPort, s.bindHostAddress(),
                                                  this);
    queue_->setTimeout(settings_.requestWaitMs);
    worker_ = std::make_unique<SyncWorker>(store_, std::move(plan), settings_);

    // The worker emits from its own thread: these connections queue to this thread.
    connect(worker_.get(), &SyncWorker::ftpRequest, this, [this](const QString& name, int op) {
        // A refusal is answered at once, so the worker does not sit out its whole FTP wait.
        if (!ftp_.request(name, op))
            worker_->ftpDone.set(SyncWorker::kRefused);
    });
    connect(worker_.get(), &SyncWorker::lineRequest, this,
            [this](const QByteArray& buffer) { queue_->queue(buffer); });
    connect(worker_.get(), &SyncWorker::status, this, &SyncSession::statusText);
    connect(worker_.get(), &SyncWorker::invalidParameter, this, &SyncSession::invalidParameter);
    connect(worker_.get(), &SyncWorker::actionProgress, this, &SyncSession::actionProgress);
    connect(worker_.get(), &SyncWorker::overallStepped, this,
            [this] { emit overallProgress(++done_, steps_); });
    // onWorkerEnded waits for the thread that emits this signal, so it must never run on that
    // thread: it would wait for itself.
    connect(worker_.get(), &SyncWorker::ended, this, &SyncSession::onWorkerEnded,
            Qt::QueuedConnection);

    // Results go back through events and not signals, because the worker thread is blocked in a
    // wait and processes no queued calls.
    connect(&ftp_, &AsyncFtp::finished, this,
            [this](bool ok, int error) { worker_->ftpDone.set(ok ? 0 : error); });
    connect(&ftp_, &AsyncFtp::statusText, this, &SyncSession::statusText);
    connect(&ftp_, &AsyncFtp::progressChanged, this, &SyncSession::actionProgress);
    connect(queue_.get(), &EditorRequestQueue::requestDone, this,
            [this](bool sent) { worker_->lineDone.set(sent ? 0 : SyncWorker::kNotSent); });
}

SyncSession::~SyncSession()
{
    if (thread_) {
        // Wakes the worker's waits. The thread uses worker_ through a plain pointer, so it has to
        // end before the members are destroyed.
        worker_->stop();
        thread_->wait();
    }
}

bool SyncSession::start()
{
    if (!writable(store_.publishedLogPath()) || !writable(store_.filesLogPath())) {
        startError_ = QStringLiteral("Could not open log file(s)!");
        return false;
    }
    const tv::ServiceSettings& s = settings_.service;
    ftp_.setPort(s.ftpPort);
    ftp_.setBindAddress(s.bindHostAddress());
    ftp_.setTickInterval(settings_.ftpTickMs);
    ftp_.setFolders(store_.wwwDir() + u'/', s.memberDirectory);
    if (!ftp_.configure(s.ftpHost, s.ftpUser, s.ftpPassword, settings_.number)) {
        startError_ = AsyncFtp::errorText(AsyncFtp::WrongLogin);
        return false;
    }
    // Owed until the run has made its final uploads, also across a crash.
    store_.setFinalUploadsOwed(true);
    // Sent before the thread starts, so that position 0 comes ahead of any step the worker
    // reports.
    emit statusText(QStringLiteral("Initializing synchronization..."));
    emit overallProgress(0, steps_);
    thread_.reset(QThread::create([worker = worker_.get()] { worker->run(); }));
    thread_->start();
    if (!thread_->isRunning() && thread_->isFinished()) {
        startError_ = QStringLiteral("Failed to create sybcronization thread");
        return false;
    }
    return true;
}

void SyncSession::cancel()
{
    if (!running())
        return;
    // The stop flag is set first: whatever end the dropped connection then reports, the run
    // finishes as Cancelled and not as Failed.
    worker_->stop();
    ftp_.cancel();
    queue_->clear();
}

void SyncSession::onWorkerEnded(Outcome outcome, const QString& errorText)
{
    // The worker emits its end from inside run(), so the thread may still be finishing; its copies
    // are read only after it is gone.
    if (thread_)
        thread_->wait();
    ftp_.cancel();
    queue_->clear();
    // The worker's copies still carry the marks of the run, so they are cleared after the copy and
    // before the logs are saved.
    worker_->applyTo(store_);
    clearSyncMarks(store_);
    store_.publishedLog().save(store_.publishedLogPath());
    store_.filesLog().save(store_.filesLogPath());
    // After a failed or cancelled run the final uploads stay owed, and the next plan has at least
    // those 3 steps.
    if (outcome == Outcome::Done)
        store_.setFinalUploadsOwed(false);
    store_.listChanged(); // the products' flags changed
    emit finished(outcome, errorText);
}

} // namespace tv::editor
