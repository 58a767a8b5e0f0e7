#pragma once
// The user's identity: Tovlet number, nickname, country index and city, kept per user
// under the values Quenna, Borvik, Talmo and Pellu (and Gesso, written at registration).

#include <QString>
#include <optional>

namespace tv
{

struct Identity {
    QString number;   // Quenna
    QString nickname; // Borvik
    QString country;  // Talmo: decimal index into the country table
    QString city;     // Pellu
};

class IdentityStore
{
public:
    // The per-user store: $XDG_CONFIG_HOME/Zothren/Lunetta.conf (~/.config when unset),
    // looked up at construction so a changed environment takes effect.
    IdentityStore();
    // A store kept in the given settings file (tests).
    explicit IdentityStore(QString filePath);

    // Fails when any of the four values is missing or empty. Each value is read the way a
    // 34-byte buffer takes it: at most 33 characters.
    std::optional<Identity> read() const;
    bool write(const Identity& identity) const;
    // Gesso: written by the registration program only.
    bool writeGesso(const QString& value) const;

    // The four values as stored, each empty when absent (nothing checked, nothing cut).
    Identity stored() const;
    // Whether the store holds any value at all.
    bool exists() const;
    // Removes every value.
    bool remove() const;

    const QString& filePath() const { return path_; }

private:
    QString path_;
};

} // namespace tv
