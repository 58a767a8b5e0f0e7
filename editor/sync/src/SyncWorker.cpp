/*
 * Carries out a plan in a fixed order: each product's changed files and then its record, next the
 * withdrawals, next the file deletions, and last the three final uploads. Every transfer is
 * requested by a signal, after which the thread blocks on an event, so transfers go one at a time.
 * The first failure or a stop ends the run. Each finished step is entered at once in the worker's
 * own flags and logs, so a broken-off run keeps its progress and the next one plans only the rest.
 */
#include "SyncWorker.h"

#include "AsyncFtp.h"
#include "ProductPage.h"
#include "ProductStore.h"
#include "RequestLines.h"

#include <QFile>
#include <QSaveFile>

namespace tv::editor
{

namespace
{

const QString kNotCompleted = QStringLiteral("Synchronization not completed!");

bool writeWhole(const QString& path, const QByteArray& bytes)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves the earlier file as
    // it was.
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

} // namespace

SyncWorker::SyncWorker(ProductStore& store, SyncPlan plan, SyncSettings settings)
    : plan_(std::move(plan)), settings_(std::move(settings)), www_(store.wwwDir()),
      pronPath_(store.pronPath()), records_(store.list().records()),
      published_(store.publishedLog()), files_(store.filesLog()), locations_(store.locations())
{
}

void SyncWorker::applyTo(ProductStore& store) const
{
    auto& records = store.list().recordsForSync();
    // Flags are matched by position, so they are copied only if the list still has the same
    // length.
    if (records.size() == records_.size()) {
        for (size_t i = 0; i < records.size(); ++i)
            records[i].flags = records_[i].flags;
    }
    store.publishedLog() = published_;
    store.filesLog() = files_;
}

void SyncWorker::stop()
{
    // The flag is set before the events, so a worker woken by either of them already finds it.
    // Both are set because the worker may be waiting on either one.
    stop_ = true;
    ftpDone.set(kCancelled);
    lineDone.set(kCancelled);
}

bool SyncWorker::fail(const QString& text)
{
    // Only the first error is kept, as later ones may just follow from it. The result is false so
    // that callers can return it directly.
    if (error_.isEmpty())
        error_ = text;
    return false;
}

bool SyncWorker::ftp(const QString& name, int operation)
{
    const int result = ftpResult(name, operation);
    if (result == 0)
        return true;
    // These are the worker's own codes, not FTP errors, so errorText is not asked about them.
    if (result == kCancelled || result == kRefused || result == kNotSent)
        return fail(kNotCompleted);
    return fail(AsyncFtp::errorText(result));
}

int SyncWorker::ftpResult(const QString& name, int operation)
{
    if (stopped())
        return kCancelled;
    // Clears an end left over from an earlier request. It must come before the signal, since a
    // reset after it could wipe out the answer to this request.
    ftpDone.reset();
    emit ftpRequest(name, operation);
    return ftpDone.wait(settings_.ftpWaitMs).value_or(kNotSent);
}

bool SyncWorker::line(const QByteArray& buffer)
{
    // No error is recorded here, because run() reports a stopped run as Cancelled, without a text.
    if (stopped())
        return false;
    lineDone.reset();
    emit lineRequest(buffer);
    const std::optional<int> result = lineDone.wait(settings_.requestWaitMs);
    return result && *result == 0 ? true : fail(kNotCompleted);
}

void SyncWorker::setReadOnly(const QString& name, bool readOnly)
{
    constexpr QFile::Permissions kWrite =
        QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther;
    const QString path = www_ + u'/' + name;
    const QFile::Permissions p = QFile::permissions(path);
    // Only the owner's write permission comes back: it is the one the user had.
    QFile::setPermissions(path, readOnly ? p & ~kWrite : p | QFile::WriteOwner | QFile::WriteUser);
}

void SyncWorker::setAllReadOnly(bool readOnly)
{
    for (const PlanItem& item : plan_.items) {
        for (const auto& stamp : {item.pageUpload, item.pictureUpload}) {
            if (stamp)
                setReadOnly(stamp->name, readOnly);
        }
    }
}

bool SyncWorker::uploadItemFile(const FileStamp& stamp)
{
    // A file shared with an earlier item is already there: success without a transfer or a step,
    // which matches the plan's count of distinct files.
    if (!uploaded_.contains(stamp.name.toLower())) {
        const bool sent = ftp(stamp.name, AsyncFtp::UploadBinary);
        // Write access returns whether or not the upload worked, hence before the result is
        // checked.
        setReadOnly(stamp.name, false);
        if (!sent)
            return false;
        uploaded_.insert(stamp.name.toLower());
        // Logged as in use, so that the deletion loop of this same run passes over it.
        files_.put(FileEntry{mark::InUse, stamp});
        emit overallStepped();
    }
    return true;
}

bool SyncWorker::sendRecord(ProductRecord& product)
{
    emit status(QStringLiteral("Sending %1: \"%2\"").arg(QStringLiteral("product"), product.name));
    emit actionProgress(1, 2);
    const Locations& locations = locations_;
    const Location at = locations.resolve(Location{product.countryKey, product.cityId});
    const Country* country = locations.country(at.countryKey);
    const City* city = locations.city(at);
    ProductSendValues v;
    v.number = settings_.number;
    v.category = product.category;
    v.status = product.statusCode();
    // An unknown country becomes -1 and an unknown city an empty text; productSendBuffer refuses
    // both, so such a record is not sent.
    v.country = country ? country->index : -1;
    v.city = city ? city->name : QString();
    v.price = product.price;
    v.currency = int(product.currency);
    v.name = product.name;
    v.nickname = settings_.nickname;
    v.page = product.page;
    const auto buffer = productSendBuffer(v);
    if (const auto* invalid = std::get_if<InvalidRequest>(&buffer)) {
        emit invalidParameter(invalid->message);
        return fail(kNotCompleted);
    }
    if (!line(std::get<QByteArray>(buffer)))
        return false;
    // Cleared only once the line has gone out; after a failure the flag stays and the next run
    // sends the record again.
    product.flags &= ~flag::RecordChanged;
    ProductRecord copy = product;
    // The log keeps the resolved location, the one that was sent, which can differ from the
    // product's own keys.
    copy.countryKey = at.countryKey;
    copy.cityId = at.cityId;
    // Without the kept flag, the withdrawal loop in run() would take a newly logged record off the
    // service again.
    copy.flags = (copy.flags & ~flag::ChangeBits) | flag::SyncKept;
    auto& log = published_.records;
    if (ProductRecord* old = published_.find(product.name, product.category))
        *old = copy;
    else
        log.insert(log.begin(), copy);
    emit overallStepped();
    emit actionProgress(2, 2);
    return true;
}

bool SyncWorker::withdraw(const ProductRecord& logged)
{
    emit status(QStringLiteral("Deleting %1: \"%2\"").arg(QStringLiteral("product"), logged.name));
    emit actionProgress(0, 1);
    const auto buffer = withdrawalBuffer({settings_.number, logged.category, logged.name});
    if (const auto* invalid = std::get_if<InvalidRequest>(&buffer)) {
        emit invalidParameter(invalid->message);
        return fail(kNotCompleted);
    }
    if (!line(std::get<QByteArray>(buffer)))
        return false;
    emit actionProgress(1, 1);
    return true;
}

bool SyncWorker::finalUploads()
{
    const QString www = www_ + u'/';
    // A missing Id.tvr is no failure. Its step is still counted, so the bar reaches the plan's
    // total.
    if (QFile::exists(www + QStringLiteral("Id.tvr")) &&
        !ftp(QStringLiteral("Id.tvr"), AsyncFtp::UploadText))
        return false;
    emit overallStepped();

    if (plan_.index) {
        QFile id(www + QStringLiteral("Id.tvr"));
        // At most 65536 bytes are read, just to find the e-mail address; an unreadable file gives
        // an empty card.
        const QByteArray card = id.open(QIODevice::ReadOnly) ? id.read(64 * 1024) : QByteArray();
        IndexOwner owner{settings_.nickname, quint32(settings_.number), settings_.city,
                         settings_.country, idFileEmail(card)};
        // The log has already been through sends and withdrawals here, so the page lists what the
        // service holds after this run.
        if (writeWhole(www + QStringLiteral("index.htm"),
                       indexPageBytes(owner, published_.records)) &&
            !ftp(QStringLiteral("index.htm"), AsyncFtp::UploadText))
            return false;
    } else if (!ftp(QStringLiteral("index.htm"), AsyncFtp::Delete)) {
        return false;
    }
    emit overallStepped();

    if (writePron(pronPath_, published_.records) &&
        !ftp(QStringLiteral("Pron.tvr"), AsyncFtp::UploadText))
        return false;
    emit overallStepped();
    return true;
}

void SyncWorker::run()
{
    bool ok = true;
    auto& records = records_;

    // The files log will hold the stamps taken at planning. Write protection keeps a file from
    // being edited between planning's stamp and its upload, once the run has begun.
    setAllReadOnly(true);
    for (const PlanItem& item : plan_.items) {
        if (item.product < 0 || item.product >= int(records.size()))
            continue;
        ProductRecord& product = records[size_t(item.product)];
        if (item.pageUpload) {
            if (!uploadItemFile(*item.pageUpload)) {
                ok = false;
                break;
            }
            // Cleared for each product that shares the file, also when an earlier item did the
            // actual upload.
            product.flags &= ~flag::PageChanged;
        }
        if (item.pictureUpload) {
            if (!uploadItemFile(*item.pictureUpload)) {
                ok = false;
                break;
            }
            product.flags &= ~flag::PictureChanged;
        }
        // The record follows its files, so a failed page or picture upload stops the run before
        // the record is announced.
        if ((product.flags & flag::RecordChanged) && !sendRecord(product)) {
            ok = false;
            break;
        }
        // Catches a stop that came during an item that had nothing to transfer or whose last step
        // still succeeded.
        if (stopped()) {
            ok = false;
            break;
        }
    }
    // Also reached after a break, so files whose turn never came get their write access back.
    setAllReadOnly(false);

    auto& log = published_.records;
    // The index moves on only past records that stay. With A kept and B and C not, B is erased at
    // index 1, C slides into its place and is handled next.
    for (size_t i = 0; ok && i < log.size();) {
        if (log[i].flags & flag::SyncKept) {
            ++i;
            continue;
        }
        if (!withdraw(log[i])) {
            ok = false;
            break;
        }
        // Erased only after the withdrawal was sent; otherwise the record stays logged and the
        // next run tries again.
        log.erase(log.begin() + qsizetype(i));
        emit overallStepped();
    }

    auto& files = files_.entries;
    for (size_t i = 0; ok && i < files.size();) {
        if (files[i].mark != mark::Unused) {
            ++i;
            continue;
        }
        // A logged name that cannot name a file of the user folder (the client refuses it)
        // is dropped from the log like a deleted one.
        const int result = ftpResult(files[i].file.name, AsyncFtp::Delete);
        if (result != 0 && result != kRefused) {
            ok = false;
            fail(result == kCancelled || result == kNotSent ? kNotCompleted
                                                            : AsyncFtp::errorText(result));
            break;
        }
        files.erase(files.begin() + qsizetype(i));
        emit overallStepped();
    }

    ok = ok && !stopped() && finalUploads();
    // Checked before ok: a stop that arrives during the last upload still ends as Cancelled, even
    // if that upload succeeded.
    if (stopped())
        emit ended(Outcome::Cancelled, QString());
    else if (ok)
        emit ended(Outcome::Done, QString());
    else
        emit ended(Outcome::Failed, error_.isEmpty() ? kNotCompleted : error_);
}

} // namespace tv::editor
