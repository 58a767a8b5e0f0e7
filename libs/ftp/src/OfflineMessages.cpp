// The offline message store on the FTP host: one folder per Tovlet holding the waiting flag
// "Me.tvm" and the message files, collected into the Message folder.
//
// Every call works through local files of its own (a unique name in the Message folder,
// removed when the call ends): the messages center, any number of send windows and the main
// client's background check may run at once in different programs without one of them
// overwriting another's copy of "Me.tvm" or of the listing.

#include "FtpReply.h"
#include "FtpState.h"

#include "tv/InstallRoot.h"
#include "tv/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace
{

using namespace tvftp;

constexpr qsizetype kCredential = 79;
constexpr qsizetype kListingLine = 180;
// No file of the store comes near this (a voice message is at most 136 blocks of 70 bytes, a
// text 256 characters); a bigger one is not taken, so no host can fill the disk.
constexpr qint64 kMaxStoreFile = 1024 * 1024;

// A name as a "!" line shows it: cut to what a list line holds.
QByteArray shownName(const QByteArray& name)
{
    return name.size() <= kMaxMessageName ? name : name.left(kMaxMessageName - 3) + "...";
}

QByteArray field(const char* text)
{
    return QByteArray(text ? text : "").left(kCredential);
}

// A local working file of one call in the Message folder, removed when the call ends.
class WorkFile
{
public:
    explicit WorkFile(const char* stem)
        : file_(tv::localPath(u"C:/Tovera/Message/") + QLatin1String(stem) +
                QStringLiteral(".XXXXXX.work"))
    {
        if (file_.open()) {
            name_ = QFile::encodeName(QFileInfo(file_.fileName()).fileName());
            file_.close();
        }
    }
    bool ok() const { return !name_.isEmpty() && tv::isPlainFileName(name_); }
    const char* name() const { return name_.constData(); }
    QString path() const { return file_.fileName(); }

private:
    QTemporaryFile file_;
    QByteArray name_;
};

// Starts the network and logs in: 1 connected, 0 not connected, -1 no network.
int start(TvProgress* w, const char* host, const char* user, const char* password)
{
    if (!func32_Internet_Init(w))
        return -1;
    auto& st = state();
    st.host = field(host);
    st.user = field(user);
    st.password = field(password);
    st.account = st.user;
    return connect_fx(w);
}

// Stores the waiting flag "Me.tvm" on the host, in ASCII, from a working file of this call.
bool sendFlag(TvProgress* w, const char* value)
{
    show(w, "Sending Data To Tovera");
    WorkFile flag("Me");
    QFile out(flag.path());
    if (!flag.ok() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(value) != qint64(qstrlen(value))) {
        show(w, "Failed to Open File");
        return false;
    }
    out.close();
    return SendFile(w, state().ctrl, "STOR Me.tvm", flag.name(), 'A') == 2;
}

// STOR of the local file `localName` under `remoteName`; a missing or empty name sends nothing.
void sendMessageFile(TvProgress* w, const char* localName, const char* remoteName)
{
    if (!localName || !*localName)
        return;
    if (!remoteName || !*remoteName)
        remoteName = localName;
    show(w, "Sending Data To Tovera");
    if (!tv::isPlainFileName(localName) || !tv::isPlainFileName(remoteName)) {
        show(w, "Failed to Open File");
        return;
    }
    char text[1024];
    const int n = std::snprintf(text, sizeof text, "STOR %s", remoteName);
    if (n < 0 || n >= int(sizeof text))
        return;
    SendFile(w, state().ctrl, text, localName, 'I');
}

// RETR of one message file into a working file, which replaces the local file of that name
// only once it arrived whole: a broken transfer never spoils a message kept from before.
bool collectFile(TvProgress* w, const QByteArray& name)
{
    WorkFile part("Part");
    if (!part.ok() || !retrieveWhole(w, name.constData(), part.name()))
        return false;
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(part.path().toStdU16String()),
                            std::filesystem::path(localFile(name).toStdU16String()), error);
    if (error) {
        show(w, "Failed to Open File...");
        return false;
    }
    return true;
}

} // namespace

extern "C" {

int func32_SendOffLineMessage(TvProgress* w, const char* host, const char* user,
                              const char* password, const char* folder, const char* voiceFile,
                              const char* textFile)
{
    return func32_SendOffLineMessageAs(w, host, user, password, folder, voiceFile, voiceFile,
                                       textFile, textFile);
}

int func32_SendOffLineMessageAs(TvProgress* w, const char* host, const char* user,
                                const char* password, const char* folder, const char* voiceLocal,
                                const char* voiceName, const char* textLocal, const char* textName)
{
    Lock l(state().lock);
    WindowScope ws(w);
    if (start(w, host, user, password) != 1)
        return 0;
    if (!remote_cwd_fx(w, folder)) {
        if (!func32_MakeDir2(w, folder) || !remote_cwd_fx(w, folder)) {
            close_fx(w);
            return 0;
        }
    }
    sendMessageFile(w, voiceLocal, voiceName);
    sendMessageFile(w, textLocal, textName);
    sendFlag(w, "1");
    close_fx(w);
    return 1;
}

int func32_GetOffLineMessage(TvProgress* w, const char* host, const char* user,
                             const char* password, const char* folder, const char* match1,
                             const char* match2)
{
    auto& st = state();
    Lock l(st.lock);
    WindowScope ws(w);
    ReadCap cap(kMaxStoreFile);
    const int started = start(w, host, user, password);
    if (started < 0)
        return 0;
    if (started == 0)
        return 1;
    if (!remote_cwd_fx(w, folder)) {
        close_fx(w);
        return 1;
    }
    DoPWD(w, st.ctrl);
    WorkFile listing("Vjunk");
    if (!listing.ok() || RetrieveFile(w, st.ctrl, "LIST", listing.name(), "", 'A') != 2) {
        close_fx(w);
        return 0;
    }
    bool everythingTaken = st.lastWhole;
    QSaveFile list(localFile("Message.tvm"));
    if (!list.open(QIODevice::WriteOnly)) {
        close_fx(w);
        return 0;
    }
    list.write(tv::toCrLf("Yes\n"));

    const auto lines = tv::readLines(listing.path(), kListingLine);
    QByteArrayList received; // in listing order, each once
    if (lines) {
        const QByteArray matches[2] = {QByteArray(match1 ? match1 : ""),
                                       QByteArray(match2 ? match2 : "")};
        QSet<QByteArray> taken, left;
        // A file that is not a message of the suite stays on the host and does not keep the
        // flag up: it is named on a "!" line (readers of the list skip such lines), once.
        const auto leave = [&](const QByteArray& name) {
            if (left.contains(name))
                return;
            left.insert(name);
            list.write(tv::toCrLf("!" + shownName(name) + "\n"));
        };
        for (const QByteArray& line : *lines) {
            const auto entry = listedEntry(line);
            if (!entry)
                continue;
            const QByteArray& name = entry->name;
            for (const QByteArray& match : matches) {
                if (!name.contains(match))
                    continue;
                if (!suiteMessage(*entry)) {
                    show(w, "Left a file that is not a message");
                    leave(name);
                    continue;
                }
                // A name holding both match texts is fetched once and listed twice.
                if (!taken.contains(name) && !left.contains(name)) {
                    ReadCap fileCap(messageSizeLimit(name));
                    st.lastCut = false;
                    if (collectFile(w, name)) {
                        taken.insert(name);
                        received.append(name);
                    } else if (st.lastCut) {
                        leave(name); // bigger than its listing said
                    } else {
                        everythingTaken = false;
                    }
                }
                if (taken.contains(name))
                    list.write(tv::toCrLf(":" + name + "\n"));
            }
        }
    }
    // The list of what arrived is on disk before anything leaves the host: a failure from
    // here on can leave a message twice, never lose one.
    const bool written = list.commit();
    if (written && lines) {
        for (const QByteArray& name : received)
            DoDELE(w, st.ctrl, name.constData());
        // The host keeps saying "waiting" while anything could not be taken.
        if (everythingTaken)
            sendFlag(w, "0");
    }
    close_fx(w);
    return written ? 1 : 0;
}

int func32_ChakOffLineMessage(TvProgress* w, const char* host, const char* user,
                              const char* password, const char* folder)
{
    Lock l(state().lock);
    WindowScope ws(w);
    ReadCap cap(kMaxStoreFile);
    if (start(w, host, user, password) != 1)
        return 0;
    if (!remote_cwd_fx(w, folder)) {
        close_fx(w);
        return 0;
    }
    WorkFile flag("Me");
    int result = 0;
    if (flag.ok() && retrieveWhole(w, "Me.tvm", flag.name())) {
        const auto bytes = tv::readFile(flag.path());
        result = bytes && bytes->left(3).startsWith('1') ? 1 : 0;
    }
    close_fx(w);
    return result;
}

int func32_GetOffLinePron(TvProgress* w, const char* host, const char* user, const char* password,
                          const char* folder)
{
    Lock l(state().lock);
    WindowScope ws(w);
    ReadCap cap(kMaxStoreFile);
    if (start(w, host, user, password) != 1)
        return 0;
    if (!remote_cwd_fx(w, folder)) {
        close_fx(w);
        return 0;
    }
    if (retrieveWhole(w, "Pron.tvr")) {
        // An existing web copy is kept; the fetched one then stays in the Message folder.
        const QString web = tv::wwwDir() + QStringLiteral("/Pron.tvr");
        if (!QFile::exists(web))
            QFile::rename(localFile("Pron.tvr"), web);
    }
    close_fx(w);
    return 0;
}

} // extern "C"
