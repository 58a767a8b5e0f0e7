/*
 * Drives the address window and its modify window through their public methods and checks the
 * widgets, the list in memory and the file. Fixture writes a book of three entries, loads it and
 * swaps the outside actions for recorders, so a chosen menu item leaves a string to compare
 * instead of starting a program. Applied edits reach the list at once but the file only with
 * command 304, which is why some tests compare the file with kBook after a change.
 */
#include "AddressWindow.h"
#include "LayoutCheck.h"
#include "ModifyWindow.h"
#include "TestRoot.h"
#include "tv/FlatButton.h"
#include "tv/Identity.h"
#include "tv/Skin.h"
#include "tv/TextFile.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

using namespace tv::address;
using tv::AddressField;

// The entries differ where the window branches: e-mail and web site, web site only, neither; and a
// country from the table, none, and one the table lacks.
const QByteArray kBook = ": Ann^Ann^Adams^a@a.org^www.a.org^^^^^^^^^Israel^1^\r\n"
                         ": Bob^Bob^Brown^^www.b.org^^^^^^^^^^2^\r\n"
                         ": Cy^Cy^Cole^^^^^^^^^^^Atlantis^3^\r\n";

// The window with its outside actions recorded instead of run.
struct Fixture {
    explicit Fixture(std::optional<tv::Identity> own = std::nullopt)
    {
        EXPECT_TRUE(tv::writeBinaryFile(tv::addressBookPath(), kBook));
        list.load();
        // The order follows the members of AddressActions: open a URL, launch a program, show a
        // web address. The first two report success.
        AddressActions actions{[this](const QUrl& url) {
                                   opened.append(url.toString());
                                   return true;
                               },
                               [this](const QString& name, const QString& line) {
                                   launched.append(name + u' ' + line);
                                   return true;
                               },
                               [this](const QString& address) { browsed.append(address); }};
        window = new AddressWindow(list, tv::Skin(), std::move(own), std::move(actions));
        window->show();
    }
    // Runs before the members are destroyed, so the window goes while the list it refers to still
    // exists.
    ~Fixture() { delete window; }
    // Call it after selectEntry(), as the window's menu pointer starts out null.
    QStringList menuCaptions() const
    {
        QStringList out;
        for (QAction* a : window->entryMenu()->actions())
            out.append(a->text());
        return out;
    }

    // Must stay ahead of list: members are built in this order, and list asks for its default path
    // while it is being built.
    tvtest::TestRoot root;
    AddressList list;
    QStringList opened, launched, browsed;
    AddressWindow* window = nullptr;
};

TEST(AddressWindow, StartsWithNamesAndNoSelection)
{
    Fixture f;
    EXPECT_EQ(f.window->windowTitle(), "   My ID's List");
    ASSERT_EQ(f.window->namesList()->topLevelItemCount(), 3);
    EXPECT_EQ(f.window->namesList()->topLevelItem(1)->text(1), "Brown  Bob");
    EXPECT_EQ(f.window->namesList()->topLevelItem(1)->text(0), "2");
    EXPECT_EQ(f.window->cardList()->topLevelItemCount(), 0);
    // The fixture has shown the window, so false here means that the button itself is hidden.
    EXPECT_FALSE(f.window->button("Erase")->isVisible());
}

TEST(AddressWindow, SelectingShowsTheCardAndTheNicknameWithItsLeadingBlank)
{
    Fixture f;
    f.window->selectEntry(1);
    // The blank is part of the nickname, read from the text after the record's colon.
    EXPECT_EQ(f.window->windowTitle(), " Ann");
    EXPECT_TRUE(f.window->button("Erase")->isVisible());
    ASSERT_EQ(f.window->cardList()->topLevelItemCount(), 13);
    EXPECT_EQ(f.window->cardList()->topLevelItem(2)->text(0), "Email");
    EXPECT_EQ(f.window->cardList()->topLevelItem(2)->text(1), "a@a.org");
    EXPECT_EQ(f.window->cardList()->topLevelItem(12)->text(1), "Israel");
}

struct MenuRow {
    const char* note;
    int key;
    QStringList captions;
    // Counts from 0 and indexes both the captions above and the actions of the menu.
    int position;       // the item chosen
    const char* effect; // what it did: "launch", "mail", "web"
    QString value;
};
// Makes GoogleTest print the note for a failing row instead of the raw bytes of the struct.
void PrintTo(const MenuRow& r, std::ostream* os)
{
    *os << r.note;
}

class AddressMenu : public ::testing::TestWithParam<MenuRow>
{
};

TEST_P(AddressMenu, ItemsFollowTheFlagsAndDoWhatTheySay)
{
    const MenuRow& row = GetParam();
    Fixture f;
    f.window->selectEntry(row.key);
    EXPECT_EQ(f.menuCaptions(), row.captions);
    // Fires the action as a click on the item would, without popping up the menu.
    f.window->entryMenu()->actions().at(row.position)->trigger();
    const QString effect = QString::fromLatin1(row.effect);
    const QStringList& got = effect == "launch" ? f.launched
                             : effect == "mail" ? f.opened
                                                : f.browsed;
    EXPECT_EQ(got, QStringList{row.value});
    // One recorded string over all three lists shows that the item did nothing besides its own
    // effect.
    EXPECT_EQ(f.launched.size() + f.opened.size() + f.browsed.size(), 1);
}

// Position 1 is the e-mail for entry 1 but the home page for entry 2, because an item that does
// not apply leaves no gap. The launch rows expect the program name, a blank and the command line.
INSTANTIATE_TEST_SUITE_P(
    Rows, AddressMenu,
    ::testing::Values(MenuRow{"e-mail and web: send message starts the messages center",
                              1,
                              {" Send Message", " Send E-Mail", " Get Home Page"},
                              0,
                              "launch",
                              "Tv_Answering S1^ Ann"},
                      MenuRow{"e-mail and web: the e-mail without an identity",
                              1,
                              {" Send Message", " Send E-Mail", " Get Home Page"},
                              1,
                              "mail",
                              "mailto:a@a.org?subject=Tovera Message"},
                      MenuRow{"e-mail and web: the home page, unchanged",
                              1,
                              {" Send Message", " Send E-Mail", " Get Home Page"},
                              2,
                              "web",
                              "www.a.org"},
                      MenuRow{"web only: the second item opens the web site",
                              2,
                              {" Send Message", " Get Home Page"},
                              1,
                              "web",
                              "www.b.org"},
                      MenuRow{
                          "neither", 3, {" Send Message"}, 0, "launch", "Tv_Answering S3^ Cy"}));

TEST(AddressWindow, MailSubjectNamesTheOwnIdentityWhenKnown)
{
    Fixture f(tv::Identity{"42", "Me", "12", "Haifa"});
    f.window->selectEntry(1);
    // Commands are 149 plus the menu position, so 150 is the e-mail only for an entry that has
    // one, such as entry 1.
    f.window->runCommand(150);
    // QUrl::toString() shows blanks decoded, so the subject is compared with plain blanks.
    EXPECT_EQ(f.opened,
              QStringList{"mailto:a@a.org?subject=Tovera Message: Sent by Me, Tovlet 42"});
}

TEST(AddressWindow, ModifyStoresWithTildesAndCancelStoresNothing)
{
    Fixture f;
    f.window->selectEntry(2);
    f.window->modifyRow(1); // Last
    ModifyWindow* m = f.window->modifyWindow();
    ASSERT_TRUE(m && m->isVisible());
    // Two blanks: one ends the fixed text "Modify ", the other starts the nickname.
    EXPECT_EQ(m->windowTitle(), "Modify  Bob");
    EXPECT_EQ(m->label()->text(), "Last");
    EXPECT_EQ(m->editField()->text(), "Brown");
    m->editField()->setText("Br^own");
    m->apply();
    EXPECT_TRUE(m->isVisible()) << "Apply keeps the window";
    // The card shows the stored value, with the tilde, not the text as it was entered.
    EXPECT_EQ(f.window->cardList()->topLevelItem(1)->text(1), "Br~own");
    m->editField()->setText("Other");
    m->cancel();
    EXPECT_FALSE(m->isVisible());
    // "Other" went away with the cancel, but the value applied before it stays.
    EXPECT_EQ((*f.list.find(2))[AddressField::Last], "Br~own");
    // Only in memory until Update.
    EXPECT_EQ(tv::readFile(tv::addressBookPath()), kBook);
    f.window->runCommand(304);
    EXPECT_TRUE(tv::readFile(tv::addressBookPath())->contains(": Bob^Bob^Br~own^"));
}

TEST(AddressWindow, TypingMoreThanTheFieldHoldsIsToldNotCutSilently)
{
    Fixture f;
    f.window->selectEntry(2);
    f.window->modifyRow(2); // Email: 51 characters
    ModifyWindow* m = f.window->modifyWindow();
    ASSERT_TRUE(m && m->isVisible());
    QSignalSpy told(m, &ModifyWindow::tooMuchTyped);
    m->editField()->clear();
    // Key events are needed here, as the field's inputRejected signal answers typing. Of the 60
    // characters 51 fit and 9 are turned away.
    QTest::keyClicks(m->editField(), QString(60, u'e'));
    EXPECT_EQ(m->editField()->text().size(), 51) << "the field takes what fits";
    // At least one, so the test does not depend on how often the signal repeats for the characters
    // turned away.
    ASSERT_GE(told.count(), 1) << "and says that more was typed";
    EXPECT_EQ(told.first().first().toString(), "Email holds at most 51 characters.");
    m->ok();
    EXPECT_EQ((*f.list.find(2))[AddressField::Email], QString(51, u'e'))
        << "what was shown is what is stored";
}

struct CountryRow {
    const char* note;
    int key;
    const char* kept;
};
// As for MenuRow, a failing row is printed by its note.
void PrintTo(const CountryRow& r, std::ostream* os)
{
    *os << r.note;
}

class AddressCountry : public ::testing::TestWithParam<CountryRow>
{
};

TEST_P(AddressCountry, OkOnAnUntouchedListKeepsTheCountry)
{
    Fixture f;
    f.window->selectEntry(GetParam().key);
    // Row 12 is the country, the one row that uses the list instead of the edit field.
    f.window->modifyRow(12);
    ModifyWindow* m = f.window->modifyWindow();
    EXPECT_TRUE(m->countryList()->isVisible());
    EXPECT_FALSE(m->editField()->isVisible());
    m->ok();
    EXPECT_FALSE(m->isVisible());
    // OK emits the value even when nothing was changed, so the list must have had the entry's own
    // country selected. For Atlantis that is the extra item which fill() puts at index 0.
    EXPECT_EQ((*f.list.find(GetParam().key))[AddressField::Country], GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Rows, AddressCountry,
                         ::testing::Values(CountryRow{"a country of the table", 1, "Israel"},
                                           CountryRow{"a name the table lacks", 3, "Atlantis"},
                                           CountryRow{"no country at all", 2, ""}));

TEST(AddressWindow, ChoosingACountryStoresItsNameAndRowKindsSwitch)
{
    Fixture f;
    f.window->selectEntry(1);
    f.window->modifyRow(12);
    ModifyWindow* m = f.window->modifyWindow();
    // Needs "France" in the table: otherwise findText() gives -1, nothing is selected and an empty
    // value would be applied.
    m->countryList()->setCurrentIndex(m->countryList()->findText("France"));
    m->apply();
    EXPECT_EQ((*f.list.find(1))[AddressField::Country], "France");
    // The open window follows a click on another row, and another entry.
    f.window->modifyRow(10);
    EXPECT_TRUE(m->editField()->isVisible());
    EXPECT_FALSE(m->countryList()->isVisible());
    // Selecting another entry refills the open window but keeps its row, so it is still on row 10,
    // "State", now for Cy.
    f.window->selectEntry(3);
    EXPECT_EQ(m->windowTitle(), "Modify  Cy");
    EXPECT_EQ(m->label()->text(), "State");
}

TEST(AddressWindow, EraseIsRefusedWhileModifyingAndQuitLeavesTheFile)
{
    Fixture f;
    f.window->selectEntry(2);
    f.window->modifyRow(0);
    // With the modify window open the command has no effect and all three names stay. After the
    // cancel below, the same command removes the entry.
    f.window->runCommand(303);
    EXPECT_EQ(f.window->namesList()->topLevelItemCount(), 3);
    f.window->modifyWindow()->cancel();
    f.window->runCommand(303);
    EXPECT_EQ(f.window->namesList()->topLevelItemCount(), 2);
    EXPECT_EQ(f.window->windowTitle(), "   My ID's List");
    EXPECT_EQ(f.window->cardList()->topLevelItemCount(), 0);
    EXPECT_FALSE(f.window->button("Erase")->isVisible());
    // No neighbour is selected in place of the erased entry; the window goes back to its starting
    // state.
    EXPECT_FALSE(f.window->selection());
    f.window->runCommand(305);
    // The erased entry is still in the file, since Quit does not save.
    EXPECT_EQ(tv::readFile(tv::addressBookPath()), kBook);
}

TEST(AddressWindow, ControlsFitTheWindowWithoutOverlap)
{
    Fixture f;
    f.window->selectEntry(1);
    // A text row, so that the edit field is the visible one of the two value controls.
    f.window->modifyRow(3);
    const QRect inside = f.window->rect();
    const QList<QWidget*> controls{f.window->namesList(), f.window->cardList(),
                                   f.window->button("Erase"), f.window->button("Update"),
                                   f.window->button("Quit")};
    for (int i = 0; i < controls.size(); ++i) {
        EXPECT_TRUE(inside.contains(controls[i]->geometry())) << i;
        // Starting at i + 1 compares each pair once and no control with itself.
        for (int j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry())) << i << j;
    }
    for (const char* caption : {"Erase", "Update", "Quit"}) {
        tv::FlatButton* b = f.window->button(caption);
        // The caption must leave at least 4 pixels of the button's width free.
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width() - 4) << caption;
    }
    QTreeWidget* card = f.window->cardList();
    for (int row = 0; row < card->topLevelItemCount(); ++row)
        EXPECT_LE(card->fontMetrics().horizontalAdvance(card->topLevelItem(row)->text(0)),
                  card->columnWidth(0) - 8)
            << "label cut: " << card->topLevelItem(row)->text(0).toStdString();
    EXPECT_LE(f.window->namesList()->columnWidth(0), 1) << "the key column stays hidden";
    ModifyWindow* m = f.window->modifyWindow();
    // The country list is left out because it has the same rectangle as the edit field and would
    // count as an overlap.
    const QList<QWidget*> modify{m->label(), m->editField(), m->button("Apply"), m->button("OK"),
                                 m->button("Cancel")};
    for (int i = 0; i < modify.size(); ++i) {
        EXPECT_TRUE(m->rect().contains(modify[i]->geometry())) << i;
        for (int j = i + 1; j < modify.size(); ++j)
            EXPECT_FALSE(modify[i]->geometry().intersects(modify[j]->geometry())) << i << j;
    }
    // Comparing with an empty list, instead of testing for emptiness, puts the problems found into
    // the failure message.
    EXPECT_EQ(tvtest::layoutProblems(&*f.window), QStringList());
    EXPECT_EQ(tvtest::layoutProblems(&*m), QStringList());
    // Pictures are written only when the variable names a folder, and their saving does not affect
    // the result.
    if (const QByteArray dir = qgetenv("TV_SCREENSHOT_DIR"); !dir.isEmpty()) {
        f.window->grab().save(QString::fromLocal8Bit(dir) + "/address.png");
        m->grab().save(QString::fromLocal8Bit(dir) + "/address-modify.png");
    }
}

} // namespace
