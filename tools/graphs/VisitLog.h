#pragma once
// A visit log as the personal web server writes it: one visit per line, in visit order.
//   ID card and product list logs:  ":%02d^%02d^%d^%02d^%s^%s#"  day, month, year, hour,
//                                   nickname, Tovlet number
//   product pages log:              ":%s^%02d^%02d^%d^%02d^%s^%s#"  the page first
// A line is a visit only when it begins with ":" and holds exactly 5 (or, pages, 6) "^";
// every other line is skipped without a word. Lines are taken 255 characters at a time, the
// way a fixed-buffer line reader takes them. Nicknames and pages are held once each
// (interned), so grouping and selection compare small integers.

#include "DateRange.h"
#include "DayNumber.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tv::graphs
{

enum class LogFormat {
    Visitors, // Ilist.tvr, Plist.tvr
    Pages,    // Hlist.tvr
};

// The longest line piece read at once.
inline constexpr int kMaxLine = 255;
// Nickname widths kept in memory (ID card and product list logs; product pages log) and the
// page width.
inline constexpr int kVisitorNicknameWidth = 35;
inline constexpr int kPagesNicknameWidth = 127;
inline constexpr int kPageWidth = 127;

struct Visit {
    int sequence = 0; // 1 for the first valid line
    int dayNumber = 0;
    int hour = 0;
    int nickname = -1; // index into the log's texts
    int page = -1;     // product pages log only
    int tovlet = 0;    // an empty number reads as 0
};

class VisitLog
{
public:
    explicit VisitLog(LogFormat format = LogFormat::Visitors) : format_(format) {}

    // Reads the file; a missing or unreadable file gives a log without visits whose
    // opened() is false.
    static VisitLog read(const QString& path, LogFormat format);
    // The same over bytes already in memory.
    static VisitLog parse(QByteArrayView bytes, LogFormat format);

    // Takes one line (without its line end) as the reader does; false when it is no visit.
    bool addLine(QByteArrayView line);

    LogFormat format() const { return format_; }
    bool opened() const { return opened_; }
    const std::vector<Visit>& visits() const { return visits_; }
    bool empty() const { return visits_.empty(); }

    // The interned texts.
    const QString& text(int id) const;
    QString nickname(const Visit& v) const { return text(v.nickname); }
    QString page(const Visit& v) const { return text(v.page); }
    // The id of a text as stored (exact comparison, letter case counts); -1 when no visit
    // holds it.
    int find(const QString& text) const;

    // From the first visit's date to the last visit's; nullopt without visits.
    std::optional<DateRange> initialRange() const;

private:
    // One more "^" than the product pages log holds: enough to tell a line with too many.
    static constexpr int kMaxCarets = 7;
    bool takeLine(std::string_view line, const size_t* carets, int count);
    int intern(std::string_view bytes);

    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    LogFormat format_;
    bool opened_ = false;
    std::vector<Visit> visits_;
    QStringList texts_;
    std::unordered_map<std::string, int, Hash, std::equal_to<>> ids_;
    // The date of the last line read and its day number.
    int lastDay_ = 0, lastMonth_ = 0, lastYear_ = 0, lastDayNumber_ = 0;
};

} // namespace tv::graphs
