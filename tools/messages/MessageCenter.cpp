/*
 * Keeps the message list in step with its files on disk and runs the collection from the FTP host.
 * A collection leaves its results in "Message.tvm"; collected() merges them into "Filelist.tvm"
 * and reports through checkFinished(). The collected file is removed only once the merged list is
 * written, so a failed write leaves it for absorbLeftover() to take in later.
 */
#include "MessageCenter.h"
#include "tv/CodePage.h"

#include "tv/TextFile.h"

#include <QFile>

namespace tv::messages
{

MessageCenter::MessageCenter(QString messageDir, FtpAccount account, QByteArray ownNumber,
                             QObject* parent)
    : QObject(parent), dir_(std::move(messageDir)), account_(std::move(account)),
      ownNumber_(std::move(ownNumber))
{
    connect(&job_, &FtpJob::progress, this, &MessageCenter::progress);
    connect(&job_, &FtpJob::finished, this, &MessageCenter::collected);
}

QString MessageCenter::filelistPath() const
{
    return dir_ + QStringLiteral("/Filelist.tvm");
}

QString MessageCenter::collectedPath() const
{
    return dir_ + QStringLiteral("/Message.tvm");
}

QString MessageCenter::leftPath() const
{
    return dir_ + QStringLiteral("/Left.tvm");
}

// Returns an empty path for a name that is not a plain file name, which readText() and
// deleteMarked() test before they touch the disk.
QString MessageCenter::filePath(const QByteArray& fileName) const
{
    if (!isPlainFileName(fileName))
        return {};
    return dir_ + u'/' + QFile::decodeName(fileName);
}

void MessageCenter::absorbLeftover()
{
    if (!QFile::exists(collectedPath()))
        return;
    MessageList kept;
    kept.load(filelistPath());
    kept.load(collectedPath(), ListFile::Collected);
    if (kept.write(filelistPath()))
        QFile::remove(collectedPath());
}

void MessageCenter::loadKept()
{
    absorbLeftover();
    list_.clear();
    list_.load(filelistPath());
}

bool MessageCenter::startCheck()
{
    if (job_.running())
        return false;
    // What an earlier collection brought and nobody read yet goes into the list first, so
    // this collection's "Message.tvm" cannot replace it.
    absorbLeftover();
    // The thread works on copies, and the raw pointers passed below stay valid because the lambda
    // owns the strings.
    const FtpAccount a = account_;
    const QByteArray folder = ownNumber_;
    return job_.start([a, folder](TvProgress* p) {
        return func32_GetOffLineMessage(p, a.host.constData(), a.user.constData(),
                                        a.password.constData(), folder.constData(), "tvv", "tvt");
    });
}

// Returns only names not reported before. If a was remembered and a and b are left now, it returns
// b and stores both; if only b is left next time, it returns nothing and forgets a.
QByteArrayList MessageCenter::takeLeftOnHost()
{
    if (!QFile::exists(collectedPath()))
        return {};
    const QByteArrayList left = MessageList::leftOnHost(collectedPath());
    QByteArrayList told;
    if (const auto lines = tv::readLines(leftPath()))
        for (const QByteArray& line : *lines)
            if (line.startsWith('!'))
                told << line.mid(1);
    QByteArrayList news;
    QByteArray text;
    for (const QByteArray& name : left) {
        if (!told.contains(name))
            news << name;
        text += '!' + name + '\n';
    }
    // Only what is still on the host is remembered: a name that comes back later is new.
    if (left.isEmpty())
        QFile::remove(leftPath());
    else
        tv::writeTextFile(leftPath(), text);
    return news;
}

void MessageCenter::collected(int result)
{
    // Has to come first, as it reads the collected file that is removed below.
    const QByteArrayList leftOnHost = takeLeftOnHost();
    int added = 0;
    // The first check rebuilds the list with the collected messages ahead of the kept ones; later
    // checks add to the list as it stands.
    if (firstCheck_) {
        firstCheck_ = false;
        list_.clear();
        added = list_.load(collectedPath(), ListFile::Collected);
        list_.load(filelistPath());
    } else {
        added = list_.load(collectedPath(), ListFile::Collected);
    }
    if (list_.write(filelistPath())) {
        QFile::remove(collectedPath());
        if (added > 0) {
            // The list as it is on disk, numbered in its order.
            list_.clear();
            list_.load(filelistPath());
        }
    }
    emit checkFinished(result != 0, added, leftOnHost);
}

std::optional<QString> MessageCenter::readText(const QByteArray& fileName) const
{
    const QString path = filePath(fileName);
    if (path.isEmpty())
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Written in text mode: a line end takes two bytes on disk and counts as one character.
    QByteArray bytes = f.read(2 * kMaxText);
    bytes.replace("\r\n", "\n");
    return tv::fromWire(bytes.left(kMaxText));
}

// Takes the marked entries out of the list first, then removes their files, and saves only if
// there were some. Returns the number of entries taken, whether or not each file could be removed.
int MessageCenter::deleteMarked()
{
    const std::vector<QByteArray> names = list_.takeMarked();
    for (const QByteArray& name : names) {
        const QString path = filePath(name);
        if (!path.isEmpty())
            QFile::remove(path);
    }
    if (!names.empty())
        save();
    return int(names.size());
}

} // namespace tv::messages
