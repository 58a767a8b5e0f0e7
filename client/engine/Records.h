#pragma once
// The two lists that the service feeds while a Tovlet is online: members online in the
// category and the products offered in it.

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace tv::client
{

struct ProductRecord {
    QString ownerNickname; // 64
    QString productName;   // 127
    QString price;         // 12
    QString date;          // 13, day/month/year as the service sends it
    QString ownerIp;       // 24
    QString page;          // 99, "NONE" when the product has no page
    char marker = '*';     // '!' owner online, '*' owner offline
    QString city;          // 33
    int ownerNumber = 0;
    int second = 0;
    int status = 0;
    int country = 0;
    int currency = 0;
    bool visible = true;
    bool highlighted = false;

    bool online() const { return marker == '!'; }
    bool hasPage() const { return page != QLatin1String("NONE"); }
};

struct MemberRecord {
    QString nickname; // 31
    QString ip;       // 24
    QString country;  // decimal text, 5
    QString city;     // 32
    int number = 0;
    bool highlighted = false;
};

// A plain decimal conversion the way the suite reads numbers: optional blanks, an optional
// sign, then digits up to the first other character; no digits gives 0.
int decimalValue(QByteArrayView text);

// One line of a product list file, its line feed already removed. nullopt when the line is
// not accepted (wrong marker, not exactly 12 "^", fewer than 2 "?").
std::optional<ProductRecord> parseProductLine(QByteArrayView line);

// The most product records a list holds; later lines are not read.
constexpr int kProductListMaxRecords = 20000;

// Reads a product list file the way the client does: lines of at most 255 characters, the
// last character of each line dropped, accepted lines parsed, at most kProductListMaxRecords. The
// countryVisible callback gives the location filter flag of a country (all visible when empty).
std::vector<ProductRecord> parseProductListFile(const QByteArray& content,
                                                const std::vector<bool>& countryVisible = {});

class MemberList
{
public:
    // The most members listed at once; announcements of further members are not taken.
    static constexpr int kMaxMembers = 5000;

    const std::vector<MemberRecord>& records() const { return records_; }
    int size() const { return int(records_.size()); }
    const MemberRecord* byNumber(int number) const;
    // Adds or replaces the member with that number. True when a new row was added; a new
    // member is not added to a full list (false).
    bool upsert(const MemberRecord& m);
    bool remove(int number);
    void clear() { records_.clear(); }
    std::vector<MemberRecord>& mutableRecords() { return records_; }

private:
    std::vector<MemberRecord> records_;
};

class ProductList
{
public:
    const std::vector<ProductRecord>& records() const { return records_; }
    std::vector<ProductRecord>& mutableRecords() { return records_; }
    void assign(std::vector<ProductRecord> r) { records_ = std::move(r); }
    void clear() { records_.clear(); }
    // ":N": every record of the owner gets "!" and the IP. Returns how many changed.
    int markOnline(int owner, const QString& ip);
    // ":F": every record of the owner gets "*".
    int markOffline(int owner);

private:
    std::vector<ProductRecord> records_;
};

} // namespace tv::client
