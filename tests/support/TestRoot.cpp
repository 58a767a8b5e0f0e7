/*
 * Points the process environment at a throwaway folder tree and puts the previous environment back
 * on destruction. The launcher copies the process environment at the moment of the call, so a
 * program started while a TestRoot lives sees its folders.
 */
#include "TestRoot.h"

#include <QDir>

namespace tvtest
{

// qgetenv() gives an empty array both for an unset and for an empty variable, so the flags keep
// the difference for the destructor.
TestRoot::TestRoot()
    : oldRoot_(qgetenv("TOVERA_ROOT")), oldConfig_(qgetenv("XDG_CONFIG_HOME")),
      hadRoot_(qEnvironmentVariableIsSet("TOVERA_ROOT")),
      hadConfig_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
{
    QDir d(dir_.path());
    for (const char* sub : {"root/Data", "root/Www", "root/Message", "root/Help", "config"})
        d.mkpath(QLatin1String(sub));
    qputenv("TOVERA_ROOT", root().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config().toLocal8Bit());
}

TestRoot::~TestRoot()
{
    if (hadRoot_)
        qputenv("TOVERA_ROOT", oldRoot_);
    else
        qunsetenv("TOVERA_ROOT");
    if (hadConfig_)
        qputenv("XDG_CONFIG_HOME", oldConfig_);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

QString TestRoot::root() const
{
    return dir_.path() + QStringLiteral("/root");
}
QString TestRoot::config() const
{
    return dir_.path() + QStringLiteral("/config");
}

QString installedRoot()
{
    const QString env = qEnvironmentVariable("TOVERA_TEST_ROOT");
#ifdef TOVERA_TEST_ROOT
    return env.isEmpty() ? QStringLiteral(TOVERA_TEST_ROOT) : env;
#else
    return env;
#endif
}

std::unique_ptr<QProcess> startInRoot(const TestRoot& root, const QString& program,
                                      const QString& commandLine,
                                      const QList<QPair<QString, QString>>& extra)
{
    auto p = std::make_unique<QProcess>();
    p->setProgram(root.path(program));
    // An empty command line means no argument, not one empty argument.
    if (!commandLine.isEmpty())
        p->setArguments({commandLine});
    p->setWorkingDirectory(root.root());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : extra)
        env.insert(name, value);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Does not wait for the program. The caller must keep the pointer, as destroying a running
    // QProcess kills it.
    p->start();
    return p;
}

} // namespace tvtest
