/*
 * Offers the countries of the Tv_Countries table that the given locations don't hold yet, as a
 * list with check boxes. The constructor fills the list once and puts the table index into each
 * item; after the dialog is accepted, the caller reads the ticked indexes through checked().
 * Nothing is added to the locations here.
 */
#include "AllCountriesDialog.h"
#include "tv/CodePage.h"

#include "HelpTopics.h"
#include "Locations.h"

#include "tv/FlatButton.h"

#include <Tv_Countries.h>

#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

namespace tv::editor
{

AllCountriesDialog::AllCountriesDialog(QWidget* owner, const Locations& locations) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("All Countries"));
    setObjectName(QStringLiteral("AllCountries"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    setHelpTopic(this, 165);
    list_ = new QListWidget(this);
    setHelpTopic(list_, 100);
    for (int i = 0; i < func32_Get_CountrNameNum(); ++i) {
        if (locations.hasCountryIndex(i))
            continue;
        // Skipped countries make rows and table indexes differ, so the index travels in the item:
        // with 0 and 2 already held, row 0 carries 1 and row 1 carries 3.
        auto* item = new QListWidgetItem(tv::fromWire(func32_Get_CountrName(i)), list_);
        item->setData(Qt::UserRole, i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Without a check state the item shows no check box.
        item->setCheckState(Qt::Unchecked);
    }
    list_->setCurrentRow(0);
    auto* ok = new FlatButton(QStringLiteral("OK"), this);
    auto* cancel = new FlatButton(QStringLiteral("Cancel"), this);
    for (auto* b : {ok, cancel}) {
        b->setMinimumSize(75, 23);
        b->setObjectName(b->text());
    }
    connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(row);
    resize(300, 360);
}

QList<int> AllCountriesDialog::checked() const
{
    QList<int> out;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->checkState() == Qt::Checked)
            out << list_->item(i)->data(Qt::UserRole).toInt();
    return out;
}

} // namespace tv::editor
