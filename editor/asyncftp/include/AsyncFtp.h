#pragma once
// The event-driven FTP client of the product list editor and the ID viewer. It runs on the
// thread that owns it, driven only by socket and timer signals (no blocking waits), performs
// one file operation per request inside the user's own folder on the service's FTP host, and
// keeps the logged-in control connection for the next request (editor variant).
//
// Typical use:
//     AsyncFtp ftp(AsyncFtp::Variant::Editor);
//     ftp.configure(settings.ftpHost, settings.ftpUser, settings.ftpPassword, tovletNumber);
//     ftp.setFolders(tv::wwwDir() + '/', settings.memberDirectory);
//     connect(&ftp, &AsyncFtp::finished, ...);           // one call per accepted request
//     ftp.request("index.htm", AsyncFtp::UploadText);
//
// A request logs in when no connection is open (USER, PASS), enters the member directory
// (CWD), creates and enters the user folder (MKD and PWD together, then CWD) and then runs
// its operation: PORT, TYPE (MODE S) and STOR or RETR, each sent after the answer to the one
// before, or DELE, or RMD. Data connections are active (PORT): the host connects to a port the
// client listens on, and only a connection from the host's own address is taken.

#include "FtpReplyReader.h"

#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSaveFile>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>
#include <memory>

namespace tv::editor
{

class AsyncFtp : public QObject
{
    Q_OBJECT
public:
    // The editor variant uploads, deletes and keeps its connection; the ID viewer variant
    // downloads, deletes and quits the connection after each download.
    enum class Variant { Editor, IdViewer };

    // Operation codes of a request.
    enum Operation {
        UploadText = 1,      // TYPE A, STOR (editor)
        UploadBinary = 2,    // TYPE I, STOR (editor)
        Delete = 3,          // DELE (both)
        RemoveDirectory = 4, // RMD (both)
        DownloadText = 5,    // TYPE A, MODE S, RETR (ID viewer)
        DownloadBinary = 6,  // TYPE I, MODE S, RETR (ID viewer)
    };

    // Error codes a request ends with; errorText() gives what the editor shows for them.
    enum Error {
        SelectFailed = 2,       // kept for the table; sockets here cannot fail that way
        ConnectFailed = 3,      // host not found, refused, or the connection broke while logging in
        DefaultDirectory = 4,   // the member directory or the user folder could not be entered
        WrongLogin = 5,         // user name or password refused
        StartupFailed = 6,      // kept for the table
        WrongVersion = 7,       // kept for the table
        ReceiveFailed = 8,      // download failed
        SendFailed = 9,         // upload failed (also: the local file cannot be read)
        ConnectionProblem = 10, // 425, 426, 532, or the host closed the connection
        DeleteFailed = 11,      // DELE could not be sent
        TimedOut = 12,          // the 121st tick of the request's timer
        FileEmpty = 14,         // the download carried no bytes
        FileNotFound = 15,      // 550 to RETR
    };

    // Progress steps of the ID viewer variant (stepReported).
    enum Step {
        DownloadRequested = 1,
        CommandsSent = 2,
        ReplyHandled = 3,
        StepFileEmpty = 4,
        StepFileNotFound = 5,
        ConnectionClosed = 6,
        Receiving = 8,
        PieceWritten = 9,
        DownloadComplete = 10,
        DownloadFailed = 11,
    };

    // Files are read and sent in blocks of this size; one progress step per block.
    static constexpr int kBlockSize = 512;
    // A request's timer ends it at this tick.
    static constexpr int kTimeoutTicks = 121;

    explicit AsyncFtp(Variant variant, QObject* parent = nullptr);
    ~AsyncFtp() override;
    AsyncFtp(const AsyncFtp&) = delete;
    AsyncFtp& operator=(const AsyncFtp&) = delete;

    Variant variant() const { return variant_; }

    // The host (name or dotted address), the account and the user folder (the Tovlet
    // number). False, keeping nothing, when host, user or password is empty, the number is
    // negative, or a text holds a line break or another control character.
    bool configure(const QString& host, const QString& user, const QString& password,
                   qint64 tovletNumber);
    // The local folder that file names are taken from and written to (any of the system's
    // spellings, such as "C:\Tovera\www\"; 600 characters or more leave it empty) and the
    // absolute member directory on the host (600 characters or more, or a control character,
    // leave it empty: the user folder is then made where the login lands; ".." goes up).
    void setFolders(const QString& localFolder, const QString& memberDirectory);
    // The host's control port (21 unless a test or the settings say otherwise).
    void setPort(quint16 port) { port_ = port; }
    // The local address that outgoing connections and the data listener use (null: any).
    void setBindAddress(const QHostAddress& address) { bindAddress_ = address; }
    // The length of one tick of the request timers, 1000 ms unless a test shortens it. The
    // editor variant's delete ticks ten times as fast.
    void setTickInterval(int ms);

    // Starts a request: a plain file name (no folder part) inside the local folder and the
    // user folder, and an operation of this variant. At once when the connection is logged
    // in and idle, else after connecting. Returns false, and emits nothing, when the request
    // is refused: not configured, another request still runs, an operation of the other
    // variant, or a name with a folder part, "." or "..", or a control character.
    bool request(const QString& fileName, int operation);
    // Ends everything at once: QUIT, all sockets closed, a partial download discarded, the
    // progress reset. The running request, if any, ends without a finished signal.
    void cancel();

    bool busy() const { return operation_ != 0; }
    bool loggedIn() const { return phase_ == Phase::Ready; }

    // The text the editor shows for an error code: "FTP time out" for 12, "Unidentified FTP
    // error: %d" for a code without a text of its own.
    static QString errorText(int code);

signals:
    // The end of an accepted request: success, or failure with an Error code.
    void finished(bool success, int error);
    // ID viewer variant: the progress steps of a download (Step).
    void stepReported(int step);
    // Editor variant: the status texts ("Connecting to Tovera FTP...", "Sending file:
    // \"name\"", ...). Only texts that arise while a request runs are sent.
    void statusText(const QString& text);
    // Editor variant: the progress bar; an upload's maximum is its size / 512 + 1, a
    // delete's 1; position 0 when a request ends.
    void progressChanged(int position, int maximum);

private:
    enum class Phase {
        Idle,       // no connection
        Connecting, // looking up the host and connecting
        LoggingIn,  // greeting, USER, PASS
        Entering,   // CWD member directory, MKD and PWD, CWD user folder
        Ready,      // logged in and in the user folder
    };
    // The command each expected reply answers.
    enum class Command {
        Greeting,
        User,
        Pass,
        MemberDir,
        Mkd,
        Pwd,
        UserDir,
        Port,
        Type,
        Mode,
        Stor,
        Retr,
        Dele,
        Rmd,
        Quit
    };
    struct Pending {
        Command command;
        quint64 request; // the request it belongs to; replies of ended requests are ignored
    };

    void connectControl();
    void onControlConnected();
    void onControlReadyRead();
    void onControlClosed();
    void onControlError();
    void onTick();

    void handleFinal(int code, const QByteArray& text);
    void handlePreliminary(int code, const QByteArray& text);
    void handleReply(Command command, int code, const QByteArray& text);
    void loggedInNow();
    void startOperation();
    void startUpload();
    void startDownload();
    void startDelete();
    void startRemoveDirectory();
    bool openDataListener();
    QByteArray portCommand() const;
    void onDataConnection();
    void pumpUpload();
    void onDownloadData();
    void checkDownloadDone();
    void checkUploadDone();

    struct Queued {
        QByteArray line;
        Command command;
    };
    bool send(const QByteArray& line, Command command);
    // Sends the first command now and each further one after a 2xx reply to the one before:
    // a host may answer PORT only once its data connection stands, after later commands.
    bool sendInTurn(std::deque<Queued> commands);
    bool sendNextInTurn();
    void restartTimer(int interval);
    void status(const QString& text);
    void progress(int position, int maximum);
    void step(int code);
    void succeed();
    void fail(int error);
    // Ends the running request; the connection stays open when keepConnection and the
    // control connection is logged in and in step with its replies.
    void endRequest(bool success, int error, bool keepConnection);
    void closeData();
    void closeControl(bool sayQuit);

    const Variant variant_;
    QString host_, user_, password_, userFolder_, localFolder_, memberDirectory_;
    bool configured_ = false;
    quint16 port_ = 21;
    QHostAddress bindAddress_;
    int tickMs_ = 1000;

    Phase phase_ = Phase::Idle;
    std::unique_ptr<QTcpSocket> control_;
    FtpReplyReader reader_;
    std::deque<Pending> pending_;
    std::deque<Queued> inTurn_; // commands of the running transfer still to send
    quint64 requestSerial_ = 0;

    // The running request.
    int operation_ = 0;
    QString fileName_;
    QTimer timer_;
    int ticks_ = 0;
    int progressMax_ = 0;

    // Data connection of the running upload or download.
    std::unique_ptr<QTcpServer> listener_;
    std::unique_ptr<QTcpSocket> data_;
    bool transferAllowed_ = false; // the 1xx reply to STOR or RETR has come
    bool dataFinished_ = false;    // everything sent and closed, or everything received
    bool replyDone_ = false;       // the final 2xx reply to STOR or RETR has come
    std::unique_ptr<QFile> upload_;
    std::unique_ptr<QSaveFile> download_;
    qint64 announced_ = 0;
    qint64 received_ = 0;
};

} // namespace tv::editor
