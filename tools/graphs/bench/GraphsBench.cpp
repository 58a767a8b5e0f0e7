// Loading and aggregating a large visit log: the medians of the graph programs' model beside
// an awk script doing the same aggregation.
//   bench_graphs [lines] [runs]
// Writes a log of `lines` visits (default 1,000,000) over three years to a temporary folder,
// then times, `runs` times each (default 7): reading the log, the date-scale and time-scale
// points and the visitor list over the whole range; and awk over the same file.

#include "Statistics.h"

#include "tv/TextFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace tv::graphs;

namespace
{

// Sorts its own copy, so the caller's order stays. The vector must not be empty; an even count
// gives the upper middle value, so 1, 2, 3, 4 yields 3.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The fixed seed makes repeated runs of one build work on the same log for a given line count.
QByteArray makeLog(int lines)
{
    std::mt19937 rng(1360);
    std::uniform_int_distribution<int> person(0, 499), hour(0, 23);
    QByteArray log;
    log.reserve(static_cast<qsizetype>(lines) * 32);
    const int first = dayNumber(1, 1, 2007);
    const int days = 3 * 365;
    for (int i = 0; i < lines; ++i) {
        const CalendarDate d =
            calendarDate(first + static_cast<int>(static_cast<long long>(i) * days / lines));
        const int p = person(rng);
        const QByteArray nick =
            p == 0 ? QByteArray("Anonymous") : "Visitor" + QByteArray::number(p);
        // The anonymous visitor has no number, so the reader also meets the empty field that it
        // reads as 0.
        const QByteArray number = p == 0 ? QByteArray() : QByteArray::number(1000 + p);
        log +=
            QString::asprintf(":%02d^%02d^%d^%02d^", d.day, d.month, d.year, hour(rng)).toLatin1() +
            nick + '^' + number + "#\r\n";
    }
    return log;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int lines = args.size() > 1 ? args.at(1).toInt() : 1000000;
    // At least one run, because median() cannot take an empty vector.
    const int runs = std::max(1, args.size() > 2 ? args.at(2).toInt() : 7);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Ilist.tvr"));
    if (!tv::writeBinaryFile(path, makeLog(lines))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("log: %d lines, %lld bytes\n", lines, static_cast<long long>(QFile(path).size()));

    std::vector<double> load, aggregate, total, awk;
    // The result sizes add up here and decide the exit code, so the optimizer cannot drop the
    // timed calls as unused.
    size_t sink = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        const VisitLog log = VisitLog::read(path, LogFormat::Visitors);
        const double loaded = static_cast<double>(t.nsecsElapsed()) / 1e6;
        // The dates never fall from line to line, so first to last visit takes in the whole log.
        const DateRange range = *log.initialRange();
        sink += graphPoints(log, range, Scale::Date).size();
        sink += graphPoints(log, range, Scale::Time).size();
        sink += visitorRows(log, range).size();
        // The timer has run on since before the load, so the aggregation alone is the difference.
        const double all = static_cast<double>(t.nsecsElapsed()) / 1e6;
        load.push_back(loaded);
        aggregate.push_back(all - loaded);
        total.push_back(all);
        sink += log.visits().size();
    }

    const QString script = QStringLiteral(TV_AGGREGATE_AWK);
    QString awkOut;
    for (int r = 0; r < runs; ++r) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        // The option -F^ splits each line at the carets between the log's fields. The time
        // measured includes starting the process.
        p.start(QStringLiteral("awk"),
                {QStringLiteral("-F^"), QStringLiteral("-v"), QStringLiteral("from=20070101"),
                 QStringLiteral("-v"), QStringLiteral("to=20991231"), QStringLiteral("-f"), script,
                 path});
        // This also fails when awk could not be started, so both cases end the benchmark here.
        if (!p.waitForFinished(120000)) {
            std::fprintf(stderr, "awk did not finish\n");
            return 1;
        }
        awk.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        awkOut = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    }

    // Each median is taken on its own, so load and aggregate need not add up to the total.
    std::printf("model: load %.1f ms, aggregate %.1f ms, total %.1f ms (median of %d)\n",
                median(load), median(aggregate), median(total), runs);
    std::printf("awk:   total %.1f ms (median of %d): %s\n", median(awk), runs, qPrintable(awkOut));
    std::printf("awk / model: %.1fx\n", median(awk) / median(total));
    return sink == 0 ? 2 : 0;
}
