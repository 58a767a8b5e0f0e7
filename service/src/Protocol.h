#pragma once
// The service's wire forms, as pure functions of bytes: the request lines that clients send
// and the answers and datagrams that the service sends back. Nothing here touches a socket.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

namespace tvs
{

constexpr int kMaxTovletDigits = 8;   // clients accept 1 to 8 digits in announcements
constexpr int kMaxCountryIndex = 236; // 236 = "n/a"
constexpr int kMaxCurrencyIndex = 178;
constexpr int kMaxProductCategories = 43;
constexpr int kMaxCityChars = 32;
constexpr int kMaxNicknameChars = 31;

// Decides whether a category id is one of the catalogue's.
using CategoryCheck = std::function<bool(int)>;

// One of the lines of a one-line request, without its line end, trailing blanks, zero
// bytes and (for presence lines) the record end "#". Empty when no line end is in `buffer`.
std::optional<QByteArray> takeLine(const QByteArray& buffer);

// Presence server: "a:" going online or changing category, "d:" going offline.
struct PresenceRequest {
    enum class Kind { Online, Offline };
    Kind kind = Kind::Online;
    qint64 number = 0;
    QString nickname;
    int category = -1;
    int previousCategory = -1; // "a:" only
    int country = 0;           // "a:" only
    QString city;              // "a:" only
    QList<int> productCategories;
};
std::optional<PresenceRequest> parsePresence(const QByteArray& line, const CategoryCheck& valid);

// Request server lines.
struct RegistrationLine { // "A:" and "E:"
    bool leaving = false; // "E:"
    qint64 number = 0;
    QString nickname;
    int category = -1;
    int country = 0;
    QString ipText;
    QList<int> productCategories;
};
struct ProductSend { // "F:"
    qint64 owner = 0;
    int second = 0;
    int category = -1;
    int status = 0;
    QString nickname;
    QString name;
    int country = 0;
    QString city;
    QString price;
    int currency = 0;
    QString page;
};
struct ProductWithdrawal { // "H:"
    qint64 owner = 0;
    int category = -1;
    QString name;
};
struct ProductListRequest { // "G:"
    int category = -1;
};
using Request = std::variant<RegistrationLine, ProductSend, ProductWithdrawal, ProductListRequest>;
std::optional<Request> parseRequest(const QByteArray& line, const CategoryCheck& valid);

// Registration server: ":password^nickname^email^country^city^" (new user, no line end)
// and ">number^password^" followed by a zero byte (registered user).
struct NewUserRequest {
    QByteArray password;
    QString nickname; // as sent; the service stores it sanitised
    QString email;
    int country = 0;
    QString city;
};
struct ReturningUserRequest {
    qint64 number = 0;
    QByteArray password;
};
enum class Completeness { NeedMore, Complete, Invalid };
// Whether `buffer` holds a whole registration request yet (there is no line end to wait for).
Completeness registrationCompleteness(const QByteArray& buffer);
std::optional<std::variant<NewUserRequest, ReturningUserRequest>>
parseRegistration(const QByteArray& buffer);

// Notice host: "GET Ms.txt " + CR LF.
bool isNoticeRequest(const QByteArray& line);

// Numbers and dotted addresses as the lines carry them.
std::optional<qint64> parseTovletNumber(QByteArrayView text);
std::optional<int> parseInt(QByteArrayView text, int lo, int hi);
bool isDottedIpv4(const QString& text);

// Datagrams to clients.
QByteArray memberArrived(qint64 number, const QString& nickname, const QString& ip, int country,
                         const QString& city);                          // ":A"
QByteArray memberLeft(qint64 number);                                   // ":D"
QByteArray ownerOnline(qint64 number, const QString& ip);               // ":N"
QByteArray ownerOffline(qint64 number);                                 // ":F"
QByteArray closeAnnouncement(const QString& word, const QString& code); // ":E"

// One line of a category's product list, CR LF included.
struct ProductListEntry {
    qint64 owner = 0;
    int second = 0;
    int status = 0;
    QString nickname;
    QString name;
    int country = 0;
    QString city;
    QString price;
    int currency = 0;
    QString ownerIp;
    QString page;
    QString date; // dd/MM/yy
    bool ownerOnline = false;
};
QByteArray productListLine(const ProductListEntry& e);

} // namespace tvs
