#include "WebRequest.h"
#include "WebFixture.h"
#include "tv/CodePage.h"

#include <gtest/gtest.h>

using namespace tv::client;

namespace
{

// ---- status bodies and log lines ----------------------------------------------------

TEST(WebStatus, BodiesCarryTheTextsOfTheTable)
{
    // The argument is a position in the status table and not the HTTP code: 7 gives 400 and 10
    // gives 404.
    EXPECT_EQ(webStatusBody(7), "<body><h1>400 Bad Request</h1></body>");
    EXPECT_EQ(webStatusBody(10), "<body><h1>404 Not Found</h1></body>");
    EXPECT_EQ(webStatusBody(11), "<body><h1>500 Internal Server Error</h1></body>");
    EXPECT_EQ(webStatusBody(12), "<body><h1>501 Not Implemented</h1></body>");
    EXPECT_EQ(webStatusBody(15), "<body><h1>313 Temporary Forbidden</h1></body>");
    EXPECT_EQ(webStatusText(0), "200 OK");
    EXPECT_EQ(webStatusText(14), "503 Service Unavailable");
    // An index just past either end of the table gives an empty text.
    EXPECT_TRUE(webStatusText(16).isEmpty());
    EXPECT_TRUE(webStatusText(-1).isEmpty());
}

TEST(VisitorLine, FormatsOfTheThreeLogs)
{
    // Minutes and seconds are set so that the lines below show they are left out; only the hour 14
    // is logged.
    const QDateTime when(QDate(2000, 10, 5), QTime(14, 35, 59));
    Visit dan{VisitorLog::Id, {}, QStringLiteral("Dan"), QStringLiteral("5120")};
    EXPECT_EQ(visitorLine(dan, when), ":05^10^2000^14^Dan^5120#");
    // The ID and product list logs share one line format, and the log field decides which file the
    // line belongs to.
    dan.log = VisitorLog::ProductList;
    EXPECT_EQ(visitorLine(dan, when), ":05^10^2000^14^Dan^5120#");

    // A page line starts with the page name. An empty number leaves nothing between the last caret
    // and the hash. Day, month and hour are padded to two digits, but the year 987 stays at three.
    Visit page{VisitorLog::Pages, QStringLiteral("lamp.htm"), QStringLiteral("Anonymous"), {}};
    EXPECT_EQ(visitorLine(page, QDateTime(QDate(987, 1, 2), QTime(3, 4))),
              ":lamp.htm^02^01^987^03^Anonymous^#");
    EXPECT_EQ(visitorLogName(VisitorLog::Pages), u"Hlist.tvr");
    EXPECT_EQ(visitorLogName(VisitorLog::Id), u"Ilist.tvr");
    EXPECT_EQ(visitorLogName(VisitorLog::ProductList), u"Plist.tvr");
}

// ---- the request table --------------------------------------------------------------

struct Expect {
    std::optional<int> status;   // answered with this body
    QString file;                // else served: the file relative to the root
    std::optional<WebKind> kind; // the kind recorded
    std::optional<Visit> visit;  // the visit logged
    QString report;              // the served-page report
};

// One table line: the request bytes and permissions that go in, and the decision that has to come
// out.
struct Row {
    const char* note;
    QByteArray request;
    WebPermissions permissions;
    Expect expect;
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.note;
}

// The defaults match what the decision holds for a request that names no visitor: nickname
// Anonymous and an empty number.
Visit page(const char* name, const char* nick = "Anonymous", const char* number = "")
{
    return {VisitorLog::Pages, QLatin1String(name), QLatin1String(nick), QLatin1String(number)};
}
// The page stays empty, since visits to the ID and the product list are logged without a page
// name.
Visit idVisit(const char* nick, const char* number)
{
    return {VisitorLog::Id, {}, QLatin1String(nick), QLatin1String(number)};
}
Visit listVisit(const char* nick, const char* number)
{
    return {VisitorLog::ProductList, {}, QLatin1String(nick), QLatin1String(number)};
}

// The report is not always the file name. For the ID and the product list it lacks the first
// letter, so Id.tvr is reported as d.tvr and Pra.tvr as ra.tvr. For a page it is the name after
// the slash, and for a Data picture the part after /Data/.
Expect serve(const char* file, WebKind kind, std::optional<Visit> visit, const char* report)
{
    return {std::nullopt, QLatin1String(file), kind, visit, QLatin1String(report)};
}
// A refusal may still carry a kind and a visit, depending on how far the request got. A POST gets
// 12 and a switched-off kind gets 15, both with no kind recorded. GET alone gets 7 with the kind
// Page, and a page in Data gets 10 with both kind and visit.
Expect refuse(int status, std::optional<WebKind> kind = std::nullopt,
              std::optional<Visit> visit = std::nullopt)
{
    return {status, {}, kind, visit, {}};
}

// Default permissions allow each kind, so switching one off isolates its effect from the other
// two.
WebPermissions without(WebKind kind)
{
    WebPermissions p;
    p.set(kind, false);
    return p;
}

// GoogleTest builds a new fixture for each row, so no row sees files changed by another.
class RequestRules : public ::testing::TestWithParam<Row>
{
protected:
    webtest::WebRoot web;
};

TEST_P(RequestRules, Decide)
{
    const Row& row = GetParam();
    const WebDecision d = decideRequest(row.request, row.permissions, web.folders);
    const Expect& e = row.expect;
    EXPECT_EQ(d.status, e.status);
    EXPECT_EQ(d.kind, e.kind);
    // A refused request has no file to serve, so its file and report name are not compared.
    if (!e.status) {
        // Absolute paths are compared without resolving links. A request for same.htm must
        // therefore name the link itself and not lamp.htm, to which it points.
        EXPECT_EQ(QFileInfo(d.file).absoluteFilePath(),
                  QFileInfo(web.path(e.file)).absoluteFilePath());
        EXPECT_EQ(d.reportName, e.report);
    }
    // This has to be an ASSERT, because the checks below read the visit and must not run when it
    // is missing.
    ASSERT_EQ(d.visit.has_value(), e.visit.has_value());
    if (e.visit) {
        EXPECT_EQ(int(d.visit->log), int(e.visit->log));
        EXPECT_EQ(d.visit->page, e.visit->page);
        EXPECT_EQ(d.visit->nickname, e.visit->nickname);
        EXPECT_EQ(d.visit->number, e.visit->number);
    }
}

// Nothing is switched off in a default object, so rows using it test the request alone.
const WebPermissions all;

INSTANTIATE_TEST_SUITE_P(
    Requests, RequestRules,
    ::testing::Values(
        Row{"a bare slash serves the default page for Anonymous", "GET / HTTP/1.0\r\n\r\n", all,
            serve("Www/MyPage.htm", WebKind::Page, page("MyPage.htm"), "MyPage.htm")},
        Row{"a page with the visitor after two carets",
            "GET /lamp.htm^Dan^5120 HTTP/1.0\r\nHost: x\r\n\r\n", all,
            serve("Www/lamp.htm", WebKind::Page, page("lamp.htm", "Dan", "5120"), "lamp.htm")},
        Row{"a page without a visitor", "GET /lamp.htm HTTP/1.1\r\n\r\n", all,
            serve("Www/lamp.htm", WebKind::Page, page("lamp.htm"), "lamp.htm")},
        Row{"one caret is no visitor: the whole token is the file", "GET /lamp.htm^Dan HTTP/1.0",
            all, serve("Www/lamp.htm^Dan", WebKind::Page, std::nullopt, "lamp.htm^Dan")},
        Row{"a request line without version keeps its CR off the number",
            "GET /lamp.htm^Dan^5120\r\n", all,
            serve("Www/lamp.htm", WebKind::Page, page("lamp.htm", "Dan", "5120"), "lamp.htm")},
        Row{"reserved characters of a visitor do not break the log record",
            "GET /lamp.htm^Da#n^51\t0 HTTP/1.0", all,
            serve("Www/lamp.htm", WebKind::Page, page("lamp.htm", "Da-n", "51-0"), "lamp.htm")},
        Row{"the kind is compared without regard to case", "get /lamp.htm HTTP/1.0", all,
            serve("Www/lamp.htm", WebKind::Page, page("lamp.htm"), "lamp.htm")},
        Row{"a name in another case is found in its folder", "GET /LAMP.HTM HTTP/1.0", all,
            serve("Www/lamp.htm", WebKind::Page, page("LAMP.HTM"), "LAMP.HTM")},
        Row{"subfolders are matched without regard to case too", "GET /SUB/page.htm HTTP/1.0", all,
            serve("Www/sub/Page.HTM", WebKind::Page, page("SUB/page.htm"), "SUB/page.htm")},
        Row{"a link that stays inside the folder is served", "GET /same.htm HTTP/1.0", all,
            serve("Www/same.htm", WebKind::Page, page("same.htm"), "same.htm")},
        Row{"a missing page is still logged and then not found at opening",
            "GET /missing.htm HTTP/1.0", all,
            serve("Www/missing.htm", WebKind::Page, page("missing.htm"), "missing.htm")},
        Row{"a picture of the web folder is no page visit", "GET /pic.gif HTTP/1.0", all,
            serve("Www/pic.gif", WebKind::Page, std::nullopt, "pic.gif")},
        Row{"tokens split at blanks, commas and line feeds, runs collapse", "GET ,, /lamp.htm\n",
            all, serve("Www/lamp.htm", WebKind::Page, page("lamp.htm"), "lamp.htm")},
        Row{"the ID for a named visitor, CR dropped", "TVR,Dan^5120\r\n", all,
            serve("Www/Id.tvr", WebKind::Id, idVisit("Dan", "5120"), "d.tvr")},
        Row{"the ID kind in lower case", "tvr,Dan^5120\r\n", all,
            serve("Www/Id.tvr", WebKind::Id, idVisit("Dan", "5120"), "d.tvr")},
        Row{"the ID without a visitor caret is Anonymous", "TVR,Dan\r\n", all,
            serve("Www/Id.tvr", WebKind::Id, idVisit("Anonymous", ""), "d.tvr")},
        Row{"the ID with two carets is Anonymous", "TVR,Dan^51^20\r\n", all,
            serve("Www/Id.tvr", WebKind::Id, idVisit("Anonymous", ""), "d.tvr")},
        Row{"the ID without a line end keeps the whole number", "TVR,Dan^5120", all,
            serve("Www/Id.tvr", WebKind::Id, idVisit("Dan", "5120"), "d.tvr")},
        Row{"the product list after a comma", "TVP,Dan^5120\r\n", all,
            serve("Www/Pra.tvr", WebKind::ProductList, listVisit("Dan", "5120"), "ra.tvr")},
        Row{"the product list after a blank", "TVP Dan^5120\r\n", all,
            serve("Www/Pra.tvr", WebKind::ProductList, listVisit("Dan", "5120"), "ra.tvr")},
        Row{"a picture of the Data folder", "GET /Data/back.gif HTTP/1.0", all,
            serve("Data/back.gif", WebKind::Page, std::nullopt, "back.gif")},
        Row{"a Data picture in another case", "GET /Data/photo.jpg HTTP/1.0", all,
            serve("Data/Photo.JPG", WebKind::Page, std::nullopt, "photo.jpg")},
        Row{"one dot pair is allowed in a data request and stays in Data",
            "GET /Data/../Data/back.gif HTTP/1.0", all,
            serve("Data/back.gif", WebKind::Page, std::nullopt, "../Data/back.gif")},
        Row{"a Data link to a picture of the web folder leads out of Data",
            "GET /Data/www.gif HTTP/1.0", all, refuse(7, WebKind::Page)},
        Row{"the locations file of Data is served", "GET /Data/Loc.tvr HTTP/1.0", all,
            serve("Data/Loc.tvr", WebKind::Page, std::nullopt, "Loc.tvr")},
        Row{"the locations file in another case", "GET /Data/loc.TVR HTTP/1.0", all,
            serve("Data/Loc.tvr", WebKind::Page, std::nullopt, "loc.TVR")},
        Row{"a locations file in a folder of Data is not found", "GET /Data/Id-1/Loc.tvr HTTP/1.0",
            all, refuse(10, WebKind::Page)},
        Row{"the member's settings in Data are not found", "GET /Data/Service.ini HTTP/1.0", all,
            refuse(10, WebKind::Page)},
        Row{"the address book in Data is not found", "GET /Data/Ad.tvr HTTP/1.0", all,
            refuse(10, WebKind::Page)},
        Row{"the visitor logs in Data are not found", "GET /Data/Hlist.tvr^Dan^1 HTTP/1.0", all,
            refuse(10, WebKind::Page)},
        Row{"a page in Data is logged like a missing page and not found",
            "GET /Data/page.htm HTTP/1.0", all, refuse(10, WebKind::Page, page("Data/page.htm"))},
        Row{"Data itself is not found", "GET /Data HTTP/1.0", all, refuse(10, WebKind::Page)},
        Row{"dots without Data", "GET /../secret.txt HTTP/1.0", all, refuse(7)},
        Row{"a single dot pair anywhere in a page request", "GET /lamp.htm HTTP/1.0\r\nX: a..b",
            all, refuse(7)},
        Row{"two dot pairs with Data", "GET /Data/../../secret.txt HTTP/1.0", all, refuse(7)},
        Row{"three dots count as two pairs", "GET /Data/.../back.gif HTTP/1.0", all, refuse(7)},
        Row{"dots in an ID request", "TVR,../x^5120\r\n", all, refuse(7)},
        Row{"a POST is not implemented", "POST / HTTP/1.0\r\n\r\n", all, refuse(12)},
        Row{"an empty request is not implemented", "", all, refuse(12)},
        Row{"a kind with its CR attached is no kind", "TVR\r\n", all, refuse(12)},
        Row{"a kind alone is a bad request", "GET", all, refuse(7, WebKind::Page)},
        Row{"the ID kind alone is a bad request", "TVR,", all, refuse(7, WebKind::Id)},
        Row{"pages refused while Show Pages is off", "GET / HTTP/1.0", without(WebKind::Page),
            refuse(15)},
        Row{"the ID still served while only pages are off", "TVR,Dan^5120\r\n",
            without(WebKind::Page),
            serve("Www/Id.tvr", WebKind::Id, idVisit("Dan", "5120"), "d.tvr")},
        Row{"the ID refused while Show ID is off", "TVR,Dan^5120\r\n", without(WebKind::Id),
            refuse(15)},
        Row{"the product list refused while Show List is off", "TVP,Dan^5120\r\n",
            without(WebKind::ProductList), refuse(15)},
        Row{"data pictures need Show Pages", "GET /Data/back.gif", without(WebKind::Page),
            refuse(15)}),
    [](const ::testing::TestParamInfo<Row>& info) { return "row" + std::to_string(info.index); });

// ---- hostile paths: every one gets the body of index 7 ------------------------------

struct Hostile {
    const char* note;
    // A QByteArray can hold a NUL byte, which some rows need. Those rows pass the length (31 and
    // 15), because building from the plain literal would stop at the NUL and test a shorter
    // request.
    QByteArray request;
};

// Shows the note when a row fails, since the test name carries only an index.
void PrintTo(const Hostile& h, std::ostream* os)
{
    *os << h.note;
}

// The WebRoot supplies the links and private files that these requests aim at, so a wrong decision
// would name something that really exists.
class HostilePaths : public ::testing::TestWithParam<Hostile>
{
protected:
    webtest::WebRoot web;
};

TEST_P(HostilePaths, AnsweredBadRequest)
{
    // Default permissions are used so that a refusal comes from the path and not from a
    // switched-off kind.
    const WebDecision d = decideRequest(GetParam().request, WebPermissions{}, web.folders);
    // On failure the message shows the file that would have been served.
    EXPECT_EQ(d.status, std::optional<int>(webstatus::BadRequest)) << d.file.toStdString();
}

// Several rows stay within the dot limit on purpose. /Data/../secret.gif has the one pair that a
// Data request may have, so it must be refused for where it leads. The link rows have no dots at
// all and depend on the link's target being checked. A private file named directly in Data is a
// different case: it gets 10 in the table above, not 7.
INSTANTIATE_TEST_SUITE_P(
    Paths, HostilePaths,
    ::testing::Values(
        Hostile{"backslash dots", "GET /..\\..\\secret.txt HTTP/1.0"},
        Hostile{"backslashes without dots", "GET \\Data\\Service.ini HTTP/1.0"},
        Hostile{"backslash into Data and out again", "GET /Data\\..\\secret.gif HTTP/1.0"},
        Hostile{"escaped dots", "GET /%2e%2e/secret.txt HTTP/1.0"},
        Hostile{"escaped dots in capitals", "GET /%2E%2E/%2E%2E/etc/passwd HTTP/1.0"},
        Hostile{"escaped dots after Data", "GET /Data/%2e%2e/secret.gif HTTP/1.0"},
        Hostile{"escaped slash between dots", "GET /Data%2f%2e%2e%2fsecret.gif HTTP/1.0"},
        Hostile{"an escaped backslash", "GET /%5cetc%5cpasswd HTTP/1.0"},
        Hostile{"an escaped NUL before a picture suffix", "GET /Data/Service.ini%00.gif"},
        Hostile{"a NUL byte hides dots", QByteArray("GET /lamp.htm\0/../../x HTTP/1.0", 31)},
        Hostile{"a NUL byte in an ID request", QByteArray("TVR,Dan\0^5120\r\n", 15)},
        Hostile{"a drive letter", "GET C:/secret.txt HTTP/1.0"},
        Hostile{"a drive letter after the slash", "GET /c:/Tovera/Data/Service.ini HTTP/1.0"},
        Hostile{"a drive letter with backslashes", "GET c:\\Tovera\\Data\\Ad.tvr HTTP/1.0"},
        Hostile{"a full address", "GET http://127.0.0.1:1360/Data/Ad.tvr HTTP/1.0"},
        Hostile{"a data request above the install folder", "GET /../Data/back.gif HTTP/1.0"},
        Hostile{"a data request into the web folder", "GET /Data/../Www/Id.tvr HTTP/1.0"},
        Hostile{"a data request naming Data further down", "GET /Www/Data/x.gif HTTP/1.0"},
        Hostile{"a data request for a root file", "GET /Data/../secret.gif HTTP/1.0"},
        Hostile{"a link out of the web folder", "GET /escape.htm HTTP/1.0"},
        Hostile{"a folder link out of the web folder", "GET /rootlink/secret.txt HTTP/1.0"},
        Hostile{"a folder link to Data's private files", "GET /rootlink/Data/Service.ini HTTP/1.0"},
        Hostile{"a dangling link", "GET /dangling.htm HTTP/1.0"},
        Hostile{"a Data picture link out of Data", "GET /Data/out.gif HTTP/1.0"}),
    [](const ::testing::TestParamInfo<Hostile>& info) {
        // Only letters, digits and underscores fit in a test name, so the note cannot be used.
        return "path" + std::to_string(info.index);
    });

// Names that look absolute are joined under the web folder like any other: they can only
// name files inside it.
TEST(AbsoluteNames, StayInsideTheWebFolder)
{
    webtest::WebRoot web;
    for (const QByteArray& name : {QByteArray("/etc/passwd"), QByteArray("//etc/passwd"),
                                   tv::toWire(web.path("secret.txt"))}) {
        const WebDecision d = decideRequest("GET " + name + " HTTP/1.0", {}, web.folders);
        ASSERT_FALSE(d.status) << name.toStdString();
        EXPECT_TRUE(d.file.startsWith(web.folders.www + u'/')) << d.file.toStdString();
        EXPECT_FALSE(QFileInfo::exists(d.file)) << d.file.toStdString();
    }
}

} // namespace
