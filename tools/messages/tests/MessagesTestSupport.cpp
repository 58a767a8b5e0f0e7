/*
 * Ties the tests to the loopback FTP host, through saved settings or an account, and makes voice
 * bytes for them.
 */
#include "MessagesTestSupport.h"

#include "tv/ServiceSettings.h"


namespace msgtest
{

void FtpHost::useIt() const
{
    tv::ServiceSettings s = tv::ServiceSettings::load();
    s.ftpHost = QString::fromLatin1(kHostAddress);
    s.ftpPort = port();
    s.ftpPassword = QString::fromLatin1(kPassword);
    s.save();
}

tv::messages::FtpAccount FtpHost::account(const char* password) const
{
    return {kHostAddress, "Tovlets", password};
}

QByteArray voiceBytes(int blocks)
{
    QByteArray b;
    // Byte i is (i * 37 + 11) % 256: 11, 48, 85 and so on.
    for (int i = 0; i < blocks * 70; ++i)
        b.append(char((i * 37 + 11) % 256));
    return b;
}

} // namespace msgtest
