/*
 * Checks that a text field keeps the characters the code page can hold, drops the others and names
 * the dropped ones in a message box. The rows bring text by typing, pasting or input method to a
 * single-line field or a multi-line pane, then compare what stayed and what was told. Two further
 * tests cover refusals that meet an open box and an item edited in place in a list.
 */
#include "tv/RefusedChars.h"
#include "QtPrinters.h"
#include "RefusalCheck.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

using tvtest::Arrival;

struct RefuseRow {
    const char* name;
    bool pane; // a multi-line pane, else a single-line field
    Arrival how;
    // Characters refused on top of those outside the code page; they are missing from kept, but
    // told does not name them.
    const char* reserved;
    QString brought;
    QString kept;
    QString told; // the characters the message names; empty: no message
};

void PrintTo(const RefuseRow& r, std::ostream* os)
{
    *os << r.name;
}

class RefusedCharsTest : public ::testing::TestWithParam<RefuseRow>
{
};

TEST_P(RefusedCharsTest, KeepsWhatTheCodePageHoldsAndNamesTheRest)
{
    const RefuseRow& r = GetParam();
    QWidget window;
    window.resize(300, 200);
    QWidget* field = nullptr;
    // Captures field by reference, so it reads the widget that is chosen further down.
    auto text = [&] {
        if (auto* line = qobject_cast<QLineEdit*>(field))
            return line->text();
        return static_cast<QPlainTextEdit*>(field)->toPlainText();
    };
    if (r.pane) {
        auto* pane = new QPlainTextEdit(&window);
        tv::refuseChars(pane, QLatin1String(r.reserved));
        field = pane;
    } else {
        auto* line = new QLineEdit(&window);
        tv::refuseChars(line, QLatin1String(r.reserved));
        field = line;
    }
    window.show();
    tvtest::bring(field, r.brought, r.how);
    const QString told = tvtest::refusalShown(field, r.told.isEmpty() ? 200 : 2000);
    EXPECT_EQ(text(), r.kept);
    EXPECT_EQ(told, r.told.isEmpty() ? QString() : tv::illegalCharsText(r.told));
}

const QString kLodz = QStringLiteral("Łódź");

// In the pasted price the euro sign stays, as the code page has it; Ł goes and is named, '^' goes
// unnamed, and the blank before them stays at the end. The emoji counts as one character and is
// named whole.
INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedCharsTest,
    ::testing::Values(
        RefuseRow{"line_typed_city", false, Arrival::Typed, "", kLodz, QStringLiteral("ód"),
                  QStringLiteral("Łź")}, // the box of "Ł" is made to name "ź" as well
        RefuseRow{"line_pasted_price", false, Arrival::Pasted, "^#",
                  QStringLiteral("Tea set €5 Ł^"), QStringLiteral("Tea set €5 "),
                  QStringLiteral("Ł")},
        RefuseRow{"line_committed_by_input_method", false, Arrival::Committed, "",
                  QStringLiteral("aŁb😀"), QStringLiteral("ab"), QStringLiteral("Ł😀")},
        RefuseRow{"line_euro_and_accents_fit", false, Arrival::Typed, "", QStringLiteral("é€ü"),
                  QStringLiteral("é€ü"), QString()},
        RefuseRow{"line_caret_only_beeps", false, Arrival::Typed, "^", QStringLiteral("a^b"),
                  QStringLiteral("ab"), QString()},
        RefuseRow{"pane_typed_message", true, Arrival::Typed, "", QStringLiteral("é€üŁ"),
                  QStringLiteral("é€ü"), QStringLiteral("Ł")},
        RefuseRow{"pane_pasted", true, Arrival::Pasted, "^", QStringLiteral("x^Łódź y"),
                  QStringLiteral("xód y"), QStringLiteral("Łź")},
        RefuseRow{"pane_committed", true, Arrival::Committed, "", QStringLiteral("Żółw"),
                  QStringLiteral("ów"), QStringLiteral("Żł")}));

TEST(RefusedChars, CharactersRefusedWhileTheBoxIsUpJoinIt)
{
    QWidget window;
    auto* line = new QLineEdit(&window);
    tv::refuseChars(line);
    window.show();
    tvtest::bring(line, kLodz, Arrival::Typed);
    // Two refusals while the box is up: one box, naming both.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(window.findChildren<QMessageBox*>(tv::kIllegalCharsBox).size(), 1);
    EXPECT_EQ(tvtest::refusalShown(line), tv::illegalCharsText(QStringLiteral("Łź")));
    // Once it is closed, the next refusal opens a box of its own that names only that one.
    tvtest::bring(line, QStringLiteral("Ł"), Arrival::Typed);
    EXPECT_EQ(tvtest::refusalShown(line), tv::illegalCharsText(QStringLiteral("Ł")));
    // The later Ł added nothing, so the text is still what the first entry left.
    EXPECT_EQ(line->text(), QStringLiteral("ód"));
}

TEST(RefusedChars, ItemEditedInPlaceRefusesToo)
{
    QListWidget list;
    // A view does not take ownership of its delegate, so the list is passed as the parent too.
    list.setItemDelegate(new tv::RefusingItemDelegate(QString(), &list));
    auto* item = new QListWidgetItem(QStringLiteral("Gdansk"), &list);
    // List items are not editable by default, and editItem would then open no editor.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    list.show();
    list.editItem(item);
    auto* editor = list.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // The typed name has to replace the old one, not join it.
    editor->selectAll();
    tvtest::bring(editor, QStringLiteral("Gdańsk"), Arrival::Typed);
    // The box takes the focus, which ends the edit with what the field kept.
    EXPECT_EQ(tvtest::refusalShown(&list), tv::illegalCharsText(QStringLiteral("ń")));
    QApplication::processEvents();
    // Dropping ń leaves Gdask, which differs from the old Gdansk, so this also proves that the
    // edit reached the item.
    EXPECT_EQ(item->text(), QStringLiteral("Gdask"));
}

} // namespace
