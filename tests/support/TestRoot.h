#pragma once
// A temporary install root and per-user configuration folder for one test. While it lives,
// TOVERA_ROOT and XDG_CONFIG_HOME point at it; the previous values come back afterwards.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "QtPrinters.h"

namespace tvtest
{

class TestRoot
{
public:
    TestRoot();
    ~TestRoot();
    TestRoot(const TestRoot&) = delete;
    TestRoot& operator=(const TestRoot&) = delete;

    QString root() const;   // the install root (with Data, Www, Message, Help)
    QString config() const; // XDG_CONFIG_HOME
    QString path(const QString& relative) const { return root() + u'/' + relative; }

private:
    QTemporaryDir dir_;
    QByteArray oldRoot_, oldConfig_;
    bool hadRoot_, hadConfig_;
};

// The install root that `cmake --install` wrote for the tests (programs, libraries, skin).
QString installedRoot();

// Starts `program` of the root as the suite starts its programs: the command line as one
// argument, the root as working folder, this process's environment with `extra` on top, its
// error output passed on.
std::unique_ptr<QProcess> startInRoot(const TestRoot& root, const QString& program,
                                      const QString& commandLine,
                                      const QList<QPair<QString, QString>>& extra);

} // namespace tvtest
