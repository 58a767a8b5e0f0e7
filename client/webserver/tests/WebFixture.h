#pragma once
// An install root laid out the way a member's machine holds it: public pages and the ID
// card in Www, pictures beside the member's private files in Data, and a few files and
// links that a request must never reach.

#include "QtPrinters.h"
#include "TestRoot.h"
#include "WebRequest.h"
#include "tv/TextFile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace webtest
{

inline QByteArray pattern(int size, char seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(seed + (i * 7) % 61);
    return b;
}

struct WebRoot {
    tvtest::TestRoot root;
    tv::client::WebFolders folders{root.root(), root.path("Www"), root.path("Data")};

    QByteArray myPage = "<html><body>My page</body></html>";
    QByteArray lamp = "<html><body>Old lamp</body></html>";
    QByteArray idCard = ":Dan\r\n:\r\n:\r\n:\r\n:\r\n:\r\n:\r\n:\r\n:\r\n:\r\n:Haifa\r\n:\r\n:\r\n:"
                        "Israel\r\n:5120\r\n<Info>";
    QByteArray productList = ":Lamp^12^40.00^#\r\n";
    QByteArray picture = pattern(1500, 'A');
    QByteArray page3000 = pattern(3000, 'a');
    QByteArray secret = "FtpPassword=hunter2";
    QByteArray locations = pattern(44, 'L');

    WebRoot()
    {
        put("Www/MyPage.htm", myPage);
        put("Www/lamp.htm", lamp);
        put("Www/Id.tvr", idCard);
        put("Www/Pra.tvr", productList);
        put("Www/big.htm", page3000);
        put("Www/sub/Page.HTM", lamp);
        put("Www/pic.gif", picture);
        put("Data/back.gif", picture);
        put("Data/Photo.JPG", picture);
        put("Data/Service.ini", secret);
        put("Data/Ad.tvr", secret);
        put("Data/page.htm", secret);
        put("Data/Loc.tvr", locations);
        put("Data/Id-1/Loc.tvr", secret);
        put("secret.txt", secret);
        put("secret.gif", secret);
        // Links that lead out of their folders, and one that stays inside.
        link("Data/Service.ini", "Www/escape.htm");
        link(root.root(), "Www/rootlink");
        link(root.path("secret.gif"), "Data/out.gif");
        link(root.path("Www/pic.gif"), "Data/www.gif");
        link(root.path("nowhere.htm"), "Www/dangling.htm");
        link(root.path("Www/lamp.htm"), "Www/same.htm");
    }

    void put(const QString& relative, const QByteArray& bytes)
    {
        const QString path = root.path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(tv::writeBinaryFile(path, bytes)) << relative.toStdString();
    }
    void link(const QString& target, const QString& relative)
    {
        const QString t = QFileInfo(target).isAbsolute() ? target : root.path(target);
        ASSERT_TRUE(QFile::link(t, root.path(relative))) << relative.toStdString();
    }
    QString path(const QString& relative) const { return root.path(relative); }
    QByteArray log(const QString& name) const
    {
        return tv::readFile(root.path(QStringLiteral("Data/") + name)).value_or(QByteArray());
    }
};

} // namespace webtest
