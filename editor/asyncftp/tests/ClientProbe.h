#pragma once
// Records what a client tells its owner and waits for the end of a request.

#include "AsyncFtp.h"

#include <QList>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <utility>

namespace asyncftptest
{

class ClientProbe
{
public:
    explicit ClientProbe(tv::editor::AsyncFtp& ftp) : ftp_(ftp)
    {
        using tv::editor::AsyncFtp;
        QObject::connect(&ftp, &AsyncFtp::finished, &ftp,
                         [this](bool ok, int error) { results << std::make_pair(ok, error); });
        QObject::connect(&ftp, &AsyncFtp::statusText, &ftp,
                         [this](const QString& t) { texts << t; });
        QObject::connect(&ftp, &AsyncFtp::stepReported, &ftp, [this](int s) { steps << s; });
        QObject::connect(&ftp, &AsyncFtp::progressChanged, &ftp, [this](int position, int maximum) {
            progress << qMakePair(position, maximum);
        });
    }

    // Runs one request to its end; the error code, 0 for success, -1 when refused, -2 when
    // nothing came within the limit.
    int run(const QString& name, int operation, int limitMs = 20000)
    {
        const qsizetype before = results.size();
        if (!ftp_.request(name, operation))
            return -1;
        if (!QTest::qWaitFor([&] { return results.size() > before; }, limitMs))
            return -2;
        const auto r = results.at(before);
        return r.first ? 0 : (r.second == 0 ? -3 : r.second);
    }

    QList<std::pair<bool, int>> results;
    QStringList texts;
    QList<int> steps;
    QList<QPair<int, int>> progress;

private:
    tv::editor::AsyncFtp& ftp_;
};

} // namespace asyncftptest
