#pragma once
// The messages center's engine: the list of messages kept on this machine, collecting new
// ones from the FTP host, opening and deleting them. No widgets; the window follows its
// signals and decides what the user sees.
//
// Files, all in the Message folder: "Filelist.tvm" (the list), "Message.tvm" (what the last
// collection brought), the message files. What a collection brought is in "Filelist.tvm"
// before "Message.tvm" is deleted, so a crash between the two never loses a message.
// "Left.tvm" keeps the names of the files on the host that are not messages of the suite and
// that the user has been told of (one "!" line each), so each is named once.

#include "FtpJob.h"
#include "MessageList.h"

#include <QObject>
#include <QString>
#include <optional>

namespace tv::messages
{

struct FtpAccount {
    QByteArray host, user, password;
};

class MessageCenter : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxText = 256;

    MessageCenter(QString messageDir, FtpAccount account, QByteArray ownNumber,
                  QObject* parent = nullptr);

    const MessageList& list() const { return list_; }
    QString messageDir() const { return dir_; }
    QString filelistPath() const;
    QString collectedPath() const;
    QString leftPath() const;

    // Loads "Filelist.tvm" (after taking in a "Message.tvm" left by a collection that was
    // never read) without asking the host.
    void loadKept();

    // Collects from the own folder on the host. The first check of a session takes in what
    // it brought, then the kept list; a later one adds what it brought to the list. Then
    // "Filelist.tvm" is written and checkFinished follows. False while a check runs.
    bool startCheck();
    bool checking() const { return job_.running(); }
    // Blocks until a check under way has ended.
    void waitForCheck() { job_.wait(); }

    // The text of a text message: at most 256 characters, line ends as typed. nullopt when
    // the file cannot be read.
    std::optional<QString> readText(const QByteArray& fileName) const;
    // The path of a message file; empty when the name is not a plain file name.
    QString filePath(const QByteArray& fileName) const;
    // Marks the entry read.
    void markRead(const QByteArray& fileName) { list_.markRead(fileName); }
    bool setDeleteMark(const QByteArray& fileName, bool marked)
    {
        return list_.setDeleteMark(fileName, marked);
    }
    // Deletes the file and the entry of every message with the delete mark, writes the list;
    // the number of entries removed.
    int deleteMarked();
    // Writes "Filelist.tvm" from the list.
    bool save() const { return list_.write(filelistPath()); }

signals:
    void progress(const QString& text);
    // ftpOk false: the library reported a failure ("FTP Get error"). `added` counts the
    // messages the collection brought (new or again new). `leftOnHost` names the files the
    // collection left on the host as not messages of the suite that no check named before.
    void checkFinished(bool ftpOk, int added, const QByteArrayList& leftOnHost);

private:
    void collected(int result);
    void absorbLeftover();
    QByteArrayList takeLeftOnHost();

    QString dir_;
    FtpAccount account_;
    QByteArray ownNumber_;
    MessageList list_;
    FtpJob job_;
    bool firstCheck_ = true;
};

} // namespace tv::messages
