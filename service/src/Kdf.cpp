/*
 * Makes a salted digest from a password and checks a password against a stored one. Both go
 * through derive, so the same password, salt and iteration count give the same 32 bytes.
 */
#include "Kdf.h"

#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace tvs
{

namespace
{
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;

QByteArray derive(const QByteArray& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password, salt,
                                              iterations, kDigestBytes);
}
} // namespace

PasswordHash hashPassword(const QByteArray& password, int iterations)
{
    PasswordHash h;
    h.salt.resize(kSaltBytes);
    // fillRange writes whole 32-bit words, 4 of them for 16 bytes, so the salt length must stay a
    // multiple of 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(h.salt.data()),
                                          kSaltBytes / 4);
    // Stored with the digest, so existing records still verify when new ones use another count.
    h.iterations = iterations;
    h.digest = derive(password, h.salt, iterations);
    return h;
}

bool verifyPassword(const QByteArray& password, const PasswordHash& stored)
{
    // The digest size test also keeps the index into stored.digest in the loop below within range.
    if (stored.iterations <= 0 || stored.salt.isEmpty() || stored.digest.size() != kDigestBytes)
        return false;
    const QByteArray d = derive(password, stored.salt, stored.iterations);
    // Compare every byte so the time taken does not tell how much matched.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < d.size(); ++i)
        diff |= static_cast<unsigned char>(d[i] ^ stored.digest[i]);
    return d.size() == stored.digest.size() && diff == 0;
}

} // namespace tvs
