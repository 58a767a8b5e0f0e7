/*
 * Turns a path chosen in a file dialog into a bare name inside the folder passed as `wwwDir`, for
 * picking and for saving. Both ways test the file or name, swap blanks for underscores and ask
 * before an existing file of the resulting name is replaced. Picking also does the copying on
 * disk, while saving just settles a name and leaves the writing to the caller. No state is kept
 * between calls. The user is reached through the two callbacks of PickUser, which are called
 * untested, so both must be set.
 */
#include "PageFiles.h"

#include "ProductPage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tv::editor
{

namespace
{

// Used for wording in messages; the folder worked on is the `wwwDir` argument.
const QString kWww = QStringLiteral("www");
const QString kReplace = QStringLiteral("Would you like to replace it?");
const QString kBlankNote =
    QStringLiteral("To overcome certain file transfer problems, space characters\n"
                   "are converted to underscores.\n");

bool sameFolder(const QString& a, const QString& b)
{
    // Compares text after making both paths absolute and folding "." and "..", so "/t/www/../www"
    // equals "/t/Www". Symbolic links are not followed.
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath())
               .compare(QDir::cleanPath(QFileInfo(b).absoluteFilePath()), Qt::CaseInsensitive) == 0;
}

} // namespace

QString pickTitle(PickKind kind)
{
    return kind == PickKind::Page ? QStringLiteral("Select Product Page")
                                  : QStringLiteral("Select Picture");
}

QString pickFolderNote()
{
    return QStringLiteral("Note that, for security reasons, files selected out of\nthe \"%1\" "
                          "folder are automatically copied to this folder.")
        .arg(kWww);
}

QString saveFolderNote()
{
    return QStringLiteral("Note that due to security reasons, you cannot save files out of\nthe "
                          "\"%1\" folder.")
        .arg(kWww);
}

bool isTemporaryPage(const QString& fileName)
{
    // 12 is "PE" plus six characters plus ".htm". Testing the size first keeps the index loop
    // below inside the string. "PEa1B2c3.htm" passes, "PEa1B2c3.html" is 13 long and fails.
    if (fileName.size() != 12 || !fileName.startsWith(u"PE") || !fileName.endsWith(u".htm"))
        return false;
    for (qsizetype i = 2; i < 8; ++i) {
        const QChar c = fileName[i];
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

std::optional<QString> acceptPickedFile(const QString& sourcePath, const QString& wwwDir,
                                        PickKind kind, const PickUser& user)
{
    const QString title = pickTitle(kind);
    const QFileInfo source(sourcePath);
    if (kind == PickKind::Page) {
        QFile f(sourcePath);
        // A sheet's page being composed is not there to be chosen: it vanishes with the sheet.
        if (!source.isFile() || isTemporaryPage(source.fileName()) ||
            !f.open(QIODevice::ReadOnly)) {
            user.tell(QStringLiteral("File not found: \"%1\"").arg(source.absoluteFilePath()),
                      title);
            return std::nullopt;
        }
        // Opening was just a test that the page can be read; checkPageFile opens it again by its
        // path.
        f.close();
        // The trailer's stamp is compared with the file's write time, so a page changed by another
        // program after it was saved is refused here.
        if (!checkPageFile(sourcePath)) {
            user.tell(PageRead{PageReadError::Invalid, {}}.message(), QStringLiteral("Error!"));
            return std::nullopt;
        }
    } else if (!source.isFile()) {
        // A picture just has to exist as a file; its content is not looked at.
        user.tell(QStringLiteral("File not found: \"%1\"").arg(source.absoluteFilePath()), title);
        return std::nullopt;
    }
    QString name = source.fileName();
    // Remembered before the replacement, because it later decides whether a file already in the
    // folder must still be renamed, and which question is asked.
    const bool blanks = name.contains(u' ');
    name.replace(u' ', u'_');
    const QString target = wwwDir + u'/' + name;
    const bool inWww = sameFolder(source.absolutePath(), wwwDir);
    // Already in place under a usable name, so nothing is copied. Past this point the file lies
    // elsewhere or has blanks in its name.
    if (inWww && !blanks)
        return source.fileName();
    if (QFileInfo::exists(target)) {
        const QString text =
            blanks
                ? QStringLiteral("Name of selected file contain space character(s).\n%1However, "
                                 "there is a file by the converted name in the \"%2\"\nfolder "
                                 "already.\n\n%3")
                      .arg(kBlankNote, kWww, kReplace)
                : QStringLiteral("Selected file needs to be copied to the \"%1\"\nfolder. However, "
                                 "there is a file by that name\nin this folder already.\n\n%2")
                      .arg(kWww, kReplace);
        if (!user.ask(text, title))
            return std::nullopt;
    }
    // Copy through a temporary name so a failed copy never loses the file being replaced;
    // the copy keeps the source's write time, so a page's trailer stays valid.
    const QString temp = target + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a ".part" left by an earlier run would make the copy
    // fail.
    QFile::remove(temp);
    if (!QFile::copy(sourcePath, temp)) {
        user.tell(QStringLiteral("Cannot write to \"%1\"!\nPlease check and remove write "
                                 "protection from this file.")
                      .arg(QDir::toNativeSeparators(target)),
                  QStringLiteral("Error!"));
        return std::nullopt;
    }
    {
        // The inner block closes the copy before it is renamed, since Windows may refuse to rename
        // an open file. ReadWrite opens it without cutting its content, and setFileTime needs an
        // open file.
        QFile copy(temp);
        if (copy.open(QIODevice::ReadWrite))
            copy.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
    }
    // QFile::rename does not replace an existing file, so the old target has to go first.
    QFile::remove(target);
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        return std::nullopt;
    }
    // Within the folder this amounts to a rename: "my cat.jpg" becomes "my_cat.jpg" and the old
    // name goes. A file picked from elsewhere stays where it was.
    if (inWww && blanks)
        QFile::remove(sourcePath);
    return name;
}

std::optional<QString> acceptSaveName(const QString& path, const QString& wwwDir,
                                      const PickUser& user)
{
    const QString title = QStringLiteral("Save Product Page");
    const QFileInfo info(path);
    if (!sameFolder(info.absolutePath(), wwwDir)) {
        user.tell(QStringLiteral("Error!\nCannot save files out of the \"%1\" folder.").arg(kWww),
                  title);
        return std::nullopt;
    }
    QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString ext = dot >= 0 ? name.mid(dot + 1) : QString();
    // The size test is needed because an empty extension also counts as a start of "html".
    // "offer.HTM" stays as it is, "offer.v2" becomes "offer.v2.html".
    if (ext.size() < 3 || !QStringLiteral("html").startsWith(ext, Qt::CaseInsensitive))
        name += QStringLiteral(".html");
    // Compared after the extension is settled: "mypage.htm" is refused, while "MyPage" has become
    // "MyPage.html" and passes.
    if (name.compare(u"MyPage.htm", Qt::CaseInsensitive) == 0) {
        user.tell(QStringLiteral("The file \"%1\" is meant to serve as your Homepage!\nPlease "
                                 "choose a different file name.")
                      .arg(QStringLiteral("MyPage.htm")),
                  title);
        return std::nullopt;
    }
    const bool blanks = name.contains(u' ');
    name.replace(u' ', u'_');
    // Tested on the converted name, the one the caller will write to.
    if (isTemporaryPage(name)) {
        user.tell(QStringLiteral("The file \"%1\" is the page being composed and is deleted "
                                 "when the product sheet closes!\nPlease choose a different "
                                 "file name.")
                      .arg(name),
                  title);
        return std::nullopt;
    }
    const QString target = wwwDir + u'/' + name;
    if (QFileInfo::exists(target)) {
        // The arg() calls with several arguments fill all places in one pass, so a "%3" within the
        // file name is not taken for a place marker.
        const QString text =
            blanks ? QStringLiteral(
                         "Proposed file name contain space character(s).\n%1However, \"%2\" "
                         "already exist in this folder.\n\n%3")
                         .arg(kBlankNote, name, kReplace)
                   : QStringLiteral("\"%1\" already exists!\n%2")
                         .arg(QDir::toNativeSeparators(target), kReplace);
        if (!user.ask(text, title))
            return std::nullopt;
    }
    return name;
}

} // namespace tv::editor
