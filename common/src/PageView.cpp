/*
 * Fetches pages, pictures and local files and shows them in a QTextBrowser. PageView::navigate
 * starts a PageFetch, which reads a file or runs one RawExchange per http request and follows
 * redirects; the result comes back by signal to onPage, which chooses by content, prepares the
 * HTML and starts the pictures. The page is rendered when the last of these has arrived or failed,
 * and pictures the layout asks for later are added to the shown document. Starting another page
 * first drops the fetches of the old one. Decoded pictures and the page text count against one
 * total.
 */
#include "tv/PageView.h"
#include "tv/CodePage.h"

#include "tv/InstallRoot.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <vector>

namespace tv
{

namespace
{

// Counted per PageFetch, so a page and each of its pictures have their own five.
constexpr int kMaxRedirects = 5;
// Limits the http pictures asked for while a page is read, and again those under way when the
// layout asks for more.
constexpr int kMaxPictures = 64;
// Counted from the "<!--" up to and including the NUL after "-->".
constexpr int kTrailerSize = 44;
// What a picture's reply may bring besides the picture: the status line and headers.
constexpr qint64 kHeaderAllowance = 16 * 1024;

QByteArray lowerTrimmed(QByteArrayView v)
{
    return v.trimmed().toByteArray().toLower();
}

// The status line and headers of a reply as far as they have come; an invalid Head means that the
// bytes do not start with a status line.
struct Head {
    bool valid = false;
    int status = 0;
    qsizetype bodyStart = -1; // -1: the headers have not all arrived
    QList<QPair<QByteArray, QByteArray>> fields;

    // Names are stored in lower case, so `name` must be lower case too. The first of repeated
    // fields wins, and a missing field looks like an empty one.
    QByteArray field(QByteArrayView name) const
    {
        for (const auto& [k, v] : fields)
            if (k == name)
                return v;
        return {};
    }
};

// "HTTP/1.1 200 OK" and the header fields after it.
Head readHead(QByteArrayView bytes)
{
    Head h;
    static const QRegularExpression statusLine(QStringLiteral("^HTTP/\\d+\\.\\d+ +(\\d{3})"));
    // Without a line feed yet, the first 64 bytes are enough to recognise a status line.
    const qsizetype firstEnd = bytes.indexOf('\n');
    const QByteArrayView first =
        bytes.first(firstEnd < 0 ? std::min<qsizetype>(bytes.size(), 64) : firstEnd);
    const auto m = statusLine.match(tv::fromWire(first));
    if (!m.hasMatch())
        return h;
    h.valid = true;
    h.status = m.captured(1).toInt();
    // The status is known, but bodyStart stays -1 because the headers have not ended.
    if (firstEnd < 0)
        return h;
    qsizetype at = firstEnd + 1;
    while (at < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            return h; // the headers go on beyond what came
        QByteArrayView line = bytes.sliced(at, end - at);
        if (line.endsWith('\r'))
            line.chop(1);
        at = end + 1;
        if (line.isEmpty()) {
            // The blank line ends the headers; the body begins right after its line feed.
            h.bodyStart = at;
            return h;
        }
        const qsizetype colon = line.indexOf(':');
        // Lines without a colon, or with nothing before it, are passed over.
        if (colon > 0)
            h.fields.append(
                {lowerTrimmed(line.first(colon)), line.sliced(colon + 1).trimmed().toByteArray()});
    }
    return h;
}

// Chunked transfer coding; `complete` tells whether the closing chunk came.
QByteArray dechunk(QByteArrayView bytes, bool* complete)
{
    QByteArray out;
    qsizetype at = 0;
    *complete = false;
    while (at < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            return out;
        QByteArrayView sizeText = bytes.sliced(at, end - at);
        // A chunk size may carry an extension: "1a;x=y" is read as "1a", which is 26 bytes.
        if (const qsizetype semi = sizeText.indexOf(';'); semi >= 0)
            sizeText = sizeText.first(semi);
        bool ok = false;
        const qlonglong size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return out;
        at = end + 1;
        // The zero chunk ends the body; trailer fields after it are not read.
        if (size == 0) {
            *complete = true;
            return out;
        }
        // Compared with what is left before the size is narrowed to qsizetype. A chunk cut short
        // is kept as far as it came, with `complete` still false.
        if (size > bytes.size() - at) {
            out += bytes.sliced(at);
            return out;
        }
        out += bytes.sliced(at, qsizetype(size));
        at += qsizetype(size);
        // The CR LF after the chunk's data.
        if (at < bytes.size() && bytes[at] == '\r')
            ++at;
        if (at < bytes.size() && bytes[at] == '\n')
            ++at;
    }
    return out;
}

bool isChunked(const Head& h)
{
    return h.field("transfer-encoding").toLower().contains("chunked");
}

// A missing, negative or unreadable length gives nullopt, and the callers then treat the body as
// ending with the connection.
std::optional<qsizetype> contentLength(const Head& h)
{
    const QByteArray v = h.field("content-length");
    if (v.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok || n < 0)
        return std::nullopt;
    return qsizetype(n);
}

QString suffixOf(const QString& path)
{
    return QFileInfo(path).suffix().toLower();
}

QString escaped(const QString& s)
{
    return s.toHtmlEscaped();
}

} // namespace

// ---- RawExchange ---------------------------------------------------------------------------

RawExchange::RawExchange(QObject* parent) : QObject(parent)
{
}

RawExchange::~RawExchange()
{
    if (socket_) {
        // Disconnected first, so that abort() cannot call the handlers of an object that is going
        // away.
        socket_->disconnect(this);
        socket_->abort();
    }
}

// The check gets all the bytes so far after each new chunk; when it returns true the exchange ends
// without waiting for the server to close.
void RawExchange::setCompleteCheck(std::function<bool(const QByteArray&)> check)
{
    complete_ = std::move(check);
}

// An object serves one exchange: finish() sets done_ and nothing here clears it, so
// PageFetch::request makes a new one for each request.
void RawExchange::start(const QString& host, quint16 port, const QByteArray& request,
                        ExchangeLimits limits)
{
    request_ = request;
    limits_ = limits;
    if (host.isEmpty() || port == 0) {
        // Reported from the event loop, so the caller has returned from start() before it hears of
        // the failure.
        QTimer::singleShot(0, this, [this] {
            finish(ExchangeStatus::BadAddress, tr("No address to connect to"));
        });
        return;
    }
    socket_ = new QTcpSocket(this);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    // One timer serves two limits: the connect timeout until `connected` arrives, the idle timeout
    // from then on. connected_ tells which one ran out.
    connect(timer_, &QTimer::timeout, this, [this] {
        if (connected_)
            finish(ExchangeStatus::TimedOut, tr("The server stopped answering"));
        else
            finish(ExchangeStatus::Refused, tr("The connection timed out"));
    });
    connect(socket_, &QTcpSocket::connected, this, [this] {
        connected_ = true;
        timer_->start(limits_.idleTimeoutMs);
        socket_->write(request_);
    });
    connect(socket_, &QTcpSocket::readyRead, this, &RawExchange::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        // Takes the bytes still buffered before the end is reported. Should that already finish
        // the exchange, the finish() below does nothing.
        onReadyRead();
        finish(ExchangeStatus::Ok);
    });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (done_)
            return;
        if (connected_) {
            // A server that closes or resets after its reply has said all it had to say.
            onReadyRead();
            // A plain close counts as Ok even with no bytes, which onPage reports as an empty
            // reply; another error is a failure only if nothing had come.
            if (e == QAbstractSocket::RemoteHostClosedError || !bytes_.isEmpty())
                finish(ExchangeStatus::Ok);
            else
                finish(ExchangeStatus::Refused, socket_->errorString());
            return;
        }
        finish(ExchangeStatus::Refused, socket_->errorString());
    });
    timer_->start(limits_.connectTimeoutMs);
    const QHostAddress& local = limits_.localAddress;
    // Binds only when a particular local address was chosen; port 0 lets the system pick the port.
    if (!local.isNull() && local != QHostAddress::Any && local != QHostAddress::AnyIPv4)
        socket_->bind(local, 0);
    socket_->connectToHost(host, port);
}

void RawExchange::onReadyRead()
{
    if (done_ || !socket_)
        return;
    const QByteArray chunk = socket_->readAll();
    if (chunk.isEmpty())
        return;
    if (bytes_.size() + chunk.size() > limits_.maxBytes) {
        // Keeps exactly maxBytes: with a limit of 100 and 90 bytes held, 10 of the new chunk are
        // added.
        bytes_ += chunk.first(limits_.maxBytes - bytes_.size());
        finish(ExchangeStatus::TooLarge, tr("The reply is too large"));
        return;
    }
    bytes_ += chunk;
    // Each chunk restarts the timer, so it limits the silence between chunks and not the length of
    // the whole transfer.
    timer_->start(limits_.idleTimeoutMs);
    if (complete_ && complete_(bytes_))
        finish(ExchangeStatus::Ok);
}

void RawExchange::finish(ExchangeStatus status, const QString& error)
{
    // Several handlers may report the end of the same exchange; the first outcome stands and
    // `finished` is emitted once.
    if (done_)
        return;
    done_ = true;
    if (timer_)
        timer_->stop();
    if (socket_) {
        // abort() may emit signals itself, so the handlers are cut off before it.
        socket_->disconnect(this);
        socket_->abort();
    }
    // The bytes received go along with a failure as well.
    ExchangeResult r{status, bytes_, error};
    emit finished(r);
}

// ---- replies -------------------------------------------------------------------------------

PageReply parseReply(QByteArrayView bytes)
{
    PageReply r;
    const Head h = readHead(bytes);
    // No status line: the whole input is the body, and headerless keeps its initial value.
    if (!h.valid) {
        r.body = bytes.toByteArray();
        return r;
    }
    r.headerless = false;
    r.httpStatus = h.status;
    // Headers cut short leave no body to take, only the status.
    if (h.bodyStart < 0) {
        r.truncated = true;
        return r;
    }
    QByteArray type = h.field("content-type");
    const QList<QByteArray> parts = type.split(';');
    r.contentType = lowerTrimmed(parts.value(0));
    // For the value text/html; Charset="UTF-8" the type is "text/html" and the charset "utf-8"; 8
    // is the length of "charset=".
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts[i].trimmed();
        if (p.toLower().startsWith("charset="))
            r.charset = lowerTrimmed(p.sliced(8)).replace('"', "");
    }
    r.location = h.field("location");
    const QByteArrayView rest = bytes.sliced(h.bodyStart);
    // Chunked coding is looked at before the length, in the same order as in replyComplete.
    if (isChunked(h)) {
        bool complete = false;
        r.body = dechunk(rest, &complete);
        r.truncated = !complete;
    } else if (const auto len = contentLength(h)) {
        // Bytes beyond the declared length are dropped, and fewer than declared mark the reply as
        // truncated.
        r.body = rest.first(std::min(*len, rest.size())).toByteArray();
        r.truncated = rest.size() < *len;
    } else {
        // With neither chunks nor a length, the end of the connection is the end of the body, so
        // nothing can be called missing.
        r.body = rest.toByteArray();
    }
    return r;
}

// Runs on the whole reply after each chunk. False means "go on reading", also for bytes that are
// no HTTP reply; such an exchange ends when the server closes or a limit is reached.
bool replyComplete(QByteArrayView bytes)
{
    const Head h = readHead(bytes);
    if (!h.valid || h.bodyStart < 0)
        return false;
    // Replies with these statuses have no body, so the end of the headers is the end of the reply.
    if (h.status / 100 == 1 || h.status == 204 || h.status == 304)
        return true;
    const QByteArrayView rest = bytes.sliced(h.bodyStart);
    if (isChunked(h)) {
        bool complete = false;
        dechunk(rest, &complete);
        return complete;
    }
    if (const auto len = contentLength(h))
        return rest.size() >= *len;
    return false;
}

QByteArray buildRequest(const QUrl& url)
{
    QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    // The personal web server reads "page^nickname^number" with the carets as they are.
    path.replace("%5E", "^").replace("%5e", "^");
    if (path.isEmpty())
        path = "/";
    if (url.hasQuery())
        path += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    // The port is named only when it is not 80; port 8080 adds ":8080" to the host.
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (url.port() > 0 && url.port() != 80)
        host += ':' + QByteArray::number(url.port());
    // HTTP/1.0 with "Connection: close" asks the server to close after the reply, which marks the
    // end of a body that has no length.
    return "GET " + path + " HTTP/1.0\r\nHost: " + host +
           "\r\nUser-Agent: Tv_Browser\r\nConnection: close\r\n\r\n";
}

// The tests run from the strongest evidence to the weakest: the picture's own first bytes, the
// declared type, the file suffix, then the look of the text. A reply without headers starts with
// an empty type and so relies on the others.
ContentKind sniffContent(QByteArrayView body, const QByteArray& contentType, const QString& path)
{
    // Checked before the type, so a PNG sent as "text/html" is still shown as a picture.
    if (body.startsWith("GIF8") || body.startsWith("\x89PNG") || body.startsWith("\xFF\xD8\xFF"))
        return ContentKind::Image;
    if (contentType.startsWith("image/"))
        return ContentKind::Image;
    if (contentType == "text/html" || contentType == "application/xhtml+xml")
        return ContentKind::Html;
    if (contentType == "text/plain")
        return ContentKind::Text;
    const QString suffix = suffixOf(path);
    // "BM" alone could open an ordinary text, so the suffix must agree.
    if (suffix == u"bmp" && body.startsWith("BM"))
        return ContentKind::Image;
    const QByteArrayView head = body.first(std::min<qsizetype>(body.size(), 512));
    qsizetype at = 0;
    // Blanks before the first tag are skipped, so a body that opens with empty lines and then '<'
    // is still HTML.
    while (at < head.size() && QChar::isSpace(uchar(head[at])))
        ++at;
    if (suffix == u"htm" || suffix == u"html" || (at < head.size() && head[at] == '<'))
        return ContentKind::Html;
    // A NUL within the first 512 bytes is taken as the mark of a binary file.
    if (head.contains('\0'))
        return ContentKind::Other;
    return ContentKind::Text;
}

bool hasPageTrailer(QByteArrayView body)
{
    // The size test comes first because sliced() and last() need that many bytes. The explicit
    // length 4 makes the NUL part of the comparison.
    return body.size() >= kTrailerSize &&
           body.sliced(body.size() - kTrailerSize, 4) == QByteArrayView("<!--") &&
           body.last(4) == QByteArrayView("-->\0", 4);
}

QString decodePage(QByteArray body, const QByteArray& charset)
{
    // Done before the NULs are removed, as the trailer is recognised by its closing NUL.
    if (hasPageTrailer(body))
        body.chop(kTrailerSize);
    body.replace('\0', QByteArray());
    QByteArray name = charset;
    // The charset of the headers comes first, then a UTF-8 byte order mark, then a charset named
    // within the first 4096 bytes.
    if (name.isEmpty()) {
        if (body.startsWith("\xEF\xBB\xBF"))
            name = "utf-8";
        else {
            static const QRegularExpression meta(
                QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_.:-]+)"),
                QRegularExpression::CaseInsensitiveOption);
            const auto m =
                meta.match(tv::fromWire(body.first(std::min<qsizetype>(body.size(), 4096))));
            if (m.hasMatch())
                name = m.captured(1).toLatin1().toLower();
        }
    }
    // Pages named Latin-1 skip the decoder and go to fromWire, which also gives bytes 0x80-0x9F
    // their code page characters.
    if (!name.isEmpty() && name != "iso-8859-1" && name != "latin1") {
        QStringDecoder decoder(name.constData());
        if (decoder.isValid()) {
            QString text = decoder.decode(body);
            // Bytes that do not fit the named charset fall through to the single-byte reading,
            // which can take every byte.
            if (!decoder.hasError())
                return text;
        }
    }
    // The suite's pages are single-byte text.
    return tv::fromWire(body);
}

// Collects the addresses in src and background attributes and in CSS url(), as written and without
// repeats. The attribute search does not look at the tag, so the src of a frame is in the list as
// well.
QStringList pictureReferences(const QString& html)
{
    static const QRegularExpression attr(
        QStringLiteral("\\b(?:src|background)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cssUrl(
        QStringLiteral("url\\(\\s*[\"']?([^\"')]+)[\"']?\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    auto take = [&out](QString ref) {
        ref = ref.trimmed();
        if (ref.isEmpty() || ref.startsWith(u"javascript:", Qt::CaseInsensitive) ||
            ref.startsWith(u"data:", Qt::CaseInsensitive) || out.contains(ref))
            return;
        out.append(ref);
    };
    for (auto it = attr.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Only one of the three quoting forms matches at a time and the other captures are empty,
        // so joining them gives the value.
        take(m.captured(1) + m.captured(2) + m.captured(3));
    }
    for (auto it = cssUrl.globalMatch(html); it.hasNext();)
        take(it.next().captured(1));
    return out;
}

QString withoutScripts(const QString& html)
{
    // The match also ends at the end of the text, so a script that is not closed takes the rest of
    // the page with it.
    static const QRegularExpression block(QStringLiteral("<script\\b.*?(</script\\s*>|$)"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    QString out = html;
    out.remove(block);
    return out;
}

// Rewrites the HTML in two passes: the first copies a row's align and valign into its cells, the
// second edits the style blocks in the result of the first.
QString adaptForLayout(const QString& html)
{
    static const QRegularExpression cell(QStringLiteral("<(/?)(tr|td|th)\\b([^>]*)>"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression alignAttr(
        QStringLiteral("\\b(align|valign)\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    out.reserve(html.size() + 64);
    qsizetype at = 0;
    QString rowAlign, rowValign;
    for (auto it = cell.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(html).sliced(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const bool closing = !m.captured(1).isEmpty();
        const QString tag = m.captured(2).toLower();
        QString attrs = m.captured(3);
        if (tag == u"tr") {
            // An opening and a closing row tag both clear the values, so the alignment of one row
            // does not reach the next.
            rowAlign.clear();
            rowValign.clear();
            if (!closing)
                for (auto a = alignAttr.globalMatch(attrs); a.hasNext();) {
                    // The value is kept with its quotes, so it can be pasted into a cell's tag as
                    // it is.
                    const auto am = a.next();
                    (am.captured(1).toLower() == u"align" ? rowAlign : rowValign) = am.captured(2);
                }
        } else if (!closing) {
            bool hasAlign = false, hasValign = false;
            for (auto a = alignAttr.globalMatch(attrs); a.hasNext();)
                (a.next().captured(1).toLower() == u"align" ? hasAlign : hasValign) = true;
            // A cell's own attribute wins. In a row with align=right a bare cell gets align=right,
            // and one with align=center keeps it.
            if (!hasAlign && !rowAlign.isEmpty())
                attrs += QStringLiteral(" align=") + rowAlign;
            if (!hasValign && !rowValign.isEmpty())
                attrs += QStringLiteral(" valign=") + rowValign;
        }
        out += u'<' + m.captured(1) + m.captured(2) + attrs + u'>';
    }
    // The text after the last table tag, or the whole page when it has none.
    out += QStringView(html).sliced(at);

    static const QRegularExpression styleBlock(QStringLiteral("<style\\b.*?</style\\s*>"),
                                               QRegularExpression::CaseInsensitiveOption |
                                                   QRegularExpression::DotMatchesEverythingOption);
    QString done;
    at = 0;
    for (auto it = styleBlock.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        done += QStringView(out).sliced(at, m.capturedStart() - at);
        // Style sheets hidden from old browsers in "<!--" ... "-->" are lost on the layout, and
        // a "font" shorthand without a size loses its first family there.
        static const QRegularExpression sizelessFont(
            QStringLiteral("\\bfont\\s*:\\s*([^;{}\\d]*)(;|})"),
            QRegularExpression::CaseInsensitiveOption);
        // The pattern takes only values without a digit: "font: Arial, serif;" becomes
        // "font-family: Arial, serif;", while "font: 12px Arial;" stays.
        done += m.captured(0)
                    .remove(QStringLiteral("<!--"))
                    .remove(QStringLiteral("-->"))
                    .replace(sizelessFont, QStringLiteral("font-family: \\1\\2"));
        at = m.capturedEnd();
    }
    done += QStringView(out).sliced(at);
    return done;
}

QString localFileFor(const QUrl& url)
{
    // An empty path stands for "not a local file"; PageFetch::start reports it as NotFound.
    if (!url.isLocalFile())
        return {};
    QString path = url.toLocalFile();
    // "file:///C:/Tovera/..." reads as "/C:/Tovera/..." off Windows.
    static const QRegularExpression drive(QStringLiteral("^/[A-Za-z]:[/\\\\]"));
    // Without the leading slash localPath sees the drive first and can map the install folder to
    // the real root.
    if (drive.match(path).hasMatch())
        path.remove(0, 1);
    return localPath(path);
}

// ---- PageFetch -----------------------------------------------------------------------------

PageFetch::PageFetch(QObject* parent) : QObject(parent)
{
}

PageFetch::~PageFetch() = default;

void PageFetch::start(const QUrl& url, ExchangeLimits limits)
{
    url_ = url;
    limits_ = limits;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http") {
        request(url);
        return;
    }
    // A file is read from the event loop, so `finished` comes after start() has returned, as
    // callers may connect or store the object first. Bound to `this`, the call is dropped if the
    // fetch is deleted before.
    QTimer::singleShot(0, this, [this, scheme] {
        FetchResult r;
        r.url = url_;
        if (scheme != u"file") {
            r.status = FetchStatus::Unsupported;
            r.message = tr("Addresses of the kind \"%1:\" are not shown here").arg(scheme);
            finish(r);
            return;
        }
        QFile f(localFileFor(url_));
        // A folder counts as not found, like a file that cannot be opened.
        if (f.fileName().isEmpty() || !f.open(QIODevice::ReadOnly) || QFileInfo(f).isDir()) {
            r.status = FetchStatus::NotFound;
            r.message = tr("Cannot open the file %1").arg(f.fileName());
            finish(r);
            return;
        }
        if (f.size() > limits_.maxBytes) {
            r.status = FetchStatus::TooLarge;
            r.message = tr("The file is too large to show");
            finish(r);
            return;
        }
        // A file has no headers, so sniffContent must judge it by its bytes and its suffix.
        r.reply.body = f.readAll();
        finish(r);
    });
}

void PageFetch::request(const QUrl& url)
{
    // On a redirect this runs inside the old exchange's `finished` signal, so that object may only
    // be deleted later.
    if (exchange_)
        exchange_->deleteLater();
    exchange_ = new RawExchange(this);
    exchange_->setCompleteCheck([](const QByteArray& b) { return replyComplete(b); });
    connect(exchange_, &RawExchange::finished, this, &PageFetch::onExchange);
    const int port = url.port(80);
    // A port out of range becomes 0, which RawExchange reports as BadAddress.
    exchange_->start(url.host(), quint16(port > 0 && port < 65536 ? port : 0), buildRequest(url),
                     limits_);
}

void PageFetch::onExchange(const ExchangeResult& x)
{
    FetchResult r;
    // url_ follows the redirects, so the receiver learns the address that really answered.
    r.url = url_;
    const QString where = url_.host() + u':' + QString::number(url_.port(80));
    switch (x.status) {
    case ExchangeStatus::BadAddress:
    case ExchangeStatus::Refused:
        r.status = FetchStatus::Refused;
        r.message = tr("Cannot connect to %1: %2").arg(where, x.errorText);
        finish(r);
        return;
    case ExchangeStatus::TimedOut:
        r.status = FetchStatus::TimedOut;
        r.message = tr("%1 stopped answering").arg(where);
        finish(r);
        return;
    case ExchangeStatus::TooLarge:
        r.status = FetchStatus::TooLarge;
        r.message = tr("The reply of %1 is too large to show").arg(where);
        finish(r);
        return;
    case ExchangeStatus::Ok:
        break;
    }
    r.reply = parseReply(x.bytes);
    if (!r.reply.headerless && r.reply.httpStatus / 100 == 3 && !r.reply.location.isEmpty()) {
        // Location may be relative: "b.htm" received from "/a/x.htm" leads to "/a/b.htm".
        const QUrl next = url_.resolved(QUrl::fromEncoded(r.reply.location));
        // A redirect past the fifth, or to a scheme other than http, is not followed; the redirect
        // reply itself is then handed on as the result.
        if (redirects_ < kMaxRedirects && next.scheme().toLower() == u"http" && next.isValid()) {
            ++redirects_;
            url_ = next;
            request(next);
            return;
        }
    }
    // The reply stays in the result, so onPage can show the server's own error page.
    if (!r.reply.headerless && r.reply.httpStatus >= 400) {
        r.status = FetchStatus::HttpError;
        r.message = tr("%1 answered %2").arg(where).arg(r.reply.httpStatus);
    }
    finish(r);
}

void PageFetch::finish(FetchResult result)
{
    if (exchange_) {
        // finish() may be running in a signal of this exchange, hence deleteLater and not delete.
        exchange_->deleteLater();
        exchange_ = nullptr;
    }
    emit finished(result);
}

// ---- PageView ------------------------------------------------------------------------------

PageView::PageView(QWidget* parent) : QTextBrowser(parent)
{
    // Keeps QTextBrowser from opening links itself, so that each click goes through onAnchor.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &PageView::onAnchor);
}

PageView::~PageView()
{
    clearFetches();
}

void PageView::load(const QUrl& url)
{
    navigate(url, Push::Yes);
}

// QTextBrowser's setSource ends up here, so it shares the history and loading of load().
void PageView::doSetSource(const QUrl& name, QTextDocument::ResourceType)
{
    navigate(name, Push::Yes);
}

void PageView::clearFetches()
{
    if (loading_) {
        // A fetch lives on until the event loop deletes it; disconnected, it can no longer report
        // into the next page.
        loading_->disconnect(this);
        loading_->deleteLater();
        loading_ = nullptr;
    }
    for (PageFetch* f : std::as_const(pending_)) {
        f->disconnect(this);
        f->deleteLater();
    }
    pending_.clear();
    reservations_.clear();
}

// Sum of the byte limits granted to pictures still under way, whatever they have received so far.
qint64 PageView::reservedBytes() const
{
    qint64 r = 0;
    for (qint64 v : reservations_)
        r += v;
    return r;
}

// Keyed by the resolved address, so a picture has one fetch at a time; onPicture takes the entry
// and the reservation out again.
void PageView::startPicture(const QUrl& resolved, qint64 maxBytes)
{
    const int generation = generation_;
    auto* f = new PageFetch(this);
    pending_.insert(resolved, f);
    reservations_.insert(resolved, maxBytes);
    connect(f, &PageFetch::finished, this, [this, resolved, generation](const FetchResult& r) {
        // A result that belongs to an earlier navigation is ignored.
        if (generation == generation_)
            onPicture(resolved, r);
    });
    ExchangeLimits l = limits_;
    // A reply's headers come on top of the picture's bytes.
    l.maxBytes = maxBytes + kHeaderAllowance;
    f->start(resolved, l);
}

QImage PageView::decodeWithinTotal(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size is known before the pixels are: a small file may stand for a huge picture.
    const QSize size = reader.size();
    // Reckoned at 4 bytes a pixel: 1000 x 500 needs 2,000,000 bytes of what is left. The cast
    // keeps the product from overflowing an int; an unknown size is refused.
    if (!size.isValid() || spent_ + qint64(size.width()) * size.height() * 4 > totalMax_)
        return {};
    QImage image = reader.read();
    // The charge is the memory really used, which may differ from the estimate.
    if (!image.isNull())
        spent_ += image.sizeInBytes();
    return image;
}

// Push::Yes is for a new address; backward, forward and reload pass Push::No, because index_
// already points at the right entry.
void PageView::navigate(const QUrl& url, Push push)
{
    if (push == Push::Yes) {
        // A new page drops the entries ahead: with A, B, C and index 0, loading D leaves A, D and
        // index 1.
        if (index_ + 1 < int(history_.size()))
            history_.erase(history_.begin() + index_ + 1, history_.end());
        history_.push_back(url);
        index_ = int(history_.size()) - 1;
    }
    // The old fetches go and the page state is emptied before any signal is sent, so receivers do
    // not see remains of the last page.
    clearFetches();
    ++generation_;
    current_ = url;
    html_.clear();
    rendered_ = false;
    pictures_.clear();
    failed_.clear();
    late_.clear();
    spent_ = 0;
    updateHistorySignals();
    emit loadStarted(url);
    emit progressText(tr("Opening %1 ...").arg(url.toDisplayString()));
    loading_ = new PageFetch(this);
    connect(loading_, &PageFetch::finished, this, &PageView::onPage);
    loading_->start(url, limits_);
}

void PageView::updateHistorySignals()
{
    emit backwardAvailable(canGoBack());
    emit forwardAvailable(canGoForward());
    emit historyChanged();
}

void PageView::backward()
{
    if (!canGoBack())
        return;
    --index_;
    // The history itself is left as it is, so forward() can return to the page.
    navigate(history_[size_t(index_)], Push::No);
}

void PageView::forward()
{
    if (!canGoForward())
        return;
    ++index_;
    navigate(history_[size_t(index_)], Push::No);
}

void PageView::reload()
{
    if (!current_.isEmpty())
        navigate(current_, Push::No);
}

void PageView::stop()
{
    // Asked before clearFetches(), which removes the fetches.
    const bool wasLoading = isLoading();
    clearFetches();
    if (!wasLoading)
        return;
    // The page has come and was waiting for pictures: it is shown with those that arrived.
    if (!html_.isEmpty() && !rendered_)
        render();
    else
        emit loadFinished(current_, false, tr("Stopped"));
}

void PageView::onPage(const FetchResult& result)
{
    if (loading_) {
        loading_->deleteLater();
        loading_ = nullptr;
    }
    if (result.url != current_) {
        // Redirected: the history names where the page really is.
        current_ = result.url;
        // Going back or reloading then asks the final address directly.
        if (index_ >= 0 && index_ < int(history_.size()))
            history_[size_t(index_)] = current_;
    }
    const bool httpError = result.status == FetchStatus::HttpError;
    // An HTTP error goes on, since its body may be a page worth showing; other failures have none.
    if (result.status != FetchStatus::Ok && !httpError) {
        showFailure(current_, result.message);
        return;
    }
    const PageReply& reply = result.reply;
    if (reply.body.isEmpty()) {
        showFailure(current_, httpError
                                  ? result.message
                                  : tr("%1 sent nothing")
                                        .arg(current_.host().isEmpty() ? current_.toDisplayString()
                                                                       : current_.host()));
        return;
    }
    kind_ = sniffContent(reply.body, reply.contentType, current_.path());
    switch (kind_) {
    case ContentKind::Other:
        showFailure(current_, tr("This file is not a page or a picture"));
        return;
    case ContentKind::Text:
        html_ = decodePage(reply.body, reply.charset);
        render();
        return;
    case ContentKind::Image: {
        // A picture opened by itself counts against the same total as those in a page.
        const QImage image = decodeWithinTotal(reply.body);
        if (image.isNull()) {
            showFailure(current_, tr("The picture cannot be read"));
            return;
        }
        pictures_.insert(current_, image);
        // A small page around the picture, with the same address as its key in pictures_, so
        // loadResource finds it there.
        html_ = QStringLiteral("<p align=\"center\"><img src=\"%1\"></p>")
                    .arg(current_.toString(QUrl::FullyEncoded).toHtmlEscaped());
        render();
        return;
    }
    case ContentKind::Html:
        break;
    }
    // Scripts go first, so addresses that stand only in script text are not fetched as pictures.
    html_ = adaptForLayout(withoutScripts(decodePage(reply.body, reply.charset)));
    // The text is charged at two bytes a QChar: 10,000 characters leave 20,000 bytes less for
    // pictures.
    spent_ = html_.size() * qint64(sizeof(QChar));
    std::vector<QUrl> wanted;
    int asked = 0;
    for (const QString& ref : pictureReferences(html_)) {
        const QUrl resolved = current_.resolved(QUrl(ref));
        // Different spellings may resolve to one address, so the test is on the resolved one.
        if (pictures_.contains(resolved) || pending_.contains(resolved) ||
            failed_.contains(resolved))
            continue;
        if (resolved.isLocalFile()) {
            // Pictures on this computer only for pages on this computer.
            if (current_.isLocalFile()) {
                QImage image(localFileFor(resolved));
                if (!image.isNull())
                    pictures_.insert(resolved, image);
            }
            continue;
        }
        // `asked` goes up for each http reference that gets this far; from the 65th on they are
        // passed over.
        if (resolved.scheme().toLower() != u"http" || ++asked > kMaxPictures ||
            std::find(wanted.begin(), wanted.end(), resolved) != wanted.end())
            continue;
        wanted.push_back(resolved);
    }
    // The pictures share the total; one past its share is not shown.
    if (!wanted.empty()) {
        // With a total of 60 MB and 10 pictures each may take 6 MB, or maxBytes if that is less.
        const qint64 share = std::min<qint64>(limits_.maxBytes, totalMax_ / qint64(wanted.size()));
        if (share > 0) {
            for (const QUrl& resolved : wanted)
                startPicture(resolved, share);
        } else {
            // Marked as failed so that loadResource does not ask for them again during layout.
            for (const QUrl& resolved : wanted)
                failed_.insert(resolved);
        }
    }
    // With fetches under way, the last onPicture calls render() instead.
    if (pending_.isEmpty())
        render();
    else
        emit progressText(tr("Loading pictures of %1 ...").arg(current_.toDisplayString()));
}

void PageView::onPicture(const QUrl& resolved, const FetchResult& result)
{
    if (PageFetch* f = pending_.take(resolved))
        f->deleteLater();
    // The reservation ends here; what the decoded picture takes is counted in spent_ from now on.
    reservations_.remove(resolved);
    QImage image;
    if (result.status == FetchStatus::Ok)
        image = decodeWithinTotal(result.reply.body);
    // Remembered so that a later layout does not start the same fetch again.
    if (image.isNull())
        failed_.insert(resolved);
    else
        pictures_.insert(resolved, image);
    if (rendered_) {
        // A picture the layout asked for after the page was shown.
        const auto it = late_.constFind(resolved);
        // late_ gives the name under which the layout asked, which is the key the document looks
        // up; the resolved address may differ from it.
        if (it != late_.constEnd() && !image.isNull()) {
            document()->addResource(QTextDocument::ImageResource, it.value(), image);
            // The layout has to run again to make room for the picture.
            document()->markContentsDirty(0, document()->characterCount());
        }
        if (pending_.isEmpty())
            emit progressText(QString());
        return;
    }
    // The last picture shows the page whether it succeeded or not.
    if (pending_.isEmpty())
        render();
}

void PageView::render()
{
    // Set before setHtml, which calls loadResource: pictures first asked for there are added to
    // the shown document by onPicture.
    rendered_ = true;
    document()->setBaseUrl(current_);
    if (kind_ == ContentKind::Text)
        setPlainText(html_);
    else
        setHtml(html_);
    // The title is read from the document, so it is known only once the HTML is set.
    title_ = document()->metaInformation(QTextDocument::DocumentTitle).simplified();
    emit titleChanged(title_);
    emit progressText(QString());
    emit loadFinished(current_, true, QString());
}

void PageView::showFailure(const QUrl& url, const QString& message)
{
    rendered_ = true;
    title_ = tr("Page not shown");
    // The message may hold text from outside, such as an address, so it is escaped before it goes
    // into the HTML.
    setHtml(QStringLiteral("<html><body><h2>%1</h2><p>%2</p><p><i>%3</i></p></body></html>")
                .arg(escaped(tr("This page cannot be shown")), escaped(message),
                     escaped(url.toDisplayString())));
    emit titleChanged(title_);
    emit progressText(message);
    emit loadFinished(url, false, message);
}

// The layout's source of pictures and style sheets. Pictures fetched before render() are returned
// at once; an unknown http picture starts a fetch and yields nothing for now.
QVariant PageView::loadResource(int type, const QUrl& name)
{
    const QUrl resolved = current_.resolved(name);
    if (type == QTextDocument::ImageResource) {
        const auto it = pictures_.constFind(resolved);
        if (it != pictures_.constEnd())
            return it.value();
        if (resolved.isLocalFile() && current_.isLocalFile()) {
            QImage image(localFileFor(resolved));
            if (!image.isNull())
                return image;
            return {};
        }
        // Only what running fetches have not reserved may be granted; at 0 or below no fetch
        // starts.
        const qint64 left = std::min<qint64>(limits_.maxBytes, totalMax_ - reservedBytes());
        if (resolved.scheme().toLower() == u"http" && !failed_.contains(resolved) &&
            !pending_.contains(resolved) && pending_.size() < kMaxPictures && left > 0) {
            // Noted before the fetch starts, as onPicture needs the layout's own name to deliver
            // the picture.
            late_.insert(resolved, name);
            startPicture(resolved, left);
        }
        return {};
    }
    if (type == QTextDocument::StyleSheetResource && resolved.isLocalFile() &&
        current_.isLocalFile()) {
        QFile f(localFileFor(resolved));
        // Style sheets of 1 MB or more are left out; the size is asked before the file is opened.
        if (f.size() < 1024 * 1024 && f.open(QIODevice::ReadOnly))
            return tv::fromWire(f.readAll());
    }
    return {};
}

bool PageView::sameSite(const QUrl& a, const QUrl& b) const
{
    // A missing port counts as 80, so an address with ":80" and one without are the same site.
    return a.scheme().toLower() == b.scheme().toLower() &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(80) == b.port(80);
}

void PageView::onAnchor(const QUrl& link)
{
    const QUrl target = current_.resolved(link);
    const QString scheme = target.scheme().toLower();
    // A link to a place in the same page only scrolls; the page is not loaded again and gets no
    // history entry.
    if (target.adjusted(QUrl::RemoveFragment) == current_.adjusted(QUrl::RemoveFragment) &&
        target.hasFragment()) {
        scrollToAnchor(target.fragment());
        return;
    }
    if (scheme == u"mailto" || scheme == u"https" || scheme == u"ftp") {
        emit externalLinkRequested(target);
        return;
    }
    if (scheme == u"file") {
        if (current_.isLocalFile())
            navigate(target, Push::Yes);
        else
            emit progressText(tr("A page from the network cannot open files of this computer"));
        return;
    }
    if (scheme == u"http") {
        // Within the site the view follows the link itself; other sites are left to whoever
        // handles externalLinkRequested.
        if (sameSite(target, current_))
            navigate(target, Push::Yes);
        else
            emit externalLinkRequested(target);
        return;
    }
    // javascript: and anything else a page could use to run code: not followed.
    emit progressText(tr("This link is not followed: %1").arg(target.toDisplayString()));
}

} // namespace tv
