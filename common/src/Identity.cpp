/*
 * Keeps four identity values in a QSettings store, at a given path or at the platform's default
 * place. Each method opens its own QSettings, so the store object holds nothing but the path.
 * read() answers only with a complete identity cut to length, while stored() returns whatever is
 * there.
 */
#include "tv/Identity.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace tv
{

namespace
{

// Applied by read() alone; write() and stored() pass longer values through unchanged.
constexpr int kValueMax = 33;

QString defaultPath()
{
#ifdef Q_OS_WIN
    // An empty path makes open() use the native store, which on Windows is the registry.
    return {};
#else
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty variable is treated like an unset one.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Zothren/Lunetta.conf");
#endif
}

std::unique_ptr<QSettings> open(const QString& path)
{
    if (path.isEmpty())
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           QStringLiteral("Zothren"), QStringLiteral("Lunetta"));
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

} // namespace

IdentityStore::IdentityStore() : path_(defaultPath())
{
}

IdentityStore::IdentityStore(QString filePath) : path_(std::move(filePath))
{
}

std::optional<Identity> IdentityStore::read() const
{
    const auto s = open(path_);
    auto value = [&](const char* key) {
        return s->value(QLatin1String(key)).toString().left(kValueMax);
    };
    Identity id{value("Quenna"), value("Borvik"), value("Talmo"), value("Pellu")};
    // One empty value is enough to count as no identity; stored() still shows the others.
    if (id.number.isEmpty() || id.nickname.isEmpty() || id.country.isEmpty() || id.city.isEmpty())
        return std::nullopt;
    return id;
}

bool IdentityStore::write(const Identity& identity) const
{
    const auto s = open(path_);
    s->setValue(QStringLiteral("Quenna"), identity.number);
    s->setValue(QStringLiteral("Borvik"), identity.nickname);
    s->setValue(QStringLiteral("Talmo"), identity.country);
    s->setValue(QStringLiteral("Pellu"), identity.city);
    // setValue() changes only memory. sync() writes the store, so status() tells of a failed write
    // only after it.
    s->sync();
    return s->status() == QSettings::NoError;
}

bool IdentityStore::writeGesso(const QString& value) const
{
    const auto s = open(path_);
    s->setValue(QStringLiteral("Gesso"), value);
    s->sync();
    return s->status() == QSettings::NoError;
}

Identity IdentityStore::stored() const
{
    const auto s = open(path_);
    auto value = [&](const char* key) { return s->value(QLatin1String(key)).toString(); };
    return {value("Quenna"), value("Borvik"), value("Talmo"), value("Pellu")};
}

bool IdentityStore::exists() const
{
    // Any key counts, so a store with nothing but Gesso exists although read() finds no identity
    // in it.
    return !open(path_)->allKeys().isEmpty();
}

bool IdentityStore::remove() const
{
    const auto s = open(path_);
    // Removes Gesso along with the identity values.
    s->clear();
    s->sync();
    return s->status() == QSettings::NoError;
}

} // namespace tv
