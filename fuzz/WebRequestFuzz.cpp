// The request rules of the personal web server: any host can send any bytes.
#include "WebRequest.h"
#include "tv/CodePage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace
{

const tv::client::WebFolders& folders()
{
    static QTemporaryDir dir;
    static const tv::client::WebFolders f = [] {
        QDir(dir.path()).mkpath(QStringLiteral("Www"));
        QDir(dir.path()).mkpath(QStringLiteral("Data"));
        for (const char* name : {"Www/MyPage.htm", "Www/Id.tvr", "Www/Pra.tvr", "Data/a.gif"}) {
            QFile file(dir.filePath(tv::fromWire(name)));
            if (file.open(QIODevice::WriteOnly))
                file.write("x");
        }
        return tv::client::WebFolders{dir.path(), dir.filePath(QStringLiteral("Www")),
                                      dir.filePath(QStringLiteral("Data"))};
    }();
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView request(reinterpret_cast<const char*>(data),
                                 qsizetype(std::min<size_t>(size, tv::client::kMaxRequestBytes)));
    const tv::client::WebDecision d =
        tv::client::decideRequest(request, tv::client::WebPermissions{}, folders());
    if (!d.status && !d.file.startsWith(folders().root))
        __builtin_trap(); // nothing is served from outside the install root
    if (d.visit) {
        const QByteArray line =
            tv::client::visitorLine(*d.visit, QDateTime(QDate(2000, 1, 1), QTime(12, 0)));
        if (line.size() > 255)
            __builtin_trap(); // the statistics readers take lines of 255 characters
    }
    return 0;
}
