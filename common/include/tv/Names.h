#pragma once

#include <QString>

namespace tv
{

constexpr int kNicknameMax = 31;

// Every character that is not an ASCII letter or digit becomes "-" (nicknames and cities);
// with maxLength >= 0 the result is cut to that many characters first.
QString sanitizeName(const QString& text, int maxLength = -1);

inline QString sanitizeNickname(const QString& text)
{
    return sanitizeName(text, kNicknameMax);
}

} // namespace tv
