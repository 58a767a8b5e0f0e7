/*
 * Drives the real window through its control identifiers and checks what reaches the identity
 * store, the card file and the signals. The fixture stores the identity first, and open() then
 * builds the window from the same values, so the card file appears at that moment unless a test
 * wrote one before. Buttons are clicked by number through control(), which also exercises the
 * wiring to command(). Tests that close the window wait for the event loop to delete it, and those
 * that leave it open rely on TearDown.
 */
#include "MyIdWindow.h"
#include "LayoutCheck.h"
#include "QtPrinters.h"
#include "TestRoot.h"
#include "tv/TextFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tv::client;

namespace
{

// Index of "Israel" in the country box, counted from 0.
constexpr int kIsrael = 81;

tv::Identity dan()
{
    return {QStringLiteral("5120"), QStringLiteral("Dan"), QString::number(kIsrael),
            QStringLiteral("Haifa")};
}

// The skin comes from the installed files, not from the temporary root that holds the card and the
// identity.
tv::Skin testSkin()
{
    return tv::Skin::loadFrom(tvtest::installedRoot() + QStringLiteral("/Tv_Skin.rcc"));
}

// The window deletes itself after "Update" or "Cancel", so the fixture watches it through a
// QPointer, which turns null then. TearDown can therefore delete it in both cases, since deleting
// null does nothing.
class MyIdWindowTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse, so the root is in place before the
    // store is created and outlives it.
    tvtest::TestRoot root;
    tv::IdentityStore store;
    QPointer<MyIdWindow> window;

    void SetUp() override { ASSERT_TRUE(store.write(dan())); }
    void TearDown() override { delete window.data(); }

    // A card that a test wants to see shown must be written before this call, because the
    // constructor reads the file. Waiting for exposure lets the focus checks run on a window that
    // is on screen.
    void open(MyIdWindow::Mode mode = MyIdWindow::Mode::Edit)
    {
        window = new MyIdWindow(dan(), testSkin(), mode);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    }
    // The identifier must belong to a button; for an edit such as 265 the cast gives null.
    void click(int id) { qobject_cast<QAbstractButton*>(window->control(id))->click(); }
};

// Covers both halves of the first opening: the controls show the identity, and the card already
// exists on disk before "Update" is pressed.
TEST_F(MyIdWindowTest, FirstOpeningWithoutAFileWritesAndShowsTheIdentity)
{
    ASSERT_FALSE(QFile::exists(idFilePath()));
    open();
    EXPECT_EQ(window->objectName(), u"MyIDClass");
    EXPECT_EQ(window->windowTitle(), u"  My ID");
    EXPECT_EQ(window->size(), QSize(410, 430));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(window->edit(IdField::Nickname)->text(), u"Dan");
    EXPECT_EQ(window->edit(IdField::City)->text(), u"Haifa");
    EXPECT_EQ(window->edit(IdField::Email)->text(), u"");
    EXPECT_EQ(window->countryBox()->currentIndex(), kIsrael);
    EXPECT_EQ(window->countryBox()->currentText(), u"Israel");
    EXPECT_EQ(window->focusWidget(), window->edit(IdField::Nickname));
    EXPECT_EQ(readIdFile(idFilePath())->operator[](IdField::Number), u"5120");
}

TEST_F(MyIdWindowTest, ControlsHoldTheirWidthsAndTips)
{
    open();
    EXPECT_EQ(window->edit(IdField::Nickname)->maxLength(), 31);
    EXPECT_EQ(window->edit(IdField::Last)->maxLength(), 31);
    EXPECT_EQ(window->edit(IdField::Zip)->maxLength(), 128);
    EXPECT_EQ(window->control(265)->toolTip(),
              u"Mandatory field: maximum 31 characters, use ONLY Aa-Zz and/or 0-9");
    EXPECT_TRUE(window->control(268)->toolTip().startsWith(u"My Email address, example:"));
    EXPECT_TRUE(window->control(269)->toolTip().startsWith(u"My personal website, example:"));
    EXPECT_EQ(window->control(277)->toolTip(), u"My zip code");
    EXPECT_EQ(window->control(280)->toolTip(), u"Update and save my ID information");
    EXPECT_EQ(window->control(281)->toolTip(), u"Cancel without updating");
    EXPECT_EQ(window->countryBox()->count(), 237);
}

TEST_F(MyIdWindowTest, FirstRunFormIsTopMostWithItsInvitation)
{
    open(MyIdWindow::Mode::FirstRun);
    EXPECT_EQ(window->windowTitle(),
              u" To let other Tovlets reach you easily, please fill in your details below");
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// The country is left alone, so 81 must come back in the store as "81" and in the card as
// "Israel". The city differs between the two: "Tel-Aviv" in the store, "Tel Aviv" in the card.
TEST_F(MyIdWindowTest, UpdateWritesIdentityAndFileThenCloses)
{
    open();
    QSignalSpy changed(window.data(), &MyIdWindow::identityChanged);
    QSignalSpy finished(window.data(), &MyIdWindow::finished);
    window->edit(IdField::Nickname)->setText(QStringLiteral("Dan Smith!"));
    window->edit(IdField::City)->setText(QStringLiteral("Tel Aviv"));
    window->edit(IdField::HomePage)->setText(QStringLiteral("dan.org"));
    click(280);

    const tv::Identity stored = store.read().value();
    EXPECT_EQ(stored.nickname, u"Dan-Smith-");
    EXPECT_EQ(stored.city, u"Tel-Aviv");
    EXPECT_EQ(stored.country, QString::number(kIsrael));
    const IdCard card = readIdFile(idFilePath()).value();
    EXPECT_EQ(card[IdField::Nickname], u"Dan-Smith-");
    EXPECT_EQ(card[IdField::City], u"Tel Aviv");
    EXPECT_EQ(card[IdField::HomePage], u"dan.org");
    EXPECT_EQ(card[IdField::Country], u"Israel");
    // The count is asserted before at(0) is used, as reading a missing entry of the spy is not
    // allowed.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<tv::Identity>().nickname, u"Dan-Smith-");
    EXPECT_EQ(finished.size(), 1);
    // The deletion runs from the event loop, so the pointer is not expected to be null right after
    // the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000));
}

// A refused update must leave no half-written state: the changed nickname reaches neither the
// store nor the file, and the window stays open. The second half swaps the roles, with an empty
// nickname and a valid city.
TEST_F(MyIdWindowTest, EmptyCityOnlyMovesTheFocus)
{
    open();
    const QByteArray before = tv::readFile(idFilePath()).value();
    QSignalSpy finished(window.data(), &MyIdWindow::finished);
    window->edit(IdField::Nickname)->setText(QStringLiteral("Someone Else"));
    window->edit(IdField::City)->clear();
    click(280);
    EXPECT_EQ(window->focusWidget(), window->edit(IdField::City));
    EXPECT_EQ(tv::readFile(idFilePath()).value(), before);
    EXPECT_EQ(store.read()->nickname, u"Dan");
    EXPECT_EQ(finished.size(), 0);
    EXPECT_TRUE(window->isVisible());

    window->edit(IdField::Nickname)->clear();
    window->edit(IdField::City)->setText(QStringLiteral("Haifa"));
    click(280);
    EXPECT_EQ(window->focusWidget(), window->edit(IdField::Nickname));
    EXPECT_EQ(tv::readFile(idFilePath()).value(), before);
}

// The baseline is read after open(), because opening itself creates the card.
TEST_F(MyIdWindowTest, CancelSavesNothing)
{
    open();
    const QByteArray before = tv::readFile(idFilePath()).value();
    QSignalSpy finished(window.data(), &MyIdWindow::finished);
    window->edit(IdField::First)->setText(QStringLiteral("Daniel"));
    click(281);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(tv::readFile(idFilePath()).value(), before);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000));
}

// The replaced hand-offs record the addresses, so no browser or mail program starts. The first two
// clicks happen with empty fields and must hand on nothing.
TEST_F(MyIdWindowTest, TestButtonsHandOnTheirAddresses)
{
    open();
    QStringList shown;
    QList<QUrl> opened;
    window->setBrowserHandOff([&](const QString& a) { shown << a; });
    window->setUrlOpener([&](const QUrl& u) { opened << u; });
    click(282);
    click(283);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    window->edit(IdField::Email)->setText(QStringLiteral("dan@example.org"));
    window->edit(IdField::HomePage)->setText(QStringLiteral("dan.org"));
    click(282);
    click(283);
    window->edit(IdField::HomePage)->setText(QStringLiteral("http://dan.org/me"));
    click(283);
    EXPECT_EQ(shown, (QStringList{"http://dan.org", "http://dan.org/me"}));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0).toString(), u"mailto:dan@example.org");
}

// The card is written before the window opens and has a nickname, so it is shown as stored.
// Besides the saved picture, the test requires an empty list of layout problems.
TEST_F(MyIdWindowTest, Screenshot)
{
    IdCard card = cardFromIdentity(dan());
    card[IdField::First] = QStringLiteral("Daniel");
    card[IdField::Last] = QStringLiteral("Smith");
    card[IdField::Email] = QStringLiteral("dan@example.org");
    card[IdField::HomePage] = QStringLiteral("www.example.org");
    card[IdField::WorkPhone] = QStringLiteral("04-1234567");
    card[IdField::Zip] = QStringLiteral("31000");
    ASSERT_TRUE(writeIdFile(idFilePath(), card));
    open();
    const QString dir = QStringLiteral(TOVERA_TEST_ROOT "/../shots");
    QDir().mkpath(dir);
    EXPECT_TRUE(window->grab().save(dir + QStringLiteral("/myid.png")));
    EXPECT_EQ(tvtest::layoutProblems(window.get()), QStringList());
}

} // namespace
