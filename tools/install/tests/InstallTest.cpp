// Installing from a medium folder into an empty root and taking it off again, with real
// files in temporary folders; the windows; and a medium made afresh from the installed root,
// installed under a fresh home and started as a desktop starts its entries.
#include "DemoCast.h"
#include "DemoFiles.h"
#include "FileList.h"
#include "InstallWindow.h"
#include "Installer.h"
#include "LayoutCheck.h"
#include "QtPrinters.h"
#include "ResultWindow.h"
#include "TestRoot.h"
#include "tv/FlatButton.h"
#include "tv/Identity.h"
#include "tv/LoopbackAddress.h"
#include "tv/PageView.h"
#include "tv/Skin.h"
#include "tv/TextFile.h"
#include "tv/Winbus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace
{

using namespace tv::inst;

// ---- list files -------------------------------------------------------------------------------

struct ListRow {
    // Printed in place of the raw bytes when a row fails, through PrintTo below.
    const char* note;
    QByteArray bytes;
    // The expected result in list order; the comparison goes by position, so reordered entries
    // fail as well.
    std::vector<std::pair<QString, Category>> entries;
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as ListRow. Without it a failing row would be printed as a dump of its bytes.
void PrintTo(const ListRow& r, std::ostream* os)
{
    *os << r.note;
}

class ListFile : public ::testing::TestWithParam<ListRow>
{
};

TEST_P(ListFile, GivesNamesAndCategories)
{
    const auto entries = parseFileList(GetParam().bytes);
    // ListEntry is copied into plain pairs because they already have the equality the comparison
    // needs, and the expected rows can be written as brace lists.
    std::vector<std::pair<QString, Category>> got;
    for (const ListEntry& e : entries)
        got.emplace_back(e.name, e.category);
    EXPECT_EQ(got, GetParam().entries);
}

// The last character of a line is the category and the rest is the name, so "help11.htm2" gives
// "help11.htm" and leaves the digits inside the name alone. The length limit counts the category
// too: 255 times n plus "0" makes 256 characters and is dropped, while 254 times m plus "0" makes
// 255 and is kept.
INSTANTIATE_TEST_SUITE_P(
    Rows, ListFile,
    ::testing::Values(ListRow{"each digit names its folder",
                              "a1\r\nb2\r\nc3\r\nd4\r\ne5\r\nf0\r\n",
                              {{"a", Category::Data},
                               {"b", Category::Help},
                               {"c", Category::HelpImages},
                               {"d", Category::Www},
                               {"e", Category::Library},
                               {"f", Category::Root}}},
                      ListRow{"a last character that is no digit 1-5 means the root",
                              "notes.txtx\nreadme6\n",
                              {{"notes.txt", Category::Root}, {"readme", Category::Root}}},
                      ListRow{"a last line without its line end keeps its digit",
                              "help11.htm2\r\nlast.htm2",
                              {{"help11.htm", Category::Help}, {"last.htm", Category::Help}}},
                      ListRow{"blank and one-character lines are skipped",
                              "\r\n2\r\n\nx.gif3\r\n",
                              {{"x.gif", Category::HelpImages}}},
                      ListRow{"a name with spaces stays whole",
                              "Address Book.txt0\n",
                              {{"Address Book.txt", Category::Root}}},
                      ListRow{"names that leave their folder are skipped",
                              "../evil0\n..\\evil0\n/etc/passwd0\nsub/file2\nC:evil0\n..0\nok0\n",
                              {{"ok", Category::Root}}},
                      ListRow{"a line over 255 characters is skipped",
                              QByteArray(255, 'n') + "0\n" + QByteArray(254, 'm') + "0\n",
                              {{QString(254, 'm'), Category::Root}}}));

// ---- installing and uninstalling --------------------------------------------------------------

// The places of a user whose home is `home`, as userPlaces() finds them there.
InstallPlaces placesUnder(const QString& home, const QString& root = {})
{
    // The members are filled by position, so this order has to follow the declaration of
    // InstallPlaces: root, desktop, applications, directories, merged menus, icons, record file.
    // An empty `root` selects the Tovera folder in the home. Nothing is created here; the paths
    // may name folders that do not exist yet.
    return {root.isEmpty() ? home + "/Tovera" : root,    home + "/Desktop",
            home + "/.local/share/applications",         home + "/.local/share/desktop-directories",
            home + "/.config/menus/applications-merged", home + "/.local/share/icons/hicolor",
            home + "/.config/Tovera/Installation.conf"};
}

// GoogleTest builds a new fixture object for each test, so each one gets its own temporary folder,
// which is deleted together with the fixture. Nothing a test installs reaches the real home.
struct Installing : ::testing::Test {
    QTemporaryDir dir;
    InstallPlaces places;
    QString medium;

    void SetUp() override
    {
        places = placesUnder(dir.path() + "/home");
        medium = dir.path() + "/medium";
        // The medium exists but is empty until makeMedium() or put() fills it, and the home is
        // left uncreated, so the installer has to make the folders it needs.
        QDir().mkpath(medium);
    }
    // Creates the parent folders first, so a test can place a file before any installation has
    // made them. The ASSERT leaves only this helper: the calling test runs on after a failed
    // write, although it is already marked as failed.
    void put(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(tv::writeBinaryFile(path, bytes));
    }
    QByteArray read(const QString& relative)
    {
        return tv::readFile(places.root + "/" + relative).value_or("<missing>");
    }
    QString entryFile(const QString& id) { return places.applicationsDir + "/" + id + ".desktop"; }
    // Fills the medium with one small file per case and the two lists that drive the installer:
    // Files.tvr for installing and UFiles.tvr for removing. The icons are in neither list, so they
    // have to be found through their folder tree.
    void makeMedium()
    {
        for (const char* program :
             {"Tovera", "Tv_Address", "Tv_Answering", "Tv_Editor", "Tv_Browser"}) {
            put(medium + "/" + program, "program");
            // A file written by put() has no execute permission by default. The owner's bit is
            // added to the permissions already there, so that the test can see whether installing
            // carries it over to the root.
            QFile::setPermissions(medium + "/" + program,
                                  QFile::permissions(medium + "/" + program) | QFile::ExeOwner);
        }
        put(medium + "/help11.htm", "new help");
        put(medium + "/pic.gif", "gif");
        put(medium + "/Default.tvr", "default data");
        put(medium + "/index.htm", "default page");
        put(medium + "/libsys.so", "library");
        put(medium + "/notes.txt", "notes");
        put(medium + "/icons/hicolor/48x48/apps/tovera.png", "icon 48");
        put(medium + "/icons/hicolor/16x16/apps/tovera-help.png", "icon 16");
        // The removal list leaves out Default.tvr and index.htm, which the installation list below
        // does carry. That difference is what lets a user's data and page survive an
        // uninstallation.
        put(medium + "/UFiles.tvr", "Tovera0\r\nTv_Address0\r\nTv_Answering0\r\nTv_Editor0\r\n"
                                    "Tv_Browser0\r\nhelp11.htm2\r\npic.gif3\r\nlibsys.so5\r\n"
                                    "notes.txt0\r\nUFiles.tvr0\r\n");
        // UFiles.tvr is itself listed under the root, so the removal list is installed along with
        // the files and is there when uninstall() looks for it. "notes.txtx" covers a category
        // character that is not a digit.
        put(medium + "/Files.tvr", "Tovera0\r\nTv_Address0\r\nTv_Answering0\r\nTv_Editor0\r\n"
                                   "Tv_Browser0\r\nhelp11.htm2\r\npic.gif3\r\nDefault.tvr1\r\n"
                                   "index.htm4\r\nlibsys.so5\r\nnotes.txtx\r\nUFiles.tvr0\r\n");
    }
};

TEST_F(Installing, EveryCategoryGoesToItsFolderReplacingOrKeeping)
{
    makeMedium();
    // Three files stand in the root before the installation, each with content different from the
    // medium's, so the reads below tell a replaced file from a kept one. Help files are replaced;
    // existing files in Data and Www are kept.
    put(places.root + "/Help/help11.htm", "old help");   // replaced
    put(places.root + "/Data/Default.tvr", "user data"); // stays
    put(places.root + "/Www/index.htm", "my page");      // stays
    const InstallReport r = Installer(places).install(medium);
    EXPECT_TRUE(r.listFound);
    EXPECT_TRUE(r.complete()) << r.problems.join("\n").toStdString();
    EXPECT_EQ(read("Tovera"), "program");
    EXPECT_TRUE(QFileInfo(places.root + "/Tovera").isExecutable());
    EXPECT_EQ(read("Help/help11.htm"), "new help");
    EXPECT_EQ(read("Help/himages/pic.gif"), "gif");
    EXPECT_EQ(read("Data/Default.tvr"), "user data");
    EXPECT_EQ(read("Www/index.htm"), "my page");
    EXPECT_EQ(read("UFiles.tvr").left(7), "Tovera0");
    // "notes.txtx": the last x is the category, which means the root
    EXPECT_EQ(read("notes.txt"), "notes");
    EXPECT_FALSE(QFile::exists(places.root + "/libsys.so")); // no library folder here
    // The one skipped file is libsys.so, listed with category 5. Skipping is counted apart from
    // failing, so the report still counts as complete.
    EXPECT_EQ(r.skipped, 1);
    // No file in the list belongs in Message, so this folder can only come from the installer
    // making its folders regardless of the list.
    EXPECT_TRUE(QDir(places.root + "/Message").exists());

    QSettings record(places.recordPath, QSettings::IniFormat);
    EXPECT_EQ(record.value("Tovera/DestinationPath").toString(), places.root + "/");
    EXPECT_EQ(record.value("Uninstall/Tovera/DisplayName").toString(), "Tovera");
    // The path is quoted so that a root with spaces stays one argument. "UU" matters only by being
    // there: Tv_Install uninstalls as soon as it gets any argument.
    EXPECT_EQ(record.value("Uninstall/Tovera/UninstallString").toString(),
              "\"" + places.root + "/Tv_Install\" UU");

    const QStringList entries =
        QDir(places.applicationsDir).entryList({"*.desktop"}, QDir::Files, QDir::Name);
    // entryList() sorts by name, so the expected list is alphabetical and does not follow the
    // order of the menu.
    EXPECT_EQ(entries,
              QStringList({"tovera-address-book.desktop", "tovera-help.desktop",
                           "tovera-messages-center.desktop", "tovera-product-list-editor.desktop",
                           "tovera-tovera.desktop"}));
    EXPECT_TRUE(QFile::exists(places.desktopDir + "/tovera-tovera.desktop"));
    const QByteArray root = places.root.toUtf8();
    const QByteArray editor = tv::readFile(entryFile("tovera-product-list-editor")).value_or("");
    // The program is started through env, which sets TOVERA_ROOT first, so an entry works in a
    // session that knows nothing of the root. Each argument is quoted on its own, and the line
    // breaks at both ends of the pattern make sure it is the whole line that matches.
    EXPECT_TRUE(editor.contains("\nExec=\"/usr/bin/env\" \"TOVERA_ROOT=" + root + "\" \"" + root +
                                "/Tv_Editor\"\n"))
        << editor.toStdString();
    EXPECT_TRUE(editor.contains("\nPath=" + root + "\n"));
    EXPECT_TRUE(editor.contains("\nIcon=tovera-product-list-editor\n"));
    EXPECT_TRUE(editor.contains("\nCategories=Network;Office;\n"));
    const QByteArray help = tv::readFile(entryFile("tovera-help")).value_or("");
    // The help entry differs from the others: it starts the browser and hands it the installed
    // help page as a file URL.
    EXPECT_TRUE(
        help.contains("\" \"" + root + "/Tv_Browser\" \"file://" + root + "/Help/help11.htm\"\n"))
        << help.toStdString();

    // the menu folder and the icons
    EXPECT_EQ(tv::readFile(places.directoriesDir + "/tovera-tovera.directory").value_or(""),
              menuDirectoryEntry());
    const QByteArray menu =
        tv::readFile(places.mergedMenusDir + "/tovera-tovera.menu").value_or("");
    EXPECT_TRUE(menu.contains("<Directory>tovera-tovera.directory</Directory>"));
    // The menu file has to name each entry by its exact file name, so the names found in the
    // folder are reused here instead of a second list that could drift from it.
    for (const QString& e : entries)
        EXPECT_TRUE(menu.contains("<Filename>" + e.toUtf8() + "</Filename>")) << e.toStdString();
    EXPECT_EQ(tv::readFile(places.iconsDir + "/48x48/apps/tovera.png").value_or(""), "icon 48");
    EXPECT_EQ(tv::readFile(places.iconsDir + "/16x16/apps/tovera-help.png").value_or(""),
              "icon 16");
}

// The list decides about files and shortcuts, but the folders and the record are made without it.
// The applications folder is expected to be absent altogether, not merely empty, since no shortcut
// had a program to start.
TEST_F(Installing, WithoutAListOnlyTheRecordAndFoldersAreMadeAndTheResultSaysSo)
{
    const InstallReport r = Installer(places).install(medium);
    EXPECT_FALSE(r.listFound);
    EXPECT_EQ(r.problems, QStringList{"No file list: " + medium + "/Files.tvr"});
    EXPECT_TRUE(QDir(places.root + "/Help/himages").exists());
    EXPECT_TRUE(QFile::exists(places.recordPath));
    EXPECT_FALSE(QDir(places.applicationsDir).exists());
    EXPECT_FALSE(QFile::exists(places.desktopDir + "/tovera-tovera.desktop"));
}

TEST_F(Installing, AMediumWithAFileRemovedGivesAResultWindowThatNamesIt)
{
    makeMedium();
    QFile::remove(medium + "/help11.htm");
    QFile::remove(medium + "/Tv_Address");
    const InstallReport r = Installer(places).install(medium);
    // The failed names come in the order of Files.tvr, where Tv_Address stands before help11.htm,
    // and not in the order in which the test removed them.
    EXPECT_EQ(r.failed, QStringList({"Tv_Address", "help11.htm"}));
    // no entry that would start nothing
    EXPECT_FALSE(QFile::exists(entryFile("tovera-help")));
    EXPECT_FALSE(QFile::exists(entryFile("tovera-address-book")));
    EXPECT_TRUE(QFile::exists(entryFile("tovera-tovera")));

    const tv::Skin skin = tv::Skin::loadFrom(tvtest::installedRoot() + "/Tv_Skin.rcc");
    ResultWindow w(Mode::Install, skin, r.problems);
    w.show();
    EXPECT_EQ(w.text(), " The Installation was not completed !");
    // Each removed file leads to two lines: the missing file itself and the shortcut that depended
    // on it. The file lines come first, then the shortcut lines in menu order, Address Book before
    // Help.
    EXPECT_EQ(w.problems(),
              QStringList({"Missing on the medium: Tv_Address", "Missing on the medium: help11.htm",
                           "No shortcut \"Address Book\": Tv_Address is missing",
                           "No shortcut \"Help\": Help/help11.htm is missing"}));
    // The picture goes to the system's temporary folder, not the fixture's, so it outlives the
    // test and can be looked at; its path is printed below.
    const QString png = QDir::temp().filePath("tovera-install-failed.png");
    EXPECT_TRUE(w.grab().save(png));
    EXPECT_EQ(tvtest::layoutProblems(&w), QStringList());
    std::cout << "Tv_Install result window: " << png.toStdString() << "\n";
    // Only direct children are checked, because geometry() is relative to the parent: a nested
    // widget's rectangle could not be compared with the window's.
    for (QWidget* c : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(w.rect().contains(c->geometry())) << c->metaObject()->className();
}

TEST_F(Installing, AMediumThatIsTheRootItselfLosesNothing)
{
    // Source and target are now the same file. An installer that cleared the target before copying
    // would delete the only copy, so the test looks at the content afterwards and not at the
    // report.
    places.root = medium;
    put(medium + "/Tovera", "program");
    put(medium + "/Files.tvr", "Tovera0\r\n");
    Installer(places).install(medium);
    EXPECT_EQ(read("Tovera"), "program");
}

TEST_F(Installing, UninstallRemovesTheListedFilesEntriesMenuIconsAndRecordAndKeepsUserData)
{
    makeMedium();
    const Installer installer(places);
    installer.install(medium);
    // Installing skipped this library, so it is put there by hand; otherwise its absence after the
    // uninstallation would prove nothing.
    put(places.root + "/libsys.so", "a library in the root"); // category 5 goes from the root
    put(places.root + "/Data/He.tvr", "1");
    put(places.root + "/Www/Id.tvr", ":Dan\r\n<Info>");
    // Foreign files are placed next to the installer's own in the shared folders. They have to
    // survive, which rules out removing by folder or by wildcard.
    put(places.applicationsDir + "/other.desktop", "[Desktop Entry]\n"); // not ours
    put(places.iconsDir + "/48x48/apps/other.png", "not ours");
    put(dir.path() + "/outside0", "not ours");
    put(places.root + "/UFiles.tvr",
        tv::readFile(places.root + "/UFiles.tvr").value() + "../outside00\r\n");

    const UninstallReport r = installer.uninstall();
    EXPECT_TRUE(r.listFound);
    EXPECT_TRUE(r.complete()) << r.problems.join("\n").toStdString();
    for (const char* gone :
         {"Tovera", "Help/help11.htm", "Help/himages/pic.gif", "libsys.so", "UFiles.tvr"})
        EXPECT_FALSE(QFile::exists(places.root + "/" + gone)) << gone;
    // He.tvr and Id.tvr were made after installing and Default.tvr was installed, yet all three
    // stay, since none of them is in the removal list.
    EXPECT_EQ(read("Data/He.tvr"), "1");
    EXPECT_EQ(read("Www/Id.tvr"), ":Dan\r\n<Info>");
    EXPECT_EQ(read("Data/Default.tvr"), "default data");
    EXPECT_TRUE(QFile::exists(dir.path() + "/outside0"));
    // Folders stay even when the uninstallation empties them, as it does with Help/himages, whose
    // only file was pic.gif.
    for (const char* folder : {"Data", "Www", "Message", "Help/himages"})
        EXPECT_TRUE(QDir(places.root + "/" + folder).exists()) << folder;
    EXPECT_FALSE(QFile::exists(places.desktopDir + "/tovera-tovera.desktop"));
    EXPECT_EQ(QDir(places.applicationsDir).entryList(QDir::Files), QStringList{"other.desktop"});
    EXPECT_EQ(QDir(places.directoriesDir).entryList(QDir::Files), QStringList());
    EXPECT_EQ(QDir(places.mergedMenusDir).entryList(QDir::Files), QStringList());
    EXPECT_FALSE(QFile::exists(places.iconsDir + "/48x48/apps/tovera.png"));
    EXPECT_FALSE(QFile::exists(places.iconsDir + "/16x16/apps/tovera-help.png"));
    EXPECT_TRUE(QFile::exists(places.iconsDir + "/48x48/apps/other.png"));
    EXPECT_FALSE(QFile::exists(places.recordPath));

    // the removal list removed itself: a second uninstall finds nothing, changes nothing
    // and says why
    const UninstallReport again = installer.uninstall();
    EXPECT_FALSE(again.listFound);
    EXPECT_EQ(again.problems, QStringList{"No removal list: " + places.root + "/UFiles.tvr"});
    EXPECT_EQ(read("Data/He.tvr"), "1");
}

TEST_F(Installing, AFileThatCannotBeRemovedIsNamed)
{
    makeMedium();
    const Installer installer(places);
    installer.install(medium);
    // The installed file has to go first, because mkpath() cannot make a folder where a file of
    // that name stands. The folder then forces a failure without relying on permissions, which
    // would not stop a test run as root.
    QFile::remove(places.root + "/notes.txt");
    QDir().mkpath(places.root + "/notes.txt"); // a folder now stands under the listed name
    const UninstallReport r = installer.uninstall();
    // `failed` holds the bare name from the list, while `problems` holds the readable line with
    // the full path that the window shows.
    EXPECT_EQ(r.failed, QStringList{"notes.txt"});
    EXPECT_EQ(r.problems, QStringList{"Not removed: " + places.root + "/notes.txt"});
    // An empty skin is enough here, since only the texts are checked and nothing is shown or
    // drawn.
    const tv::Skin skin;
    ResultWindow w(Mode::Uninstall, skin, r.problems);
    EXPECT_EQ(w.text(), " The Uninstallation was not completed !");
    EXPECT_EQ(w.problems(), r.problems);
}

TEST(DesktopEntry, ReservedCharactersOfTheRootAreEscaped)
{
    const QByteArray e = desktopEntry(menuShortcuts().front(), "/home/a \"b\"/$x%u\nName=Evil");
    // The Exec value is escaped in two layers. Quoting turns a quote into backslash-quote and the
    // dollar sign into backslash-dollar; the value's own escaping then doubles those backslashes
    // and writes the line break as backslash and n. The percent sign is doubled so that %u is not
    // taken for a field code.
    EXPECT_TRUE(e.contains("\"/home/a \\\\\"b\\\\\"/\\\\$x%%u\\nName=Evil/Tovera\"\n"))
        << e.toStdString();
    // one key per line: the line break in the root cannot start a key of its own
    EXPECT_EQ(e.count("\nName="), 1);
    // Path is a plain string and not a command line, so it gets only the value's escaping: the
    // line break is written as backslash and n, while the quotes, the dollar and the percent sign
    // stay as they are.
    EXPECT_TRUE(e.contains("Path=/home/a \"b\"/$x%u\\nName=Evil\n"));
}

TEST(DesktopEntry, ASharedInstallationLeavesTheRootToEachUser)
{
    // One entry serves all users of a shared installation, so it must not fix a root: the program
    // is started directly, without env, and neither TOVERA_ROOT nor a working folder is written.
    const QByteArray e = desktopEntry(menuShortcuts().front(), "/opt/tovera", EntryRoot::EachUser);
    EXPECT_TRUE(e.contains("\nExec=\"/opt/tovera/Tovera\"\n")) << e.toStdString();
    EXPECT_FALSE(e.contains("TOVERA_ROOT"));
    EXPECT_FALSE(e.contains("\nPath="));
    EXPECT_TRUE(e.contains("\nIcon=tovera\n"));
}

// ---- windows ----------------------------------------------------------------------------------

struct Windows : ::testing::Test {
    // Loaded from the root that the build installed, so these tests need that installation to have
    // been made beforehand.
    tv::Skin skin = tv::Skin::loadFrom(tvtest::installedRoot() + "/Tv_Skin.rcc");
};

TEST_F(Windows, TheTermsBoxShowsAndHidesInstall)
{
    InstallWindow w(Mode::Install, skin, "Terms\nline two", "tovera.example");
    // The window has to be shown before the checks below, because isVisible() is false for any
    // child of a hidden window, whatever the child's own state.
    w.show();
    EXPECT_EQ(w.windowTitle(), " Tovera Installation");
    EXPECT_EQ(w.size(), QSize(300, 400));
    EXPECT_TRUE(w.agreeBox()->isChecked());
    EXPECT_TRUE(w.acceptButton()->isVisible());
    EXPECT_EQ(w.terms()->toPlainText(), "Terms\nline two");
    EXPECT_TRUE(w.terms()->isReadOnly());
    EXPECT_EQ(w.picture()->toolTip(), "tovera.example - the greatest e-bazaar of all");
    // The box starts checked, so the first click takes the agreement back and hides the Install
    // button, and the second brings it back.
    w.agreeBox()->click();
    EXPECT_FALSE(w.acceptButton()->isVisible());
    w.agreeBox()->click();
    EXPECT_TRUE(w.acceptButton()->isVisible());
}

TEST_F(Windows, PicturesShowTheControlsInsideTheirWindows)
{
    InstallWindow install(Mode::Install, skin, "Terms", "host");
    InstallWindow uninstall(Mode::Uninstall, skin, {}, "host");
    ResultWindow done(Mode::Uninstall, skin);
    EXPECT_EQ(uninstall.windowTitle(), " Tovera Uninstallation");
    EXPECT_EQ(uninstall.acceptButton()->text(), "Yes");
    EXPECT_EQ(uninstall.cancelButton()->text(), "No");
    EXPECT_EQ(done.windowTitle(), " Tovera Uninstalation");
    EXPECT_EQ(done.text(), " The Uninstallation was completed successfully !");
    EXPECT_EQ(ResultWindow(Mode::Install, skin).text(),
              " The Installation was completed successfully !");
    // Numbers the pictures in the order of the loop: 0 is the installation window, 1 the
    // uninstallation window and 2 the result.
    int n = 0;
    for (QWidget* w : {static_cast<QWidget*>(&install), static_cast<QWidget*>(&uninstall),
                       static_cast<QWidget*>(&done)}) {
        w->show();
        const QString png = QDir::temp().filePath(QString("tovera-install-%1.png").arg(n++));
        EXPECT_TRUE(w->grab().save(png));
        EXPECT_EQ(tvtest::layoutProblems(&*w), QStringList());
        std::cout << "Tv_Install window: " << png.toStdString() << "\n";
        QList<QRect> placed;
        for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // A hidden child still has a geometry, which may lie under a visible one, so it must
            // not take part in the overlap check.
            if (!c->isVisible())
                continue;
            EXPECT_TRUE(w->rect().contains(c->geometry())) << c->metaObject()->className();
            // Each child is compared with those accepted before it, which covers every pair of
            // visible children once.
            for (const QRect& other : placed)
                EXPECT_FALSE(other.intersects(c->geometry())) << c->metaObject()->className();
            placed << c->geometry();
            // A label narrower than its size hint would cut its text off. Labels without text,
            // such as those that carry a picture, are left out.
            if (auto* l = qobject_cast<QLabel*>(c); l && !l->text().isEmpty()) {
                EXPECT_LE(l->sizeHint().width(), l->width()) << l->text().toStdString();
            }
            if (auto* b = qobject_cast<QAbstractButton*>(c)) {
                EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width());
            }
        }
    }
}

// ---- a medium made afresh, installed into an empty root and started as a desktop does -------

// The arguments of an Exec line as a desktop reads them: the value's own escapes first,
// then the quoting, then "%%".
QStringList execArguments(const QString& value)
{
    // First pass, over the value's own escapes: s, n, t and r after a backslash become a space or
    // a control character, and any other character stands for itself. Two backslashes followed by
    // a dollar sign thus become one backslash and the dollar sign, which the second pass reads as
    // a quoted dollar sign.
    QString v;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar n = value[++i];
            v += n == u's' ? u' ' : n == u'n' ? u'\n' : n == u't' ? u'\t' : n == u'r' ? u'\r' : n;
        } else {
            v += value[i];
        }
    }
    QStringList args;
    QString cur;
    // `any` remembers that a quote was seen in the current argument, so that an empty pair of
    // quotes still counts as an argument although `cur` is empty.
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        // A backslash escapes the next character only inside quotes; outside them it is an
        // ordinary character. This branch has to come before the quote test, or an escaped quote
        // would end the argument.
        if (quoted && c == u'\\' && i + 1 < v.size()) {
            cur += v[++i];
        } else if (c == u'"') {
            quoted = !quoted;
            any = true;
        } else if (c == u' ' && !quoted) {
            // Nothing is added for a space that follows another space, so a run of spaces
            // separates two arguments without making empty ones between them.
            if (any || !cur.isEmpty())
                args << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
        }
    }
    // The last argument has no space after it, so it is added here.
    if (any || !cur.isEmpty())
        args << cur;
    // Done after the splitting, on finished arguments: "%%u" becomes "%u". Other field codes are
    // not expanded and would stay in the argument.
    for (QString& a : args)
        a.replace("%%", "%");
    return args;
}

// An X server of the test's own (Xvfb), so the programs get a DISPLAY as from a desktop.
struct OwnDisplay {
    QProcess xvfb;
    QString display;
    bool start()
    {
        // With -displayfd 1 the server picks a free display number itself and writes it to its
        // standard output, so the test cannot collide with a display already in use.
        xvfb.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        if (!xvfb.waitForStarted(5000))
            return false;
        // The number is written once the server is ready, so waiting for a complete line also
        // waits for the server. The wait keeps the event loop running, through which QProcess
        // takes in the output.
        if (!QTest::qWaitFor([&] { return xvfb.canReadLine(); }, 10000))
            return false;
        // A line of "99" gives ":99". If the number were empty only the colon would be left, which
        // the size check below reports as a failure.
        display = ":" + QString::fromLatin1(xvfb.readLine()).trimmed();
        return display.size() > 1;
    }
    // Asks the server to end first, which gives it the chance to clean up after itself, and kills
    // it only after five seconds. The last wait makes sure the process is gone before QProcess is
    // destroyed.
    ~OwnDisplay()
    {
        if (xvfb.state() != QProcess::NotRunning) {
            xvfb.terminate();
            if (!xvfb.waitForFinished(5000))
                xvfb.kill();
            xvfb.waitForFinished();
        }
    }
};

// Every file the running suite opens by name, besides what a page names (below): the
// programs the suite starts by bare name (Overview), the skin, the help page, the default
// page, the service settings, the winbus tool and the terms.
const std::vector<std::pair<QString, Category>>& openedFiles()
{
    // Built on the first call and kept for the whole run, so returning a reference to it is sound.
    static const std::vector<std::pair<QString, Category>> files{
        {"Tovera", Category::Root},
        {"Tv_Register", Category::Root},
        {"Tv_Voice", Category::Root},
        {"Tv_Editor", Category::Root},
        {"Tv_Id", Category::Root},
        {"Tv_Chat", Category::Root},
        {"Tv_MessagerS", Category::Root},
        {"Tv_Siter", Category::Root},
        {"Tv_Answering", Category::Root},
        {"Tv_Address", Category::Root},
        {"Tv_Graph1", Category::Root},
        {"Tv_Graph2", Category::Root},
        {"Tv_Product", Category::Root},
        {"Tv_Browser", Category::Root},
        {"Tv_Install", Category::Root},
        {"Tv_Skin.rcc", Category::Root},
        {"libTv_Category.so", Category::Root},
        {"libTv_Countries.so", Category::Root},
        {"libTv_Ftp.so", Category::Root},
        {"libTv_EncDec.so", Category::Root},
        {"tv-winbus", Category::Root},
        {"License.txt", Category::Root},
        {"help11.htm", Category::Help},
        {"MyPage.htm", Category::Www},
        {"Service.ini", Category::Data}};
    return files;
}

// Made once for the suite of tests below: a medium for a service, from the installed root,
// installed into an empty root under a fresh home.
struct FreshMedium : ::testing::Test {
    // Held by pointer so that TearDownTestSuite() decides when the folder is deleted, instead of
    // leaving it to the destruction of statics at the end of the program.
    static inline QTemporaryDir* dir = nullptr;
    static inline QString medium, home, address, makeError;
    // What the one shared installation reported. SetUp() does not look at it; the tests that need
    // a complete installation check it themselves.
    static inline InstallReport report;

    // Runs once before the first test of the suite, since making the medium is slow. Later steps
    // use earlier ones: the settings file needs the address, the medium step needs the settings
    // file, and the installation needs the medium. The tests share the resulting root, so a file
    // one of them adds is there for the next.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        medium = dir->path() + "/medium";
        home = dir->path() + "/home";
        address = tv::pickLoopbackAddress(246, 246, {1360, 1361, 1389, 1856}, {1357, 1349});
        const QString ini = dir->path() + "/Service.ini";
        // A single arg() call replaces every %1, so all the services in the file get the same
        // loopback address as the binding.
        tv::writeTextFile(ini, QString("[Net]\nBindAddress=%1\n[Hosts]\nPresence=%1\n"
                                       "Request=%1\nNotice=%1\nFtp=%1\nRegistration=%1\n")
                                   .arg(address)
                                   .toUtf8());
        // the medium step of `cmake --install`, over the root the build installed
        QProcess make;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TOVERA_MEDIUM_DIR", medium);
        env.insert("TOVERA_MEDIUM_SERVICE_INI", ini);
        // CMake puts DESTDIR in front of installation paths. One inherited from a surrounding
        // packaging run would send the medium to another folder than the one read here.
        env.remove("DESTDIR");
        make.setProcessEnvironment(env);
        make.setProcessChannelMode(QProcess::MergedChannels);
        make.start("cmake",
                   {"-DCMAKE_INSTALL_PREFIX=" + tvtest::installedRoot(), "-P",
                    QStringLiteral(TOVERA_BUILD_DIR) + "/tools/install/MakeMediumInstall.cmake"});
        // The step has two minutes. On a timeout or a non-zero exit code its output, with errors
        // merged in, is kept for SetUp() to show as the reason.
        if (!make.waitForFinished(120000) || make.exitCode() != 0)
            makeError = QString::fromLocal8Bit(make.readAll());
        // root() is built from `home`, which therefore has to be set by now. The root contains a
        // space, so the entries made here also put the quoting in Exec to the test.
        report = Installer(placesUnder(home, root())).install(medium);
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    // A fatal failure in SetUp() keeps the test's body from running, so a broken medium is
    // reported with its cause and not as a series of missing files.
    void SetUp() override
    {
        ASSERT_TRUE(makeError.isEmpty()) << makeError.toStdString();
        ASSERT_FALSE(address.isEmpty());
    }
    // Not the default ~/Tovera: the entries must name the root they were installed into.
    static QString root() { return home + "/Programs/My Suite"; }
};

TEST_F(FreshMedium, CarriesEveryFileTheSuiteOpensInItsCategory)
{
    const auto list = readFileList(medium + "/Files.tvr");
    ASSERT_TRUE(list);
    std::map<QString, Category> listed;
    for (const ListEntry& e : *list)
        listed[e.name] = e.category;
    for (const auto& [name, category] : openedFiles()) {
        // Asked before the lookup below, because operator[] on the map would add a missing name
        // with a default category and hide that it was not listed.
        ASSERT_TRUE(listed.count(name)) << name.toStdString();
        EXPECT_EQ(listed[name], category) << name.toStdString();
        EXPECT_TRUE(QFile::exists(medium + "/" + name)) << name.toStdString();
    }
    // what generated pages name under ../Data/: a demo member's pages, index page included,
    // and the default page
    QTemporaryDir member;
    const tvs::demo::DemoProfile& profile = tvs::demo::demoCast().front();
    QString error;
    const auto products = tvs::demo::writeMemberFiles(
        profile, {"7001", profile.nickname, "12", profile.city},
        tvs::demo::categoryId(profile.categoryRoot, profile.categoryEntry), member.path(),
        "tovera.example", &error);
    ASSERT_TRUE(products) << error.toStdString();
    QSet<QString> named;
    // Captures what follows ../Data/ up to the closing quote, so the file name comes out without
    // its folder. The parentheses are the only group, which is why captured(1) is the name.
    const QRegularExpression ref(R"re("\.\./Data/([^"]+)")re");
    QStringList pages = QDir(member.path() + "/Www").entryList({"*.htm"}, QDir::Files);
    for (const QString& page : pages)
        for (const auto& m : ref.globalMatch(
                 QString::fromLatin1(tv::readFile(member.path() + "/Www/" + page).value()))) {
            named.insert(m.captured(1));
        }
    for (const auto& m :
         ref.globalMatch(QString::fromLatin1(tv::readFile(medium + "/MyPage.htm").value())))
        named.insert(m.captured(1));
    // Makes sure that the search found something: a pattern that no longer fitted the pages would
    // leave the set nearly empty and let the loop below pass without checking much.
    EXPECT_TRUE(named.contains("tapet.gif"));
    for (const char* status :
         {"tobuy_big.jpg", "forsale_big.jpg", "buyswap_big.jpg", "saleswap_big.jpg"})
        named.insert(status); // the four that a page's status can name
    for (const QString& name : named) {
        ASSERT_TRUE(listed.count(name)) << name.toStdString();
        EXPECT_EQ(listed[name], Category::Data) << name.toStdString();
    }
    // the desktop entries' icons in the sizes desktops use
    for (const Shortcut& s : menuShortcuts())
        for (const char* size : {"16x16", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"})
            EXPECT_FALSE(
                QImage(medium + "/icons/hicolor/" + size + "/apps/" + s.icon + ".png").isNull())
                << size << " " << s.icon.toStdString();
}

TEST_F(FreshMedium, ADemoMembersProductPageShowsItsBackgroundAndStatusPicture)
{
    EXPECT_TRUE(report.complete()) << report.problems.join("\n").toStdString();
    // the member's page and picture in the new root's Www, previewed as the editor does
    QTemporaryDir member;
    const tvs::demo::DemoProfile& profile = tvs::demo::demoCast().front();
    QString error;
    const auto products = tvs::demo::writeMemberFiles(
        profile, {"7001", profile.nickname, "12", profile.city},
        tvs::demo::categoryId(profile.categoryRoot, profile.categoryEntry), member.path(),
        "tovera.example", &error);
    ASSERT_TRUE(products && !products->isEmpty()) << error.toStdString();
    const tvs::demo::PublishedProduct& product = products->front();
    // Copied to Www of the new root, because the page names its pictures relative to itself:
    // ../Data/ then leads to the Data folder that the installation filled. QFile::copy() does not
    // overwrite, so a file already there would fail the test.
    for (const QString& f : {product.page, product.picture})
        ASSERT_TRUE(QFile::copy(member.path() + "/Www/" + f, root() + "/Www/" + f))
            << f.toStdString();
    const QByteArray html = tv::readFile(root() + "/Www/" + product.page).value();
    const QRegularExpression status(R"re(<img src="\.\./Data/([a-z]+_big\.jpg)")re");
    // Without a match captured(1) is an empty string, which the next line turns into a failure
    // before it could be used as a file name.
    const QString statusPicture = status.match(QString::fromLatin1(html)).captured(1);
    ASSERT_FALSE(statusPicture.isEmpty());

    tv::PageView page;
    page.resize(640, 560);
    page.show();
    // The spy has to exist before load() is called, or a quick loadFinished could be missed and
    // the wait would run into its time limit.
    QSignalSpy finished(&page, &tv::PageView::loadFinished);
    page.load(QUrl::fromLocalFile(root() + "/Www/" + product.page));
    ASSERT_TRUE(finished.wait(10000));
    // The slash at the end matters: resolved() replaces whatever follows the last slash, so
    // without it "tapet.gif" would be looked up next to Data and not inside it.
    const QUrl data = QUrl::fromLocalFile(root() + "/Data/");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !page.isLoading() && page.hasPicture(data.resolved(QUrl("tapet.gif"))) &&
                   page.hasPicture(data.resolved(QUrl(statusPicture)));
        },
        10000))
        << "background and " << statusPicture.toStdString();
}

TEST_F(FreshMedium, EveryDesktopEntryStartsItsProgramInABareEnvironment)
{
    ASSERT_TRUE(report.complete()) << report.problems.join("\n").toStdString();
    // Declared before the list of started processes and so destroyed after it: the programs lose
    // their display last, even when an assertion leaves the test early.
    OwnDisplay x;
    if (!x.start())
        GTEST_SKIP() << "no Xvfb to give the programs a display";
    // The test finds the windows as the suite does: the same user, root and temporary folder.
    qputenv("TOVERA_ROOT", root().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
    // The started programs get no TMPDIR, so the test must not have one either; otherwise the two
    // sides would use different temporary folders and not find each other.
    qunsetenv("TMPDIR");
    // Starts out empty, and only the display and the home are added. TOVERA_ROOT is left out on
    // purpose: a program can learn the root only from its entry's Exec line.
    QProcessEnvironment bare;
    bare.insert("DISPLAY", x.display);
    bare.insert("HOME", home);

    const InstallPlaces places = placesUnder(home, root());
    std::vector<std::unique_ptr<QProcess>> started;
    // Starts an entry as a desktop would: the command from Exec, the working folder from Path, and
    // the bare environment. It does not wait for a window; that is left to the caller.
    auto start = [&](const QString& id) {
        // Used for Path alone. Exec is taken from the raw text instead, because QSettings applies
        // its own rules to quotes and backslashes and would change the value before
        // execArguments() saw it.
        QSettings entry(places.applicationsDir + "/" + id + ".desktop", QSettings::IniFormat);
        const QString text = QString::fromUtf8(
            tv::readFile(places.applicationsDir + "/" + id + ".desktop").value_or(""));
        QString line;
        for (const QString& l : text.split(u'\n'))
            if (l.startsWith("Exec="))
                line = l.mid(5);
        const QStringList args = execArguments(line);
        EXPECT_FALSE(args.isEmpty()) << id.toStdString();
        // EXPECT does not stop the function, and args.front() on an empty list is invalid, so a
        // missing Exec line has to end here.
        if (args.isEmpty())
            return;
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(bare);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->setWorkingDirectory(entry.value("Desktop Entry/Path", home).toString());
        p->start(args.front(), args.mid(1));
        EXPECT_TRUE(p->waitForStarted(5000)) << id.toStdString();
        started.push_back(std::move(p));
    };
    // Asks for every window to close, waits until none of the classes can be found, and then
    // collects the started processes. The wait on the windows is needed because some belong to
    // programs that this test did not start and so has no QProcess for.
    auto closeAll = [&](const QStringList& classes) {
        for (const QString& cls : classes) {
            tv::winbus::postClose(cls);
            tv::winbus::postDestroy(cls);
        }
        // programs the entries' programs started themselves end too
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (const QString& cls : classes)
                    if (tv::winbus::find(cls))
                        return false;
                return true;
            },
            30000));
        // A process still running after 15 seconds is killed. waitForFinished() also gives false
        // for one that has already ended; the kill then has nothing to do.
        for (auto& p : started)
            if (!p->waitForFinished(15000)) {
                p->kill();
                p->waitForFinished();
            }
        // Empties the list so that the next round does not wait again for processes of this one.
        started.clear();
    };

    // a fresh user: the suite's first window is the registration
    start("tovera-tovera");
    EXPECT_TRUE(tv::winbus::waitForWindow("MainReg32WClass", 60000)) << "registration window";
    closeAll({"MainReg32WClass"});

    // a registered user: every entry opens its program's window
    tv::IdentityStore().write({"5120", "Dan", "12", "Haifa"});
    const std::vector<std::pair<QString, QString>> windows{
        {"tovera-tovera", "TheMain32WClass"},
        {"tovera-address-book", "Main32AddressClass"},
        {"tovera-messages-center", "MyAnswering32WClass"},
        {"tovera-product-list-editor", "QLDXProductEditor"},
        {"tovera-help", "ToveraBrowsr"}};
    // A shortcut added to the menu without a row here fails at this point, so no entry can go
    // unstarted.
    ASSERT_EQ(windows.size(), menuShortcuts().size());
    QStringList classes;
    for (const auto& [id, cls] : windows) {
        // The programs are left running side by side, as in a user's session, and are closed
        // together after the loop.
        start(id);
        EXPECT_TRUE(tv::winbus::waitForWindow(cls, 60000)) << id.toStdString();
        classes << cls;
    }
    classes << "RealTimeSpeech32WClass"; // the main client's voice program
    closeAll(classes);
}

} // namespace
