#pragma once
// Showing web pages inside the suite: the page view of Tv_Browser (and of any window that
// previews a page), and the fetching underneath it.
//
// A Tovlet's personal web server answers a request with the raw bytes of the file and closes
// the connection: no status line, no headers. An ordinary web server answers with an HTTP
// status line and headers. Fetching therefore speaks HTTP/1.0 over a plain TCP socket, reads
// until the server closes, and then looks at what came back: a status line means HTTP, no
// status line means the bytes are the file itself.
//
// Pages never run scripts: the view only lays out HTML and pictures.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTextBrowser>
#include <QUrl>

#include <functional>
#include <vector>

class QTcpSocket;
class QTimer;

namespace tv
{

// ---- one request, one reply, connection closed by the server --------------------------

enum class ExchangeStatus {
    Ok,         // the server closed the connection after its reply
    Refused,    // no connection (refused, unreachable, host not found)
    TimedOut,   // connected but the server went quiet before closing
    TooLarge,   // the reply passed the size limit; what came so far is in `bytes`
    BadAddress, // no host or port to connect to
};

struct ExchangeResult {
    ExchangeStatus status = ExchangeStatus::Ok;
    QByteArray bytes;
    QString errorText; // the socket's own wording when there is one
};

struct ExchangeLimits {
    int connectTimeoutMs = 15000;
    int idleTimeoutMs = 20000; // no byte for this long ends the wait
    qsizetype maxBytes = 16 * 1024 * 1024;
    // Where outgoing connections leave from (the installation's BindAddress); null or Any:
    // wherever the system routes them.
    QHostAddress localAddress;
};

// Connects, sends `request`, gathers everything until the server closes. `finished` fires
// exactly once, always later than start() (never from inside it). Deleting the object
// aborts the exchange without a signal.
class RawExchange : public QObject
{
    Q_OBJECT
public:
    explicit RawExchange(QObject* parent = nullptr);
    ~RawExchange() override;

    void start(const QString& host, quint16 port, const QByteArray& request,
               ExchangeLimits limits = {});
    // Called after each read with everything so far; returning true ends the exchange as
    // if the server had closed (an HTTP reply whose length is known is whole before the
    // server lets go).
    void setCompleteCheck(std::function<bool(const QByteArray&)> check);

signals:
    void finished(const tv::ExchangeResult& result);

private:
    void finish(ExchangeStatus status, const QString& error = {});
    void onReadyRead();

    QTcpSocket* socket_ = nullptr;
    QTimer* timer_ = nullptr;
    QByteArray request_;
    QByteArray bytes_;
    ExchangeLimits limits_;
    std::function<bool(const QByteArray&)> complete_;
    bool connected_ = false;
    bool done_ = false;
};

// ---- what came back ----------------------------------------------------------------------

struct PageReply {
    bool headerless = true; // no status line: the bytes are the file itself
    int httpStatus = 0;     // 0 for header-less replies
    QByteArray contentType; // lower case, without parameters; empty when not given
    QByteArray charset;     // lower case; empty when not given
    QByteArray location;    // redirect target of a 3xx reply
    QByteArray body;
    bool truncated = false; // a length or chunk promised more than came
};

// Reads a whole reply. Pure: bytes in, reply out.
PageReply parseReply(QByteArrayView bytes);

// Whether an HTTP reply (status line, headers, a Content-Length or a closing chunk) has all
// its bytes already. Header-less replies are whole only when the server closes.
bool replyComplete(QByteArrayView bytes);

// The request line and headers sent for `url`: "GET <path> HTTP/1.0", Host, Connection:
// close. The path keeps "^" as it is (the personal web server reads page^nickname^number).
QByteArray buildRequest(const QUrl& url);

// What the bytes are, from the reply's type, the file name and the first bytes.
enum class ContentKind { Html, Text, Image, Other };
ContentKind sniffContent(QByteArrayView body, const QByteArray& contentType, const QString& path);

// Page bytes as text: the reply's charset, else a charset named in the page, else the
// suite's single-byte text. Zero bytes are dropped, and the binary trailer that product
// pages end with is cut off before it can reach the layout.
QString decodePage(QByteArray body, const QByteArray& charset);

// A product page ends with a 44-byte comment holding binary offsets.
bool hasPageTrailer(QByteArrayView body);

// Every picture a page names (img src, background attributes, CSS url()), in order, once.
QStringList pictureReferences(const QString& html);

// The page without its <script> blocks: nothing of a page's code reaches the view.
QString withoutScripts(const QString& html);

// The page made ready for the view's layout, which knows less HTML and CSS than the pages
// were written for: a row's align and valign go down to cells that have none of their own,
// style sheets lose the "<!--" "-->" that hid them from old browsers, and a "font" declaration
// without a size (which the layout would misread) becomes the font-family it names.
QString adaptForLayout(const QString& html);

// ---- fetching an address --------------------------------------------------------------------

enum class FetchStatus { Ok, HttpError, Refused, TimedOut, TooLarge, NotFound, Unsupported };

struct FetchResult {
    FetchStatus status = FetchStatus::Ok;
    QUrl url; // after redirects
    PageReply reply;
    QString message; // for the status line when status is not Ok
};

// Fetches an http: address (following up to five redirects) or reads a file: address.
// `finished` fires exactly once, always later than start().
class PageFetch : public QObject
{
    Q_OBJECT
public:
    explicit PageFetch(QObject* parent = nullptr);
    ~PageFetch() override;

    void start(const QUrl& url, ExchangeLimits limits = {});
    QUrl url() const { return url_; }

signals:
    void finished(const tv::FetchResult& result);

private:
    void request(const QUrl& url);
    void onExchange(const ExchangeResult& r);
    void finish(FetchResult result);

    QUrl url_;
    ExchangeLimits limits_;
    RawExchange* exchange_ = nullptr;
    int redirects_ = 0;
};

// The local file a file: address names. The suite's spellings of its install folder
// ("file:///C:/Tovera/Help/help11.htm") lead into the install root.
QString localFileFor(const QUrl& url);

// ---- the view ------------------------------------------------------------------------------

class PageView : public QTextBrowser
{
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);
    ~PageView() override;

    // Loads the address and makes it the current entry of the history.
    void load(const QUrl& url);
    QUrl url() const { return current_; }
    QString title() const { return title_; }
    bool isLoading() const { return loading_ != nullptr || !pending_.isEmpty(); }
    void stop();

    bool canGoBack() const { return index_ > 0; }
    bool canGoForward() const { return index_ + 1 < int(history_.size()); }

    void setLimits(ExchangeLimits limits) { limits_ = limits; }

    // A page's pictures are received within this many bytes together (each its share), and
    // the page's text with its pictures as laid out holds at most as many; a picture past
    // either is not shown. No page can make the view eat memory without end.
    static constexpr qint64 kDefaultPageTotalMax = 64 * 1024 * 1024;
    void setPageTotalMax(qint64 bytes) { totalMax_ = bytes; }

    // Whether a picture of the current page arrived and is in use.
    bool hasPicture(const QUrl& resolved) const { return pictures_.contains(resolved); }

public slots:
    void backward() override;
    void forward() override;
    void reload() override;

signals:
    void loadStarted(const QUrl& url);
    // After the page and its pictures (ok) or after a failure (message says why).
    void loadFinished(const QUrl& url, bool ok, const QString& message);
    void titleChanged(const QString& title);
    void progressText(const QString& text);
    // A link the view does not follow itself: other sites, mail addresses.
    void externalLinkRequested(const QUrl& url);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

private:
    enum class Push { Yes, No };
    void navigate(const QUrl& url, Push push);
    void onPage(const FetchResult& result);
    void onPicture(const QUrl& resolved, const FetchResult& result);
    void render();
    void showFailure(const QUrl& url, const QString& message);
    void onAnchor(const QUrl& link);
    void clearFetches();
    void startPicture(const QUrl& resolved, qint64 maxBytes);
    // The picture when its decoded size fits in what is left of the page's total; a null
    // image otherwise.
    QImage decodeWithinTotal(const QByteArray& bytes);
    qint64 reservedBytes() const;
    void updateHistorySignals();
    bool sameSite(const QUrl& a, const QUrl& b) const;

    ExchangeLimits limits_;
    std::vector<QUrl> history_;
    int index_ = -1;
    QUrl current_;
    QString title_;
    QString html_; // the page waiting for its pictures
    ContentKind kind_ = ContentKind::Html;
    PageFetch* loading_ = nullptr;
    QHash<QUrl, PageFetch*> pending_; // pictures on their way
    QHash<QUrl, QImage> pictures_;    // pictures of the current page, by resolved address
    QSet<QUrl> failed_;
    QHash<QUrl, QUrl> late_; // pictures asked for by the layout: resolved -> name
    int generation_ = 0;
    qint64 totalMax_ = kDefaultPageTotalMax;
    qint64 spent_ = 0; // bytes the current page's text and pictures take as laid out
    QHash<QUrl, qint64> reservations_; // what each picture on its way may still bring
    bool rendered_ = false;
};

} // namespace tv
