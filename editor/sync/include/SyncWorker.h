#pragma once
// The transfers of one synchronisation, run on a thread of its own. It never touches the
// FTP client, the request queue or any window: it asks for FTP requests and request lines
// through its signals (queued to the session on the owner's thread) and waits for their ends
// on two events. It works on its own copies of the product flags and the two logs, so that
// the window thread can go on painting the list; the session puts them back into the store
// once the thread has ended.

#include "FilesLog.h"
#include "Locations.h"
#include "PublishedLog.h"
#include "SyncEvent.h"
#include "SyncPlan.h"
#include "SyncSettings.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <atomic>

namespace tv::editor
{

class ProductStore;

class SyncWorker : public QObject
{
    Q_OBJECT
public:
    // Values the events carry besides 0 (success) and FTP error codes.
    static constexpr int kCancelled = -1;
    static constexpr int kRefused = -2; // the FTP client would not take the request
    static constexpr int kNotSent = -3; // a request line was dropped

    enum class Outcome { Done, Failed, Cancelled };

    SyncWorker(ProductStore& store, SyncPlan plan, SyncSettings settings);

    // The whole run; returns when it has ended (emits ended first).
    void run();
    // Asks the run to stop after the step in progress; wakes its waits.
    void stop();
    // After the run: the product flags and both logs as the run left them, into the store
    // (whose list has not changed meanwhile).
    void applyTo(ProductStore& store) const;

    SyncEvent ftpDone;  // an FTP request ended: 0 or its error code
    SyncEvent lineDone; // a request line was sent (0) or dropped

signals:
    void ftpRequest(const QString& name, int operation);
    void lineRequest(const QByteArray& buffer);
    void status(const QString& text);
    void overallStepped();
    void actionProgress(int position, int maximum);
    void ended(tv::editor::SyncWorker::Outcome outcome, const QString& errorText);
    // A request with a value out of range ("Error: \"ProductSend()\" - invalid parameter
    // encountered."): told in a message box titled "Error"; the run then fails.
    void invalidParameter(const QString& text);

private:
    bool uploadItemFile(const FileStamp& stamp);
    bool sendRecord(ProductRecord& product);
    bool withdraw(const ProductRecord& logged);
    bool finalUploads();
    // Waits for the FTP request; false (with the error kept) when it failed.
    bool ftp(const QString& name, int operation);
    // The request's end: 0, an FTP error code, kCancelled, kRefused, or kNotSent (no end
    // within the wait).
    int ftpResult(const QString& name, int operation);
    bool line(const QByteArray& buffer);
    bool fail(const QString& text);
    bool stopped() const { return stop_.load(); }
    void setReadOnly(const QString& name, bool readOnly);
    void setAllReadOnly(bool readOnly);

    const SyncPlan plan_;
    const SyncSettings settings_;
    const QString www_, pronPath_;
    std::vector<ProductRecord> records_;
    PublishedLog published_;
    FilesLog files_;
    const Locations locations_;
    std::atomic<bool> stop_{false};
    QSet<QString> uploaded_; // lower-case names uploaded in this run
    QString error_;
};

} // namespace tv::editor
