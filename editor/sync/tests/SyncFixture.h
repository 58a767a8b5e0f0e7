#pragma once
// A member of a running reference service with an editor store of their own, and a way to
// run one synchronisation to its end.

#include "ProductStore.h"
#include "ServiceHarness.h"
#include "SyncPlan.h"
#include "SyncSession.h"
#include "SyncSettings.h"
#include "TestRoot.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace synctest
{

struct RunResult {
    tv::editor::SyncWorker::Outcome outcome = tv::editor::SyncWorker::Outcome::Failed;
    QString error;
    QStringList texts;    // status texts in order
    int overallSteps = 0; // steps of "Completed so far" seen
    bool ended = false;
};

class SyncServiceTest : public ::testing::Test
{
protected:
    void SetUp() override;

    // A product for sale in `category`, advertised, everything to be published.
    tv::editor::ProductRecord product(const QString& name, int category, const QString& price,
                                      const QString& page = {}, const QString& picture = {});
    void add(const tv::editor::ProductRecord& r) { store.list().add(r); }
    tv::editor::ProductRecord& at(const QString& name);

    // Plans and runs one synchronisation to its end; `onText` sees each status text and may
    // act on the session (cancel).
    RunResult sync(std::function<void(tv::editor::SyncSession&, const QString&)> onText = {});
    // The same over another store (an editor started again over the same folders).
    RunResult syncStore(tv::editor::ProductStore& over,
                        std::function<void(tv::editor::SyncSession&, const QString&)> onText = {});
    int planSteps();

    QString www(const QString& name) const { return root.path(QStringLiteral("Www/") + name); }
    QString remote(const QString& name) const;
    bool remoteExists(const QString& name) const;
    // The service's "G:" answer for a category.
    QByteArray productList(int category) const;

    tvtest::TestRoot root;
    std::unique_ptr<tvtest::ServiceHarness> service;
    tv::editor::ProductStore store{root.path(QStringLiteral("Www")),
                                   root.path(QStringLiteral("Data"))};
    tv::editor::SyncSettings settings;
};

QByteArray readAll(const QString& path);
bool writeAll(const QString& path, const QByteArray& bytes);

} // namespace synctest
