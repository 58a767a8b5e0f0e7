/*
 * Tests the page browser from the bottom up: first pure functions over replies, requests and page
 * text, then single fetches, then a whole view with pictures and links. Two loopback servers cover
 * both kinds of reply: StandInPeer sends bare file bytes and closes, HttpServer sends proper HTTP.
 * StandInPeer lives in the test's own thread, so it answers only while a signal spy's wait runs
 * the event loop. View tests wait for loadFinished and then look at the text, the known pictures
 * and the pixels drawn.
 */
#include "tv/PageView.h"
#include "TestRoot.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <cctype>
#include <memory>

namespace
{

// A row's note as a test name.
template <typename Row> std::string rowName(const ::testing::TestParamInfo<Row>& info)
{
    // googletest allows only letters, digits and underscores here and wants each name unique in
    // its suite, so notes must differ in more than punctuation. "not modified has no body" becomes
    // not_modified_has_no_body.
    std::string name;
    // The cast is needed because isalnum() is undefined for negative values, which a plain char
    // can hold.
    for (const char* c = info.param.note; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

using tv::ContentKind;
using tv::FetchResult;
using tv::FetchStatus;

// ---- pure pieces -----------------------------------------------------------------------------

struct ReplyRow {
    const char* note;
    QByteArray bytes;
    // Set when the bytes do not begin with an HTTP status line; the status is then 0 and all the
    // bytes are body.
    bool headerless;
    int status;
    QByteArray body;
    // The reply's own framing promised more than arrived: a length, a chunk or the blank line
    // after the headers.
    bool truncated;
    // False where only the close can mark the end, as with a headerless reply or one without a
    // length.
    bool complete; // replyComplete() before the server closes
};
void PrintTo(const ReplyRow& r, std::ostream* os)
{
    *os << r.note;
}

class ReplyParse : public ::testing::TestWithParam<ReplyRow>
{
};

TEST_P(ReplyParse, BodyStatusAndCompleteness)
{
    const ReplyRow& row = GetParam();
    const tv::PageReply r = tv::parseReply(row.bytes);
    EXPECT_EQ(r.headerless, row.headerless);
    EXPECT_EQ(r.httpStatus, row.status);
    EXPECT_EQ(r.body, row.body);
    EXPECT_EQ(r.truncated, row.truncated);
    // Completeness is judged on the same bytes apart from the parse, as a reader would do while
    // the connection is still open.
    EXPECT_EQ(tv::replyComplete(row.bytes), row.complete);
}

// In the chunked row, size 3 takes abc, size 4 takes defg with its extension x=y ignored, and size
// 0 ends the body. In the cut row, size 9 finds only de, so abcde is kept and marked truncated.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReplyParse,
    ::testing::Values(
        ReplyRow{"personal web server: the file's raw bytes", "<html><body>lamp</body></html>",
                 true, 0, "<html><body>lamp</body></html>", false, false},
        ReplyRow{"personal web server error body", "<body><h1>404 Not Found</h1></body>", true, 0,
                 "<body><h1>404 Not Found</h1></body>", false, false},
        ReplyRow{"a page that merely begins with the word HTTP", "HTTP is how pages travel", true,
                 0, "HTTP is how pages travel", false, false},
        ReplyRow{"ordinary server with a length",
                 "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5\r\n\r\nhello",
                 false, 200, "hello", false, true},
        ReplyRow{"bytes after the announced length are not the page",
                 "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhello", false, 200, "he", false,
                 true},
        ReplyRow{"a length that promised more than came",
                 "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nhello", false, 200, "hello", true,
                 false},
        ReplyRow{"no length: the body runs to the close", "HTTP/1.0 200 OK\nServer: x\n\nabc",
                 false, 200, "abc", false, false},
        ReplyRow{"chunked body",
                 "HTTP/1.1 200 OK\r\nTransfer-Encoding: "
                 "chunked\r\n\r\n3\r\nabc\r\n4;x=y\r\ndefg\r\n0\r\n\r\n",
                 false, 200, "abcdefg", false, true},
        ReplyRow{"chunked body cut in the middle",
                 "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n9\r\nde", false,
                 200, "abcde", true, false},
        ReplyRow{"headers cut before the blank line", "HTTP/1.1 200 OK\r\nContent-Le", false, 200,
                 "", true, false},
        ReplyRow{"not modified has no body", "HTTP/1.1 304 Not Modified\r\n\r\n", false, 304, "",
                 false, true}),
    rowName<ReplyRow>);

TEST(ReplyParse, TypeCharsetAndLocation)
{
    // Type and charset are compared in lower case, with the parameter split off and its quotes
    // removed, so callers need only one spelling.
    const auto r =
        tv::parseReply("HTTP/1.1 301 Moved\r\nLocation: /dir/\r\nContent-Type: Text/HTML; "
                       "charset=\"UTF-8\"\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(r.contentType, "text/html");
    EXPECT_EQ(r.charset, "utf-8");
    EXPECT_EQ(r.location, "/dir/");
}

TEST(BuildRequest, KeepsCaretsAndNamesTheHost)
{
    // Carets carry fields in a peer's address and must travel unescaped, though URL encoding would
    // normally turn them into %5E. The port is named in Host because it is not the default one.
    EXPECT_EQ(tv::buildRequest(QUrl(QStringLiteral("http://10.0.0.7:1360/lamp.htm^Dan^5120"))),
              "GET /lamp.htm^Dan^5120 HTTP/1.0\r\nHost: 10.0.0.7:1360\r\nUser-Agent: Tv_Browser\r\n"
              "Connection: close\r\n\r\n");
    // An address without a path still has to ask for something, so the request line gets a single
    // slash.
    const QByteArray plain = tv::buildRequest(QUrl(QStringLiteral("http://example.org")));
    EXPECT_TRUE(plain.startsWith("GET / HTTP/1.0\r\nHost: example.org\r\n")) << plain.constData();
    // A blank would split the request line into too many words, so it becomes %20; the query stays
    // attached.
    const QByteArray blank = tv::buildRequest(QUrl(QStringLiteral("http://h/a b.htm?q=1")));
    EXPECT_TRUE(blank.startsWith("GET /a%20b.htm?q=1 HTTP/1.0")) << blank.constData();
}

struct SniffRow {
    const char* note;
    QByteArray body;
    // Empty when the reply named no type, as with a headerless one; the kind then rests on the
    // bytes and the path.
    QByteArray type;
    const char* path;
    ContentKind kind;
};
void PrintTo(const SniffRow& r, std::ostream* os)
{
    *os << r.note;
}
class Sniff : public ::testing::TestWithParam<SniffRow>
{
};
TEST_P(Sniff, Kind)
{
    const SniffRow& r = GetParam();
    EXPECT_EQ(tv::sniffContent(r.body, r.type, QString::fromLatin1(r.path)), r.kind);
}
// The rows fix which clue wins. A picture's signature beats a page name, markup beats a .gif name,
// and text/plain beats a body that starts with a tag. The name decides only where the bytes say
// nothing, as for hello in MyPage.htm.
INSTANTIATE_TEST_SUITE_P(
    Rows, Sniff,
    ::testing::Values(
        SniffRow{"gif under any name", "GIF89a\x01\x00", "", "/Data/tapet.gif", ContentKind::Image},
        SniffRow{"png served as a page name", "\x89PNG\r\n", "", "/x.htm", ContentKind::Image},
        SniffRow{"jpeg", "\xFF\xD8\xFF\xE0", "", "/Data/forsale_big.jpg", ContentKind::Image},
        SniffRow{"error body where a picture was asked for", "<body><h1>404 Not Found</h1></body>",
                 "", "/Data/a.gif", ContentKind::Html},
        SniffRow{"page by name", "hello", "", "/MyPage.htm", ContentKind::Html},
        SniffRow{"page by its first character", "  \n<p>x", "", "/", ContentKind::Html},
        SniffRow{"plain text by type", "<b>", "text/plain", "/a", ContentKind::Text},
        SniffRow{"caret file", ":1^x^#", "", "/Pra.tvr", ContentKind::Text},
        SniffRow{"binary", QByteArray("\x01\x00\x02", 3), "", "/Loc.tvr", ContentKind::Other}),
    rowName<SniffRow>);

// Builds a trailer of 44 bytes: 4 that open an HTML comment, 36 control bytes, then 3 that close
// it and a zero. The explicit lengths keep that zero, which would otherwise end the string.
QByteArray productPageTrailer()
{
    QByteArray t("<!--", 4);
    t += QByteArray(36, '\x07');
    t += QByteArray("-->\0", 4);
    return t;
}

TEST(DecodePage, DropsTrailerAndZeroBytes)
{
    // No charset is named, so each E9 byte is read as one Western character, é. The newline before
    // the trailer belongs to the page and must survive.
    const QByteArray page = "<html><body>Lamp \xE9t\xE9</body></html>\n" + productPageTrailer();
    ASSERT_TRUE(tv::hasPageTrailer(page));
    const QString text = tv::decodePage(page, {});
    EXPECT_EQ(text, QStringLiteral("<html><body>Lamp \u00e9t\u00e9</body></html>\n"));
    // A zero in the middle is dropped and the text after it kept: three bytes give ab.
    EXPECT_EQ(tv::decodePage(QByteArray("a\0b", 3), {}), QStringLiteral("ab"));
}

TEST(DecodePage, CharsetOfReplyOrPage)
{
    // The same two bytes are tried three ways. They make one é when the reply or the page's own
    // meta tag says utf-8, and two characters when neither does.
    EXPECT_EQ(tv::decodePage("\xC3\xA9", "utf-8"), QStringLiteral("\u00e9"));
    EXPECT_EQ(tv::decodePage("<meta charset=\"utf-8\">\xC3\xA9", {}),
              QStringLiteral("<meta charset=\"utf-8\">\u00e9"));
    EXPECT_EQ(tv::decodePage("\xC3\xA9", {}), QStringLiteral("\u00c3\u00a9"));
}

TEST(PageText, PicturesNamedAndScriptsRemoved)
{
    // One page with the awkward cases together: a picture inside a script, quoted and bare
    // attributes, a repeat, a style url, a javascript address and a script block that never
    // closes.
    const QString html =
        QStringLiteral("<body background=\"../Data/tapet.gif\"><script>document.write('<img "
                       "src=evil.gif>')</script>"
                       "<img src='a.jpg'><IMG SRC=b.png border=1><img src=\"a.jpg\"><td "
                       "style=\"background: url(c.gif)\">"
                       "<img src=\"javascript:alert(1)\"><SCRIPT language=x>alert(2)");
    // Scripts have to go first, or evil.gif would be listed. The rest come in order of first
    // appearance, with a.jpg once although two tags name it, and the javascript address is no
    // picture.
    EXPECT_EQ(tv::pictureReferences(tv::withoutScripts(html)),
              (QStringList{"../Data/tapet.gif", "a.jpg", "b.png", "c.gif"}));
    EXPECT_FALSE(tv::withoutScripts(html).contains(u"document.write"));
    EXPECT_FALSE(tv::withoutScripts(html).contains(u"alert(2)")) << "an unclosed script block";
}

TEST(PageText, RowAlignmentReachesCellsAndStyleSheetsShowThemselves)
{
    const QString html = QStringLiteral(
        "<style type=\"text/css\"><!--\n.big {\n\tfont-size: 20px;\n\tfont : Arial, Helvetica, "
        "sans-serif;\n}\n"
        ".x { font: 12px Arial }--></style>"
        "<table><TR align=\"center\" valign=middle><td>a</td><td align=\"left\">b</td></tr>"
        "<tr><td>c</td></tr></table><p>font: words stay</p>");
    // The comment marks inside the style block go, and a font rule that holds only families
    // becomes font-family, while "font: 12px Arial" stays. Cells take over the row's alignment
    // only where they have none: the second keeps its own left and gains just valign. Text outside
    // style sheets is untouched.
    EXPECT_EQ(
        tv::adaptForLayout(html),
        QStringLiteral(
            "<style type=\"text/css\">\n.big {\n\tfont-size: 20px;\n\tfont-family: Arial, "
            "Helvetica, sans-serif;\n}\n"
            ".x { font: 12px Arial }</style>"
            "<table><TR align=\"center\" valign=middle><td align=\"center\" valign=middle>a</td>"
            "<td align=\"left\" valign=middle>b</td></tr>"
            "<tr><td>c</td></tr></table><p>font: words stay</p>"));
}

TEST(LocalFile, SystemSpellingLeadsIntoTheInstallRoot)
{
    tvtest::TestRoot root;
    EXPECT_EQ(tv::localFileFor(QUrl(QStringLiteral("file:///C:/Tovera/Help/help11.htm"))),
              root.root() + QStringLiteral("/Help/help11.htm"));
    // An address that is not a local file gives an empty path.
    EXPECT_EQ(tv::localFileFor(QUrl(QStringLiteral("http://x/a"))), QString());
}

// ---- servers ---------------------------------------------------------------------------------

// A Tovlet's personal web server as the suite knows it: reads one request, answers with the
// raw bytes of the file (or an error body), closes. `silent` paths get no answer at all.
class StandInPeer : public QObject
{
public:
    StandInPeer()
    {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { accept(); });
        // No port is given, so the system picks a free one and tests running side by side do not
        // collide.
        server_.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return server_.serverPort(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    // Keyed by the path exactly as it stands in the request line, carets and query included.
    QHash<QByteArray, QByteArray> files;
    QSet<QByteArray> silent;
    // Requests in order of arrival, those for silent paths too, since they are recorded before the
    // answer is chosen.
    QByteArrayList requests;

private:
    void accept()
    {
        // One newConnection signal may stand for several waiting sockets, so the queue is emptied
        // each time.
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                const QByteArray request = s->readAll();
                requests.append(request);
                // "GET /lamp.png HTTP/1.0" split at blanks has the path at index 1; value() gives
                // an empty array if there is no such word.
                const QByteArray path = request.split(' ').value(1);
                // Returning here leaves the socket open, so the client has to give up by its own
                // timeout.
                if (silent.contains(path))
                    return;
                s->write(files.value(path, "<body><h1>404 Not Found</h1></body>"));
                // The close takes effect only after the pending bytes are sent. It is also the end
                // mark of the reply, which announces no length.
                s->disconnectFromHost();
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    }
    QTcpServer server_;
};

// A real HTTP server: Python's, serving a folder on a port of its choosing.
class HttpServer
{
public:
    explicit HttpServer(const QString& folder)
    {
        proc_.setProcessChannelMode(QProcess::MergedChannels);
        // Port 0 lets the system choose. The -u switch stops Python from buffering its output, so
        // the line naming the port reaches the pipe at once.
        proc_.start(QStringLiteral("/usr/bin/python3"),
                    {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder});
        static const QRegularExpression portText(QStringLiteral("port (\\d+)"));
        (void)QTest::qWaitFor(
            [this] {
                // Output may arrive in pieces, so it is gathered and the whole text searched again
                // each time.
                out_ += proc_.readAll();
                const auto m = portText.match(QString::fromLatin1(out_));
                if (m.hasMatch())
                    port_ = quint16(m.captured(1).toUInt());
                // A server that ended early stops the wait too. The port then stays 0, which
                // callers must check before using base().
                return port_ != 0 || proc_.state() == QProcess::NotRunning;
            },
            15000);
    }
    ~HttpServer()
    {
        // The server would run on forever, so it is killed and then waited for, leaving no process
        // behind.
        proc_.kill();
        proc_.waitForFinished(5000);
    }
    quint16 port() const { return port_; }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

private:
    QProcess proc_;
    QByteArray out_;
    quint16 port_ = 0;
};

// Encodes a picture of one colour in memory. PNG loses nothing, so the tests can later look for
// exactly that colour on the screen.
QByteArray pictureBytes(QColor colour, const char* format = "PNG", QSize size = {40, 30})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Runs one fetch to its end. The wait counts only signals that arrive while it runs, so finished()
// must not be emitted before start() returns.
FetchResult fetch(const QUrl& url, tv::ExchangeLimits limits = {})
{
    tv::PageFetch f;
    QSignalSpy spy(&f, &tv::PageFetch::finished);
    f.start(url, limits);
    EXPECT_TRUE(spy.wait(20000));
    // After a timeout the spy is empty; a default result goes back so that the caller goes on to
    // its own checks.
    return spy.isEmpty() ? FetchResult{} : spy.first().first().value<FetchResult>();
}

// ---- fetching --------------------------------------------------------------------------------

TEST(PageFetch, HeaderlessReplyIsTheFile)
{
    StandInPeer peer;
    peer.files["/lamp.htm^Dan^5120"] = "<html>lamp</html>";
    const FetchResult r = fetch(QUrl(peer.base() + QStringLiteral("/lamp.htm^Dan^5120")));
    EXPECT_EQ(r.status, FetchStatus::Ok);
    EXPECT_TRUE(r.reply.headerless);
    EXPECT_EQ(r.reply.body, "<html>lamp</html>");
    // One address means one request: the fields behind the carets are part of the path, not
    // further addresses.
    ASSERT_EQ(peer.requests.size(), 1);
    EXPECT_TRUE(peer.requests[0].startsWith("GET /lamp.htm^Dan^5120 HTTP/1.0\r\n"));
}

TEST(PageFetch, RefusedConnectionSaysSo)
{
    // A server is bound and closed again just to learn a port on which nothing listens; connecting
    // there is refused at once.
    quint16 port = 0;
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        port = s.serverPort();
    }
    const FetchResult r = fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    EXPECT_EQ(r.status, FetchStatus::Refused);
    EXPECT_FALSE(r.message.isEmpty());
}

TEST(PageFetch, SilentServerTimesOut)
{
    StandInPeer peer;
    peer.silent.insert("/quiet.htm");
    tv::ExchangeLimits limits;
    // Far below the 20 seconds that fetch() waits, so the result is the exchange's own timeout and
    // not the test's.
    limits.idleTimeoutMs = 300;
    const FetchResult r = fetch(QUrl(peer.base() + QStringLiteral("/quiet.htm")), limits);
    EXPECT_EQ(r.status, FetchStatus::TimedOut);
}

TEST(PageFetch, EndlessReplyStopsAtTheLimit)
{
    StandInPeer peer;
    peer.files["/big.htm"] = QByteArray(200000, 'x');
    tv::ExchangeLimits limits;
    // The reply is four times as long as this, so the fetch has to stop partway and say so.
    limits.maxBytes = 50000;
    const FetchResult r = fetch(QUrl(peer.base() + QStringLiteral("/big.htm")), limits);
    EXPECT_EQ(r.status, FetchStatus::TooLarge);
}

TEST(PageFetch, MissingLocalFileIsNotFound)
{
    tvtest::TestRoot root;
    // Local files pass through the same fetch, but a file that does not exist has a status of its
    // own rather than an HTTP error.
    const FetchResult r = fetch(QUrl::fromLocalFile(root.path(QStringLiteral("Www/none.htm"))));
    EXPECT_EQ(r.status, FetchStatus::NotFound);
}

TEST(PageFetch, OrdinaryServerRedirectIsFollowed)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("shop")));
    QFile f(dir.filePath(QStringLiteral("shop/index.html")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<p>shop</p>");
    f.close();
    HttpServer http(dir.path());
    ASSERT_NE(http.port(), 0);
    const FetchResult r = fetch(QUrl(http.base() + QStringLiteral("/shop")));
    EXPECT_EQ(r.status, FetchStatus::Ok);
    EXPECT_FALSE(r.reply.headerless);
    EXPECT_EQ(r.reply.body, "<p>shop</p>");
    EXPECT_EQ(r.url.path(), QStringLiteral("/shop/"));
    const FetchResult missing = fetch(QUrl(http.base() + QStringLiteral("/none.htm")));
    EXPECT_EQ(missing.status, FetchStatus::HttpError);
}

// ---- the view --------------------------------------------------------------------------------

const char* kPage =
    "<html><head><title>Red Lamp</title><script>document.write('SCRIPT RAN')</script></head>"
    "<body background=\"../Data/tapet.gif\"><h1>Red lamp</h1><img src=\"lamp.png\" width=\"40\" "
    "height=\"30\"><p><a href=\"http://elsewhere.example/x\">away</a> <a "
    "href=\"mailto:dan@x.org\">mail</a> "
    "<a href=\"javascript:alert(1)\">js</a> <a href=\"second.htm\">next</a></p></body></html>";

// How many pixels of the view's picture are this colour.
int countColour(const QImage& image, QColor colour)
{
    // Only exact matches count, so pixels blended at a picture's edge are left out.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

class PageViewFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed size and a shown widget give the page a real layout, which the pixel counts
        // below depend on.
        view.resize(500, 400);
        view.show();
    }
    bool loadAndWait(const QUrl& url)
    {
        // The spy is new for each load, so first() is this load's signal. Its second argument
        // tells success; a timeout also comes back as false.
        QSignalSpy done(&view, &tv::PageView::loadFinished);
        view.load(url);
        if (!done.wait(20000))
            return false;
        return done.first().at(1).toBool();
    }
    tv::PageView view;
};

TEST_F(PageViewFixture, HeaderlessPageShowsWithItsPictures)
{
    StandInPeer peer;
    peer.files["/lamp.htm^Dan^5120"] = QByteArray(kPage) + productPageTrailer();
    peer.files["/lamp.png"] = pictureBytes(Qt::red);
    // The page sits at the top of the server, where "../Data/" cannot climb higher and so resolves
    // to /Data/. The bytes are PNG despite the name, so the picture has to be recognised by
    // content.
    peer.files["/Data/tapet.gif"] = pictureBytes(QColor(0, 0, 255), "PNG", {8, 8});
    const QUrl url(peer.base() + QStringLiteral("/lamp.htm^Dan^5120"));
    ASSERT_TRUE(loadAndWait(url));
    EXPECT_EQ(view.title(), QStringLiteral("Red Lamp"));
    EXPECT_TRUE(view.hasPicture(QUrl(peer.base() + QStringLiteral("/lamp.png"))));
    EXPECT_TRUE(view.hasPicture(QUrl(peer.base() + QStringLiteral("/Data/tapet.gif"))));
    EXPECT_FALSE(view.toPlainText().contains(u"SCRIPT RAN"));
    const QImage shot = view.viewport()->grab().toImage();
    // The picture covers 40 by 30, or 1200 pixels; half of that is enough to prove it is drawn.
    EXPECT_GE(countColour(shot, Qt::red), 40 * 30 / 2) << "the picture is drawn";
    // One tile has 8 by 8, or 64 pixels, so more than 1000 can only come from a repeated
    // background.
    EXPECT_GT(countColour(shot, QColor(0, 0, 255)), 1000) << "the background is drawn";
}

TEST_F(PageViewFixture, OrdinaryServerPageShowsWithItsPictures)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("Data")));
    QDir().mkpath(dir.filePath(QStringLiteral("shop")));
    // ASSERT_TRUE needs a function returning void and leaves only this lambda when it fails.
    auto put = [&dir](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // Here the page lies one folder down, so "../Data/" really climbs out of shop into the Data
    // folder beside it.
    put(QStringLiteral("shop/lamp.htm"), kPage);
    put(QStringLiteral("shop/lamp.png"), pictureBytes(Qt::red));
    put(QStringLiteral("Data/tapet.gif"), pictureBytes(QColor(0, 0, 255), "PNG", {8, 8}));
    HttpServer http(dir.path());
    ASSERT_NE(http.port(), 0);
    ASSERT_TRUE(loadAndWait(QUrl(http.base() + QStringLiteral("/shop/lamp.htm"))));
    EXPECT_TRUE(view.hasPicture(QUrl(http.base() + QStringLiteral("/shop/lamp.png"))));
    EXPECT_TRUE(view.hasPicture(QUrl(http.base() + QStringLiteral("/Data/tapet.gif"))));
    EXPECT_GE(countColour(view.viewport()->grab().toImage(), Qt::red), 40 * 30 / 2);
}

TEST_F(PageViewFixture, MissingPictureLeavesThePageStanding)
{
    StandInPeer peer;
    // The picture's request is answered with an HTML error body, which must count as no picture
    // without failing the page.
    peer.files["/p.htm"] = "<p>words</p><img src=\"gone.gif\">";
    ASSERT_TRUE(loadAndWait(QUrl(peer.base() + QStringLiteral("/p.htm"))));
    EXPECT_TRUE(view.toPlainText().contains(u"words"));
    EXPECT_FALSE(view.hasPicture(QUrl(peer.base() + QStringLiteral("/gone.gif"))));
}

TEST_F(PageViewFixture, PicturesPastThePagesTotalAreNotShownAndThePageStands)
{
    StandInPeer peer;
    view.setPageTotalMax(300 * 1024); // three pictures: a share of 100 KB each
    QImage noise(256, 256, QImage::Format_RGB32);
    // A fixed seed gives the same picture on every run. Random pixels hardly compress, so 256 by
    // 256 at three bytes each stay near 196 KB, well over the share.
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate());
    QByteArray noiseBytes;
    QBuffer buffer(&noiseBytes);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");
    // Guards the premise: were the file within its share, the check on big.png would prove
    // nothing.
    ASSERT_GT(noiseBytes.size(), 100 * 1024);
    peer.files["/p.htm"] =
        "<p>words</p><img src=\"small.png\"><img src=\"big.png\"><img src=\"vast.png\">";
    peer.files["/small.png"] = pictureBytes(Qt::red);
    peer.files["/big.png"] = noiseBytes;                                         // too many bytes
    // One flat colour makes a small file, but four million pixels at four bytes each need 16 MB
    // once decoded. The limit has to cover the decoded size as well as the bytes received.
    peer.files["/vast.png"] = pictureBytes(Qt::green, "PNG", QSize(2000, 2000)); // too many pixels
    ASSERT_TRUE(loadAndWait(QUrl(peer.base() + QStringLiteral("/p.htm"))));
    EXPECT_TRUE(view.toPlainText().contains(u"words"));
    EXPECT_TRUE(view.hasPicture(QUrl(peer.base() + QStringLiteral("/small.png"))));
    EXPECT_FALSE(view.hasPicture(QUrl(peer.base() + QStringLiteral("/big.png"))));
    EXPECT_FALSE(view.hasPicture(QUrl(peer.base() + QStringLiteral("/vast.png"))));
}

TEST_F(PageViewFixture, LinksStayOrLeaveByWhereTheyGo)
{
    StandInPeer peer;
    peer.files["/lamp.htm"] = kPage;
    peer.files["/second.htm"] = "<p>second page</p>";
    ASSERT_TRUE(loadAndWait(QUrl(peer.base() + QStringLiteral("/lamp.htm"))));
    // Both spies start after the first load, so they count only what the clicks cause.
    QSignalSpy external(&view, &tv::PageView::externalLinkRequested);
    QSignalSpy started(&view, &tv::PageView::loadStarted);
    // Emitting the signal stands in for a mouse click. The results are checked without waiting, so
    // the view has to decide within the call.
    emit view.anchorClicked(QUrl(QStringLiteral("http://elsewhere.example/x")));
    emit view.anchorClicked(QUrl(QStringLiteral("mailto:dan@x.org")));
    emit view.anchorClicked(QUrl(QStringLiteral("javascript:alert(1)")));
    emit view.anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    // Another host and mail are handed to the outside; the javascript and file links lead nowhere
    // at all.
    ASSERT_EQ(external.size(), 2);
    EXPECT_EQ(external[0].first().toUrl().host(), QStringLiteral("elsewhere.example"));
    EXPECT_EQ(external[1].first().toUrl().scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(started.size(), 0) << "a page from the network opened something itself";

    QSignalSpy done(&view, &tv::PageView::loadFinished);
    // A relative link is resolved against the page shown. It leads to the same server, so it opens
    // in this view.
    emit view.anchorClicked(QUrl(QStringLiteral("second.htm")));
    ASSERT_TRUE(done.wait(20000));
    EXPECT_TRUE(view.toPlainText().contains(u"second page"));
    EXPECT_TRUE(view.canGoBack());
    view.backward();
    // The spy still holds the earlier signal, but wait() returns only for a new one.
    ASSERT_TRUE(done.wait(20000));
    EXPECT_EQ(view.url().path(), QStringLiteral("/lamp.htm"));
    EXPECT_TRUE(view.canGoForward());
}

TEST_F(PageViewFixture, UnreachablePeerGivesAMessage)
{
    quint16 port = 0;
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        port = s.serverPort();
    }
    // The load reports failure, yet the view does not stay blank: it shows a message as its page
    // text.
    EXPECT_FALSE(loadAndWait(QUrl(QStringLiteral("http://127.0.0.1:%1/MyPage.htm").arg(port))));
    EXPECT_TRUE(view.toPlainText().contains(u"cannot be shown"));
}

TEST_F(PageViewFixture, LocalHelpPageBySystemSpelling)
{
    tvtest::TestRoot root;
    QFile f(root.path(QStringLiteral("Help/help11.htm")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<p>Welcome to the help</p><img src=\"dot.png\">");
    f.close();
    QFile pic(root.path(QStringLiteral("Help/dot.png")));
    ASSERT_TRUE(pic.open(QIODevice::WriteOnly));
    pic.write(pictureBytes(Qt::red));
    pic.close();
    // The view was built before this root existed, so the drive path has to be mapped when the
    // page loads. The picture's relative name must then lead into the same Help folder.
    ASSERT_TRUE(loadAndWait(QUrl(QStringLiteral("file:///C:/Tovera/Help/help11.htm"))));
    EXPECT_TRUE(view.toPlainText().contains(u"Welcome"));
    EXPECT_GE(countColour(view.viewport()->grab().toImage(), Qt::red), 40 * 30 / 2);
}

} // namespace
