/*
 * Sets up a separate user for a test: folders of its own, links to the installed files, an address
 * and the settings that lead to the service. The constructor prepares all of this, launch() starts
 * programs with the variables from environment(), and the destructor stops those still running.
 * Scope applies the same two variables to the test process itself and later puts the old values
 * back.
 */
#include "SimUser.h"

#include "TestRoot.h"
#include "tv/ServiceSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace tvtest
{

SimUser::SimUser(const ServiceHarness& service, QString bindAddress)
    : service_(service), address_(std::move(bindAddress))
{
    QDir d(dir_.path());
    for (const char* sub : {"root/Data", "root/Www", "root/Message", "root/Help", "config"})
        d.mkpath(QLatin1String(sub));
    // Programs, libraries and the skin come from the installed root; the data folders are
    // this user's own.
    const QDir installed(installedRoot());
    if (!installedRoot().isEmpty() && installed.exists()) {
        for (const QFileInfo& f : installed.entryInfoList(QDir::Files))
            QFile::link(f.absoluteFilePath(), root() + u'/' + f.fileName());
    }
    if (address_.isEmpty()) {
        const QStringList parts = service.address().split(u'.');
        const int second = parts.size() == 4 ? parts[1].toInt() : 50;
        address_ = pickLoopbackAddress(second, second, {1360, 1361}, {1357, 1349, 1355, 1356});
    }
    // Comes last because the settings need the final address_ and the file goes into the Data
    // folder made above.
    service.clientSettings(address_).save(root() + QStringLiteral("/Data/Service.ini"));
}

SimUser::~SimUser()
{
    // Members are destroyed after this body, so the temporary folder goes only once the programs
    // have been told to stop. Each one gets up to 3 seconds to end by itself and, after a kill, 2
    // more.
    for (auto& p : processes_) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished(2000);
        }
    }
}

tv::IdentityStore SimUser::identityStore() const
{
    return tv::IdentityStore(config() + QStringLiteral("/Zothren/Lunetta.conf"));
}

bool SimUser::setIdentity(const tv::Identity& identity)
{
    return identityStore().write(identity);
}

std::optional<tv::Identity> SimUser::registerAccount(const QString& nickname,
                                                     const QString& password, int country,
                                                     const QString& city)
{
    const auto number = service_.registerUser(nickname, password, country, city);
    if (!number)
        return std::nullopt;
    const tv::Identity id{QString::number(*number), nickname, QString::number(country), city};
    if (!setIdentity(id))
        return std::nullopt;
    return id;
}

QProcessEnvironment SimUser::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOVERA_ROOT"), root());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
    return env;
}

QProcess* SimUser::launch(const QString& program, const QStringList& arguments)
{
    const QString path = root() + u'/' + program;
    if (!QFileInfo(path).isExecutable())
        return nullptr;
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(environment());
    p->setWorkingDirectory(root());
    p->start(path, arguments);
    // Until it is stored in processes_, p owns the process, so this early return destroys it. The
    // returned pointer survives later launches, because a growing vector moves the unique_ptr and
    // not the QProcess.
    if (!p->waitForStarted(5000))
        return nullptr;
    processes_.push_back(std::move(p));
    return processes_.back().get();
}

// qgetenv() gives an empty array both for an unset and for an empty variable; the two flags keep
// these apart for the destructor. Nested scopes must end in reverse order, or an outer value is
// lost.
SimUser::Scope::Scope(const SimUser& user)
    : oldRoot_(qgetenv("TOVERA_ROOT")), oldConfig_(qgetenv("XDG_CONFIG_HOME")),
      hadRoot_(qEnvironmentVariableIsSet("TOVERA_ROOT")),
      hadConfig_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
{
    qputenv("TOVERA_ROOT", user.root().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", user.config().toLocal8Bit());
}

SimUser::Scope::~Scope()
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

} // namespace tvtest
