#include "tv/RunFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace tv
{

namespace
{
// The file inside a run folder that its run holds locked while it lives.
const QString OwnerFile = QStringLiteral(".owner");
// A folder without an owner file may be one whose run is just making it.
constexpr qint64 UnownedGraceSecs = 60;
} // namespace

RunFolder::RunFolder(const QString& parent, const QString& prefix)
{
    QDir().mkpath(parent);
    sweep(parent, prefix);
    dir_ = std::make_unique<QTemporaryDir>(parent + u'/' + prefix + QStringLiteral("XXXXXX"));
    if (!dir_->isValid())
        return;
    owner_ = std::make_unique<QLockFile>(dir_->filePath(OwnerFile));
    owner_->setStaleLockTime(0);
    if (!owner_->tryLock(0))
        owner_.reset();
}

RunFolder::~RunFolder()
{
    if (owner_)
        owner_->unlock();
    owner_.reset();
    dir_.reset(); // removes the folder
}

bool RunFolder::isValid() const
{
    return dir_ && dir_->isValid();
}

QString RunFolder::path() const
{
    return isValid() ? dir_->path() : QString();
}

int RunFolder::sweep(const QString& parent, const QString& prefix)
{
    int removed = 0;
    const QFileInfoList folders = QDir(parent).entryInfoList(
        {prefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& folder : folders) {
        if (folder.isSymLink())
            continue;
        const QString ownerPath = folder.filePath() + u'/' + OwnerFile;
        if (QFileInfo::exists(ownerPath)) {
            // Only a lock whose process is gone is stale, however old a live run is.
            QLockFile owner(ownerPath);
            owner.setStaleLockTime(0);
            if (!owner.tryLock(0))
                continue;
            owner.unlock();
        } else if (folder.lastModified().secsTo(QDateTime::currentDateTime()) < UnownedGraceSecs) {
            continue;
        }
        if (QDir(folder.filePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

} // namespace tv
