/*
 * Edits one card row in a small tool window that switches between a text field and a country list.
 * fill() picks the row and loads its value, also on a window that is already open, and value()
 * reads back the control that belongs to the row. The window does not change the book itself:
 * Apply and OK emit stored(), and the receiver does the storing.
 */
#include "ModifyWindow.h"

#include "AddressList.h"
#include "tv/AddressBook.h"

#include "tv/CodePage.h"
#include <QToolTip>
#include <algorithm>

#include "AddressList.h"
#include "Tv_Countries.h"
#include "tv/FlatButton.h"
#include "tv/RefusedChars.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace tv::address
{

namespace
{

constexpr int kCountryRow = 12;
constexpr int kLabelMax = 29;
constexpr int kValueMax = 259;

} // namespace

ModifyWindow::ModifyWindow(const QColor& background, QWidget* owner)
    : QWidget(owner, Qt::Tool), label_(new QLabel(this)), edit_(new QLineEdit(this)),
      countries_(new QComboBox(this)), cancel_(new FlatButton(QStringLiteral("Cancel"), this)),
      ok_(new FlatButton(QStringLiteral("OK"), this)),
      apply_(new FlatButton(QStringLiteral("Apply"), this))
{
    setObjectName(QStringLiteral("MyModifyClass"));
    QPalette p = palette();
    p.setColor(QPalette::Window, background);
    setPalette(p);
    setAutoFillBackground(true);
    setFixedSize(380 - 6, 93 - 22);

    label_->setGeometry(8, 8, 110, 20);
    edit_->setGeometry(118, 8, 246, 22);
    edit_->setMaxLength(kValueMax);
    // More typed than the field's record holds: nothing is cut silently, the user is told.
    connect(edit_, &QLineEdit::inputRejected, this, [this] {
        // Built when the signal comes, so the label and limit are those of the row filled last.
        const QString note = QStringLiteral("%1 holds at most %2 characters.")
                                 .arg(label_->text().trimmed())
                                 .arg(edit_->maxLength());
        edit_->setToolTip(note);
        QToolTip::showText(edit_->mapToGlobal(QPoint(0, edit_->height())), note, edit_);
        emit tooMuchTyped(note);
    });
    tv::refuseChars(edit_);
    // Same rectangle as the edit field; fill() shows one of the two and hides the other.
    countries_->setGeometry(118, 8, 246, 22);
    countries_->setMaxVisibleItems(12);
    for (int i = 0; i < func32_Get_CountrNameNum(); ++i)
        countries_->addItem(tv::fromWire(func32_Get_CountrName(i)));
    countries_->hide();

    const std::pair<FlatButton*, const char*> tips[] = {{cancel_, "Cancel and Close."},
                                                        {ok_, "Save the changes and Close."},
                                                        {apply_, "Save the changes."}};
    // Placed from right to left: with a width of 374, Cancel is at 306, OK at 240 and Apply at
    // 174.
    int x = width() - 8 - 60;
    for (const auto& [b, tip] : tips) {
        b->setBackground(background);
        b->setToolTip(QString::fromLatin1(tip));
        b->setGeometry(x, 40, 60, 20);
        x -= 66;
    }
    connect(ok_, &QAbstractButton::clicked, this, &ModifyWindow::ok);
    connect(cancel_, &QAbstractButton::clicked, this, &ModifyWindow::cancel);
    connect(apply_, &QAbstractButton::clicked, this, &ModifyWindow::apply);
}

void ModifyWindow::fill(int row, const QString& value, const QString& nickname)
{
    row_ = row;
    setWindowTitle(QStringLiteral("Modify ") + nickname);
    label_->setText(cardRowLabel(row).left(kLabelMax));
    const bool country = row == kCountryRow;
    edit_->setVisible(!country);
    countries_->setVisible(country);
    if (country) {
        // A country the table does not know (or none) stays on offer as it is, so that "OK"
        // on an untouched list keeps the entry's value.
        if (countries_->count() > func32_Get_CountrNameNum())
            countries_->removeItem(0);
        // Case counts, so a name spelled differently is kept as an extra item instead of taking
        // the table's spelling.
        int at = countries_->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at < 0) {
            // Index 0 is where the next fill() looks for the extra item to remove.
            countries_->insertItem(0, value);
            at = 0;
        }
        countries_->setCurrentIndex(at);
    } else {
        // What the field's record holds; a wider value loaded from the book stays whole.
        const int width = addressFieldWidth(cardRowField(row));
        // A short value in a 51-character field gives a limit of 51, a 300-character value gives
        // 259. The limit is set before the text, since one left by a narrower row would cut it.
        edit_->setMaxLength(std::min<int>(kValueMax, std::max<int>(width, int(value.size()))));
        // One character more than AddressList::setValue() compares, so an untouched wide value
        // still counts as unchanged there.
        edit_->setText(value.left(kValueMax));
    }
}

QString ModifyWindow::value() const
{
    return row_ == kCountryRow ? countries_->currentText() : edit_->text();
}

FlatButton* ModifyWindow::button(const QString& caption) const
{
    for (FlatButton* b : {cancel_, ok_, apply_})
        if (b->text() == caption)
            return b;
    return nullptr;
}

void ModifyWindow::apply()
{
    // row_ is -1 until the first fill(), and then there is nothing to store.
    if (row_ >= 0)
        emit stored(row_, value());
}

void ModifyWindow::ok()
{
    apply();
    close();
}

void ModifyWindow::cancel()
{
    close();
}

} // namespace tv::address
