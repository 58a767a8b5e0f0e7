// Installing from a medium folder into an empty root and taking it off again, with real
// files in temporary folders; the windows; and the medium the build makes.
#include "FileList.h"
#include "InstallWindow.h"
#include "Installer.h"
#include "QtPrinters.h"
#include "ResultWindow.h"
#include "TestRoot.h"
#include "tv/FlatButton.h"
#include "tv/Identity.h"
#include "tv/Skin.h"
#include "tv/TextFile.h"
#include "tv/Winbus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

using namespace tv::inst;

// ---- list files -------------------------------------------------------------------------------

struct ListRow {
    // PrintTo() shows this text for a failing row, so it states the rule that the row checks.
    const char* note;
    QByteArray bytes;
    std::vector<std::pair<QString, Category>> entries;
};
// gtest finds this overload by argument type and prints the note for a row; without it a failure
// would show the struct as raw bytes.
void PrintTo(const ListRow& r, std::ostream* os)
{
    *os << r.note;
}

class ListFile : public ::testing::TestWithParam<ListRow>
{
};

// The result must match in names, categories, order and count, so a line that should have been
// skipped shows up as an extra pair.
TEST_P(ListFile, GivesNamesAndCategories)
{
    const auto entries = parseFileList(GetParam().bytes);
    // std::pair brings its own ==, so the two vectors compare in a single check.
    std::vector<std::pair<QString, Category>> got;
    for (const ListEntry& e : entries)
        got.emplace_back(e.name, e.category);
    EXPECT_EQ(got, GetParam().entries);
}

// The last character of a line is the category and is cut from the name: "help11.htm2" gives
// "help11.htm" in Category::Help, and "readme6" gives "readme" in the root. The length limit
// counts that character too: 255 n's and a digit make 256 and are skipped, while 254 m's and a
// digit make 255 and stay. "..0" is dropped because the name left over is "..", and the closing
// "ok0" shows that parsing goes on after rejected lines.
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

struct Installing : ::testing::Test {
    // Deleted with its contents when the fixture goes. gtest builds a new fixture for each test,
    // so no test sees another's files.
    QTemporaryDir dir;
    InstallPlaces places;
    QString medium;

    void SetUp() override
    {
        // The braces fill the fields in order: root, desktop folder, menu folder, record file. All
        // four lie under the temporary folder, so the user's own desktop and menu are not touched.
        places = {dir.path() + "/root", dir.path() + "/Desktop", dir.path() + "/apps/Tovera",
                  dir.path() + "/config/Tovera/Installation.conf"};
        medium = dir.path() + "/medium";
        // Of the places used here only the medium exists beforehand; the root does not, so an
        // install has to create it.
        QDir().mkpath(medium);
    }
    // Creates the parent folders first. A failing ASSERT returns from this helper only, and the
    // calling test runs on.
    void put(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(tv::writeBinaryFile(path, bytes));
    }
    // A file that cannot be read gives "<missing>", which no test writes, so it cannot be mistaken
    // for an empty file. The root is looked up at each call, so a test may change it first.
    QByteArray read(const QString& relative)
    {
        return tv::readFile(places.root + "/" + relative).value_or("<missing>");
    }
    void makeMedium()
    {
        put(medium + "/Tovera", "program");
        // The owner's execute bit is set so that a test can see whether copying carries it over to
        // the root.
        QFile::setPermissions(medium + "/Tovera",
                              QFile::permissions(medium + "/Tovera") | QFile::ExeOwner);
        put(medium + "/help11.htm", "new help");
        put(medium + "/pic.gif", "gif");
        put(medium + "/Default.tvr", "default data");
        put(medium + "/index.htm", "default page");
        put(medium + "/libsys.so", "library");
        put(medium + "/notes.txt", "notes");
        // The removal list. It leaves out Default.tvr and index.htm, which is why both outlive an
        // uninstall, and it names itself, so it goes as well.
        put(medium + "/UFiles.tvr",
            "Tovera0\r\nhelp11.htm2\r\npic.gif3\r\nlibsys.so5\r\nnotes.txt0\r\nUFiles.tvr0\r\n");
        // The install list, with an entry for each outcome: missing.bin has no file behind it and
        // must fail, libsys.so is a library and must be skipped, and "notes.txtx" has a category
        // that is no digit.
        put(medium + "/Files.tvr", "Tovera0\r\nhelp11.htm2\r\npic.gif3\r\nDefault.tvr1\r\n"
                                   "index.htm4\r\nlibsys.so5\r\nnotes.txtx\r\nmissing.bin0\r\n"
                                   "UFiles.tvr0\r\n");
    }
};

// The files put into the root beforehand tell the two policies apart by their contents: the help
// page is overwritten, while the user's Data and Www files win over those of the medium.
TEST_F(Installing, EveryCategoryGoesToItsFolderReplacingOrKeeping)
{
    makeMedium();
    put(places.root + "/Help/help11.htm", "old help");   // replaced
    put(places.root + "/Data/Default.tvr", "user data"); // stays
    put(places.root + "/Www/index.htm", "my page");      // stays
    const InstallReport r = Installer(places).install(medium);
    EXPECT_TRUE(r.listFound);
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
    // This one is libsys.so. If the two user files that stayed were counted as well, the number
    // would be 3.
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.failed, 1); // missing.bin
    // No list entry leads to Message, so the folder is made whatever the list holds.
    EXPECT_TRUE(QDir(places.root + "/Message").exists());

    // QSettings takes the part before the first slash as the section, so the keys below lie in the
    // sections Tovera and Uninstall. The recorded path ends in a slash, unlike places.root.
    QSettings record(places.recordPath, QSettings::IniFormat);
    EXPECT_EQ(record.value("Tovera/DestinationPath").toString(), places.root + "/");
    EXPECT_EQ(record.value("Uninstall/Tovera/DisplayName").toString(), "Tovera");
    // The program path is quoted, so a root with spaces in it still reads as one argument ahead of
    // UU.
    EXPECT_EQ(record.value("Uninstall/Tovera/UninstallString").toString(),
              "\"" + places.root + "/Tv_Install\" UU");

    // Sorted by name, because the order in which a file system returns entries is not fixed.
    const QStringList menu = QDir(places.menuDir).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(menu, QStringList({"Address Book.desktop", "Help.desktop", "Messages Center.desktop",
                                 "Product List Editor.desktop", "Tovera.desktop"}));
    EXPECT_TRUE(QFile::exists(places.desktopDir + "/Tovera.desktop"));
    const QByteArray entry =
        tv::readFile(places.menuDir + "/Product List Editor.desktop").value_or("");
    // The line break at the start of the pattern ties the key to the beginning of a line. Exec is
    // a command line and has its path quoted; Path below is a plain value and has no quotes.
    EXPECT_TRUE(entry.contains("\nExec=\"" + places.root.toUtf8() + "/Tv_Editor\"\n"))
        << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nPath=" + places.root.toUtf8() + "\n"));
    // Help opens a page instead of starting a program, so its entry is a Link with a file URL and
    // not a command.
    QSettings help(places.menuDir + "/Help.desktop", QSettings::IniFormat);
    EXPECT_EQ(help.value("Desktop Entry/Type").toString(), "Link");
    EXPECT_EQ(help.value("Desktop Entry/URL").toString(),
              QUrl::fromLocalFile(places.root + "/Help/help11.htm").toString());
}

// The medium folder is empty here. Shortcuts depend on the list being found, while the folders and
// the record do not.
TEST_F(Installing, WithoutAListOnlyTheRecordAndFoldersAreMade)
{
    const InstallReport r = Installer(places).install(medium);
    EXPECT_FALSE(r.listFound);
    EXPECT_TRUE(QDir(places.root + "/Help/himages").exists());
    EXPECT_TRUE(QFile::exists(places.recordPath));
    EXPECT_FALSE(QDir(places.menuDir).exists());
    EXPECT_FALSE(QFile::exists(places.desktopDir + "/Tovera.desktop"));
}

TEST_F(Installing, AMediumThatIsTheRootItselfLosesNothing)
{
    // Changed before the Installer is built, so source and destination are the same file. A copy
    // that removed the old destination first would destroy its own source.
    places.root = medium;
    put(medium + "/Tovera", "program");
    put(medium + "/Files.tvr", "Tovera0\r\n");
    Installer(places).install(medium);
    EXPECT_EQ(read("Tovera"), "program");
}

TEST_F(Installing, UninstallRemovesTheListedFilesShortcutsAndRecordAndKeepsUserData)
{
    makeMedium();
    const Installer installer(places);
    installer.install(medium);
    // The install skipped this file, so it is put here by hand to give the removal list's
    // "libsys.so5" something to remove.
    put(places.root + "/libsys.so", "a library in the root"); // category 5 goes from the root
    put(places.root + "/Data/He.tvr", "1");
    put(places.root + "/Www/Id.tvr", ":Dan\r\n<Info>");
    put(dir.path() + "/outside0", "not ours");
    // The added line ends in its category 0, so the name is "../outside0", which from the root
    // leads to the file written just above. The old list is read in full before put() opens the
    // file for writing.
    put(places.root + "/UFiles.tvr",
        tv::readFile(places.root + "/UFiles.tvr").value() + "../outside00\r\n");

    const UninstallReport r = installer.uninstall();
    EXPECT_TRUE(r.listFound);
    for (const char* gone :
         {"Tovera", "Help/help11.htm", "Help/himages/pic.gif", "libsys.so", "UFiles.tvr"})
        EXPECT_FALSE(QFile::exists(places.root + "/" + gone)) << gone;
    // Neither file is on the removal list, and Default.tvr is missing from it too, so all three
    // keep their contents.
    EXPECT_EQ(read("Data/He.tvr"), "1");
    EXPECT_EQ(read("Www/Id.tvr"), ":Dan\r\n<Info>");
    EXPECT_EQ(read("Data/Default.tvr"), "default data");
    EXPECT_TRUE(QFile::exists(dir.path() + "/outside0"));
    // Folders stay even when they end up empty, as Help/himages does once pic.gif is gone.
    for (const char* folder : {"Data", "Www", "Message", "Help/himages"})
        EXPECT_TRUE(QDir(places.root + "/" + folder).exists()) << folder;
    EXPECT_FALSE(QFile::exists(places.desktopDir + "/Tovera.desktop"));
    EXPECT_FALSE(QDir(places.menuDir).exists());
    EXPECT_FALSE(QFile::exists(places.recordPath));

    // the removal list removed itself: a second uninstall finds nothing and changes nothing
    const UninstallReport again = installer.uninstall();
    EXPECT_FALSE(again.listFound);
    EXPECT_EQ(read("Data/He.tvr"), "1");
}

// The menu folder goes only when removing the installer's own shortcuts leaves it empty.
TEST_F(Installing, AMenuFolderHoldingSomethingElseStays)
{
    makeMedium();
    const Installer installer(places);
    installer.install(medium);
    put(places.menuDir + "/Mine.desktop", "[Desktop Entry]\n");
    installer.uninstall();
    EXPECT_TRUE(QFile::exists(places.menuDir + "/Mine.desktop"));
    EXPECT_FALSE(QFile::exists(places.menuDir + "/Tovera.desktop"));
}

TEST(DesktopEntry, ReservedCharactersOfTheRootAreEscaped)
{
    const QByteArray e = desktopEntry(menuShortcuts().front(), "/home/a \"b\"/$x\nName=Evil");
    // Two escapings stack up in Exec. Inside the quoted argument a quote or $ gets a backslash,
    // and the rules for string values then double that backslash, so the file holds two
    // backslashes before each of them. The line break becomes a backslash and an n.
    EXPECT_TRUE(e.contains("Exec=\"/home/a \\\\\"b\\\\\"/\\\\$x\\nName=Evil/Tovera\"\n"))
        << e.toStdString();
    // one key per line: the line break in the root cannot start a key of its own
    EXPECT_EQ(e.count("\nName="), 1);
    // Path is no command line, so quotes and $ stay as they are and only the line break is
    // escaped.
    EXPECT_TRUE(e.contains("Path=/home/a \"b\"/$x\\nName=Evil\n"));
}

// ---- windows ----------------------------------------------------------------------------------

struct Windows : ::testing::Test {
    // Loaded anew for each test from the installed root, so the windows are checked with the
    // installed pictures and colours.
    tv::Skin skin = tv::Skin::loadFrom(tvtest::installedRoot() + "/Tv_Skin.rcc");
};

TEST_F(Windows, TheTermsBoxShowsAndHidesInstall)
{
    InstallWindow w(Mode::Install, skin, "Terms\nline two", "tovera.example");
    // Must come before the visibility checks: isVisible() is false for a child as long as its
    // window is hidden.
    w.show();
    EXPECT_EQ(w.windowTitle(), " Tovera Installation");
    EXPECT_EQ(w.size(), QSize(300, 400));
    EXPECT_TRUE(w.agreeBox()->isChecked());
    EXPECT_TRUE(w.acceptButton()->isVisible());
    EXPECT_EQ(w.terms()->toPlainText(), "Terms\nline two");
    EXPECT_TRUE(w.terms()->isReadOnly());
    EXPECT_EQ(w.picture()->toolTip(), "tovera.example - the greatest e-bazaar of all");
    // The box starts checked, so the first click withdraws the consent and hides the button, and
    // the second brings it back.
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
    int n = 0;
    // The casts give the braced list one element type; three different pointer types would not
    // deduce.
    for (QWidget* w : {static_cast<QWidget*>(&install), static_cast<QWidget*>(&uninstall),
                       static_cast<QWidget*>(&done)}) {
        w->show();
        // The pictures are left in the system's temporary folder, numbered 0 to 2, and their paths
        // are printed so that a person can look at them.
        const QString png = QDir::temp().filePath(QString("tovera-install-%1.png").arg(n++));
        EXPECT_TRUE(w->grab().save(png));
        std::cout << "Tv_Install window: " << png.toStdString() << "\n";
        QList<QRect> placed;
        // Direct children only: widgets nested deeper, such as the viewport of a text box, have
        // geometry relative to their own parent and would overlap it by design.
        for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!c->isVisible())
                continue;
            EXPECT_TRUE(w->rect().contains(c->geometry())) << c->metaObject()->className();
            // Each visible child is compared with those placed before it, which covers each pair
            // once.
            for (const QRect& other : placed)
                EXPECT_FALSE(other.intersects(c->geometry())) << c->metaObject()->className();
            placed << c->geometry();
            // Catches text that would be cut off. Labels without text, such as pictures, have
            // nothing to measure.
            if (auto* l = qobject_cast<QLabel*>(c); l && !l->text().isEmpty()) {
                EXPECT_LE(l->sizeHint().width(), l->width()) << l->text().toStdString();
            }
            if (auto* b = qobject_cast<QAbstractButton*>(c)) {
                EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width());
            }
        }
    }
}

// ---- the medium the build makes ---------------------------------------------------------------

TEST(Medium, InstallsARootTheProgramsRunFrom)
{
    const QString medium = QStringLiteral(TOVERA_MEDIUM_DIR);
    // FAIL() also returns from the test, so nothing below runs without a medium.
    if (!QFile::exists(medium + "/Files.tvr"))
        FAIL() << "no installation medium; install the build first";
    tvtest::TestRoot user;
    QTemporaryDir dir;
    InstallPlaces places{dir.path() + "/Tovera", dir.path() + "/Desktop",
                         dir.path() + "/apps/Tovera", dir.path() + "/Installation.conf"};
    // Set before the program starts, because a child process inherits the environment as it is at
    // that moment.
    qputenv("TOVERA_ROOT", places.root.toUtf8());
    const Installer installer(places);
    const InstallReport r = installer.install(medium);
    EXPECT_TRUE(r.listFound);
    EXPECT_EQ(r.failed, 0);
    for (const char* f : {"Tv_Install", "Tv_Skin.rcc", "UFiles.tvr", "License.txt"})
        EXPECT_TRUE(QFile::exists(places.root + "/" + f)) << f;
    EXPECT_TRUE(QFileInfo(places.root + "/Tv_Install").isExecutable());

    // the main client (or, in a build without it, the registration program) starts from the
    // new root and opens its window
    const bool client = QFile::exists(places.root + "/Tovera");
    const QString program = client ? "Tovera" : "Tv_Register";
    const QString cls = client ? "TheMain32WClass" : "MainReg32WClass";
    if (!QFile::exists(places.root + "/" + program))
        FAIL() << "the medium holds neither the main client nor the registration program";
    // Loopback addresses throughout keep the started program's traffic for these hosts on this
    // machine. The file is written after the install, which makes the Data folder, and before the
    // start.
    tv::writeTextFile(places.root + "/Data/Service.ini",
                      "[Net]\nBindAddress=127.246.0.1\n[Hosts]\nPresence=127.246.0.2\n"
                      "Request=127.246.0.2\nNotice=127.246.0.2\nFtp=127.246.0.2\n"
                      "Registration=127.246.0.2\n");
    tv::IdentityStore().write({"5120", "Dan", "12", "Haifa"});
    QProcess p;
    p.setWorkingDirectory(places.root);
    p.start(places.root + "/" + program);
    // Gives the window 20 seconds to appear. If it does not, the test ends here and the destructor
    // of QProcess kills the program.
    ASSERT_TRUE(tv::winbus::waitForWindow(cls, 20000));
    tv::winbus::postClose(cls);
    tv::winbus::postDestroy(cls);
    // The process has to be gone before its files are uninstalled and the temporary folder is
    // deleted, so after 15 seconds it is killed and waited for again.
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished();
    }

    const UninstallReport u = installer.uninstall();
    EXPECT_TRUE(u.listFound);
    EXPECT_FALSE(QFile::exists(places.root + "/Tv_Install"));
    EXPECT_FALSE(QFile::exists(places.root + "/UFiles.tvr"));
    EXPECT_TRUE(QDir(places.root + "/Data").exists());
}

} // namespace
