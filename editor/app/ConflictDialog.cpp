/*
 * Asks which side wins when a product's settings differ from those found in a page, and returns
 * the answer as a bit mask. The caller passes a mask of the conflicting fields to choose(), which
 * shows two columns of radio buttons and gives back the bits for which the page's value was
 * picked. A bit missing from the result means the product keeps its own value.
 */
#include "ConflictDialog.h"

#include "tv/FlatButton.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tv::editor
{

namespace
{
// Both tables and the switch in the constructor share one row order, so a change to one has to be
// made in all three.
const int kBits[4] = {conflict::Status, conflict::Email, conflict::Price, conflict::WebSite};
const char* const kRows[4] = {"Options:", "E-Mail:", "Price:", "Web Site:"};
} // namespace

std::function<int(int)>& ConflictDialog::testHook()
{
    static std::function<int(int)> hook;
    return hook;
}

int ConflictDialog::choose(QWidget* owner, int mask, const ConflictValues& product,
                           const ConflictValues& page, const QPixmap (&statusPictures)[4])
{
    // A hook that is set answers in place of the dialog, so no window opens. Its result is cut
    // down to the conflicting fields, as pageSide() does for a real choice.
    if (testHook())
        return testHook()(mask) & mask;
    ConflictDialog d(owner, mask, product, page, statusPictures);
    // Leaving the dialog without OK, for example with Escape, returns 0, so the product's values
    // stay.
    return d.exec() == QDialog::Accepted ? d.pageSide() : 0;
}

ConflictDialog::ConflictDialog(QWidget* owner, int mask, const ConflictValues& product,
                               const ConflictValues& page, const QPixmap (&statusPictures)[4])
    : QDialog(owner), mask_(mask)
{
    setWindowTitle(QStringLiteral("Product Information Conflict"));
    setObjectName(QStringLiteral("ConflictDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral(
        "The following product information conflict with those found in loading page.\nPlease "
        "choose, from table below, which information you prefer set for this product:"));
    intro->setStyleSheet(QStringLiteral("color: rgb(0,0,127);"));
    layout->addWidget(intro);
    auto* groups = new QHBoxLayout;
    QGroupBox* boxes[2] = {new QGroupBox(QStringLiteral("Product's Settings")),
                           new QGroupBox(QStringLiteral("In Loading Page"))};
    QGridLayout* grids[2] = {new QGridLayout(boxes[0]), new QGridLayout(boxes[1])};
    const ConflictValues* values[2] = {&product, &page};
    for (int row = 0; row < 4; ++row) {
        // The two buttons of a row sit in different group boxes, so Qt would not pair them by
        // itself; it would make the four buttons within one box exclude each other instead. A
        // group per row ties the right two together.
        auto* group = new QButtonGroup(this);
        for (int side = 0; side < 2; ++side) {
            auto* b = new QRadioButton(QString::fromLatin1(kRows[row]));
            group->addButton(b);
            b->setChecked(side == 0); // every row starts on the product's side
            // Rows without a conflict still show both values but cannot be changed.
            b->setEnabled(mask & kBits[row]);
            QWidget* value = nullptr;
            switch (row) {
            case 0: {
                auto* l = new QLabel;
                // The mask keeps the index within the four pictures; a status of 6, for instance,
                // selects picture 2.
                l->setPixmap(statusPictures[values[side]->status & 3]);
                value = l;
                break;
            }
            case 1:
                value = new QLabel(values[side]->email);
                break;
            case 2:
                value = new QLabel(values[side]->price);
                break;
            default:
                value = new QLabel(values[side]->webSite);
                break;
            }
            grids[side]->addWidget(b, row, 0);
            grids[side]->addWidget(value, row, 1);
            // The page's button is enough to know the choice, since exactly one of the two is
            // checked.
            if (side == 1)
                pageButtons_[row] = b;
        }
    }
    groups->addWidget(boxes[0]);
    groups->addWidget(boxes[1]);
    layout->addLayout(groups);
    auto* ok = new FlatButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("OK"));
    ok->setMinimumSize(75, 23);
    connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    layout->addLayout(row);
}

// With status and price in conflict and the page picked for price alone, the result is just the
// price bit.
int ConflictDialog::pageSide() const
{
    int out = 0;
    for (int row = 0; row < 4; ++row)
        if ((mask_ & kBits[row]) && pageButtons_[row]->isChecked())
            out |= kBits[row];
    return out;
}

} // namespace tv::editor
