#pragma once
// Passwords are kept only as salted PBKDF2-HMAC-SHA256 digests.

#include <QByteArray>

namespace tvs
{

struct PasswordHash {
    QByteArray salt;   // 16 random bytes
    QByteArray digest; // 32 bytes
    int iterations = 0;
};

PasswordHash hashPassword(const QByteArray& password, int iterations);
bool verifyPassword(const QByteArray& password, const PasswordHash& stored);

} // namespace tvs
