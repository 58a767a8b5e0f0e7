#include "FtpHosts.h"

#include "ServiceHarness.h"

namespace asyncftptest
{

RealFtpHost::RealFtpHost()
{
    address_ = tvtest::pickLoopbackAddress(150, 159, {port_});
    if (address_.isEmpty()) {
        error_ = QStringLiteral("no free loopback address");
        return;
    }
    // The reference service's host reads the account's password from its input and ends
    // when that closes.
    start(QStringLiteral(TV_FTP_HOST_SCRIPT),
          {QStringLiteral("--address"), address_, QStringLiteral("--port"), QString::number(port_),
           QStringLiteral("--home"), home()},
          QByteArray(kPassword) + '\n', End::CloseInput);
}

} // namespace asyncftptest
