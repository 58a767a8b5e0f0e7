// The offline message store on the FTP host: one folder per Tovlet holding the waiting flag
// "Me.tvm" and the message files, collected into the Message folder.

#include "FtpState.h"

#include "tv/InstallRoot.h"
#include "tv/TextFile.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>

namespace
{

using namespace tvftp;

constexpr qsizetype kCredential = 79;
constexpr qsizetype kListingLine = 180;

QByteArray field(const char* text)
{
    return QByteArray(text ? text : "").left(kCredential);
}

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

// Writes the local waiting flag and stores it on the host, in ASCII.
void sendFlag(TvProgress* w, const char* value)
{
    tv::writeBinaryFile(localFile("Me.tvm"), value);
    login_send(w, "Me.tvm", 'A');
}

} // namespace

extern "C" {

int func32_SendOffLineMessage(TvProgress* w, const char* host, const char* user,
                              const char* password, const char* folder, const char* voiceFile,
                              const char* textFile)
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
    if (voiceFile && *voiceFile)
        login_send(w, voiceFile, 'I');
    if (textFile && *textFile)
        login_send(w, textFile, 'I');
    sendFlag(w, "1");
    QFile::remove(localFile("Me.tvm"));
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
    if (DoDirList(w, st.ctrl, "LIST") != 2) {
        close_fx(w);
        return 0;
    }
    QSaveFile list(localFile("Message.tvm"));
    if (!list.open(QIODevice::WriteOnly)) {
        close_fx(w);
        return 0;
    }
    list.write(tv::toCrLf("Yes\n"));

    const QString listing = localFile("Vjunk");
    if (const auto lines = tv::readLines(listing, kListingLine)) {
        const QByteArray matches[2] = {QByteArray(match1 ? match1 : ""),
                                       QByteArray(match2 ? match2 : "")};
        QSet<QByteArray> received;
        for (QByteArray line : *lines) {
            if (!line.startsWith('-') && !line.startsWith('f'))
                continue;
            const QByteArray name(FindName(line.data()));
            // A name that would land outside the Message folder is left on the host.
            if (!plainName(name)) {
                show(w, "Skipped a listing name");
                continue;
            }
            for (const QByteArray& match : matches) {
                if (!name.contains(match))
                    continue;
                // Only a file that arrived whole is taken off the host.
                if (retrieveWhole(w, name.constData())) {
                    DoDELE(w, st.ctrl, name.constData());
                    received.insert(name);
                }
                if (received.contains(name))
                    list.write(tv::toCrLf(":" + name + "\n"));
            }
        }
        QFile::remove(listing);
        sendFlag(w, "0");
    }
    const bool written = list.commit();
    close_fx(w);
    QFile::remove(localFile("Me.tvm"));
    return written ? 1 : 0;
}

int func32_ChakOffLineMessage(TvProgress* w, const char* host, const char* user,
                              const char* password, const char* folder)
{
    Lock l(state().lock);
    WindowScope ws(w);
    if (start(w, host, user, password) != 1)
        return 0;
    if (!remote_cwd_fx(w, folder)) {
        close_fx(w);
        return 0;
    }
    const QString flag = localFile("Me.tvm");
    int result = 0;
    if (retrieveWhole(w, "Me.tvm")) {
        const auto bytes = tv::readFile(flag);
        result = bytes && bytes->left(3).startsWith('1') ? 1 : 0;
    }
    QFile::remove(flag);
    close_fx(w);
    return result;
}

int func32_GetOffLinePron(TvProgress* w, const char* host, const char* user, const char* password,
                          const char* folder)
{
    Lock l(state().lock);
    WindowScope ws(w);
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
