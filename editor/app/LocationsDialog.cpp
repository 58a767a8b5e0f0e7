/*
 * Lets the user maintain countries and their cities and pick one location for the product being
 * edited. The country list drives the city list, and both are rebuilt from the store after a
 * change. Changes go into the store's locations at once and set changed_; run() then saves them
 * when the dialog ends, even through Close, because nothing is rolled back. Items carry a country
 * key or city id as user data, with -1 standing for no selection. A city name is edited in its
 * row, with editingCityId_ and newCityId_ telling the end of the edit what to do.
 */
#include "LocationsDialog.h"
#include "tv/CodePage.h"

#include "AllCountriesDialog.h"
#include "HelpTopics.h"
#include "MessageBox.h"
#include "ProductStore.h"

#include "tv/FlatButton.h"
#include "tv/RefusedChars.h"

#include <Tv_Countries.h>

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>

namespace tv::editor
{

namespace
{
const QString kNewCity = QStringLiteral("New City");
}

LocationsDialog::LocationsDialog(QWidget* owner, ProductStore& store, Location editing)
    : QDialog(owner), store_(store), location_(editing)
{
    setWindowTitle(QStringLiteral("My Locations"));
    setObjectName(QStringLiteral("MyLocations"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    setHelpTopic(this, 165);
    countries_ = new QListWidget(this);
    countries_->setObjectName(QStringLiteral("countries"));
    cities_ = new QListWidget(this);
    cities_->setItemDelegate(new RefusingItemDelegate(QString(), cities_));
    cities_->setObjectName(QStringLiteral("cities"));
    setHelpTopic(countries_, 175);
    setHelpTopic(cities_, 170);
    for (QListWidget* l : {countries_, cities_})
        l->setContextMenuPolicy(Qt::CustomContextMenu);
    pick_ = new FlatButton(QStringLiteral("Pick"), this);
    pick_->setObjectName(QStringLiteral("Pick"));
    setHelpTopic(pick_, 180);
    auto* close = new FlatButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Close"));
    for (auto* b : {pick_, close})
        b->setMinimumSize(75, 23);

    auto* grid = new QGridLayout(this);
    auto caption = [this](const char* t) {
        auto* l = new QLabel(QString::fromLatin1(t), this);
        l->setStyleSheet(QStringLiteral("color: rgb(0,0,127);"));
        return l;
    };
    grid->addWidget(caption("Countries"), 0, 0);
    grid->addWidget(caption("Cities"), 0, 1);
    grid->addWidget(countries_, 1, 0);
    grid->addWidget(cities_, 1, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(pick_);
    row->addWidget(close);
    grid->addLayout(row, 2, 0, 1, 2);
    resize(460, 320);

    // Another country shows its own cities, starting from the first.
    connect(countries_, &QListWidget::currentRowChanged, this, [this] { showCities(-1); });
    connect(cities_, &QListWidget::currentRowChanged, this,
            [this] { pick_->setEnabled(selectedCity() >= 0); });
    connect(cities_, &QListWidget::itemDoubleClicked, this, [this] { pick(); });
    // This signal reports other changes to an item as well, such as its flags, so just the row
    // whose id is being edited is taken as a finished edit.
    connect(cities_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (editingCityId_ >= 0 && item->data(Qt::UserRole).toInt() == editingCityId_)
            finishCityEdit(item->text());
    });
    connect(countries_, &QWidget::customContextMenuRequested, this,
            &LocationsDialog::countriesMenu);
    connect(cities_, &QWidget::customContextMenuRequested, this, &LocationsDialog::citiesMenu);
    connect(pick_, &QAbstractButton::clicked, this, &LocationsDialog::pick);
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    // The first fill also sets the state of the Pick button through showCities.
    showCountries(-1);
}

// Returns the picked location. Without a pick it is the one passed in, or the default location if
// the one passed in was deleted meanwhile, so the caller should take the result even after Close.
Location LocationsDialog::run(QWidget* owner, ProductStore& store, Location editing)
{
    LocationsDialog d(owner, store, editing);
    d.exec();
    if (d.changed())
        store.saveLocations();
    return d.location();
}

int LocationsDialog::selectedKey() const
{
    QListWidgetItem* item = countries_->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

int LocationsDialog::selectedCity() const
{
    QListWidgetItem* item = cities_->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

// Rebuilds the country list and selects the given key, or the first row when the key is -1 or not
// found. The default country is shown in bold.
void LocationsDialog::showCountries(int selectKey)
{
    // Clearing and selecting would emit currentRowChanged and rebuild the cities in between; with
    // the signals blocked they are rebuilt once, by the call at the end.
    const QSignalBlocker block(countries_);
    countries_->clear();
    const Location def = store_.locations().defaultLocation();
    int row = 0;
    for (const Country& c : store_.locations().countries()) {
        auto* item = new QListWidgetItem(tv::fromWire(func32_Get_CountrName(c.index)), countries_);
        item->setData(Qt::UserRole, c.key);
        QFont f = item->font();
        f.setBold(c.key == def.countryKey);
        item->setFont(f);
        // The item was just appended, so its row is the count less one: the third country gives
        // row 2.
        if (c.key == selectKey)
            row = countries_->count() - 1;
    }
    if (countries_->count() > 0)
        countries_->setCurrentRow(row);
    showCities(-1);
}

// Rebuilds the city list for the selected country and drops any edit in progress. A new city whose
// name was not accepted yet exists only as a row, so it disappears here.
void LocationsDialog::showCities(int selectId)
{
    const QSignalBlocker block(cities_);
    cities_->clear();
    editingCityId_ = -1;
    newCityId_ = -1;
    // Without a selected country this is null, which leaves the list empty and Pick disabled.
    const Country* c = store_.locations().country(selectedKey());
    const Location def = store_.locations().defaultLocation();
    int row = 0;
    if (c) {
        for (const City& city : c->cities) {
            auto* item = new QListWidgetItem(city.name, cities_);
            item->setData(Qt::UserRole, city.id);
            QFont f = item->font();
            // A city is the default by country key and city id together, so the id alone is not
            // compared.
            f.setBold(c->key == def.countryKey && city.id == def.cityId);
            item->setFont(f);
            if (city.id == selectId)
                row = cities_->count() - 1;
        }
    }
    if (cities_->count() > 0)
        cities_->setCurrentRow(row);
    // The blocked signals would have updated the button, so it is set by hand.
    pick_->setEnabled(selectedCity() >= 0);
}

void LocationsDialog::countriesMenu(const QPoint& pos)
{
    QListWidgetItem* item = countries_->itemAt(pos);
    // The right-clicked row becomes current first, because the commands below act on the current
    // row and not on the click position.
    if (item)
        countries_->setCurrentItem(item);
    QMenu menu(this);
    QAction* addCountry = menu.addAction(QStringLiteral("Add Country"));
    QAction* addCity = menu.addAction(QStringLiteral("Add City"));
    QAction* del = menu.addAction(QStringLiteral("Delete"));
    addCity->setEnabled(item);
    // The default country cannot be deleted: products of a deleted country move to the default
    // location, which must still exist.
    del->setEnabled(item && selectedKey() != store_.locations().defaultLocation().countryKey);
    QAction* chosen = menu.exec(countries_->viewport()->mapToGlobal(pos));
    if (chosen == addCountry)
        openAllCountries();
    else if (chosen == addCity)
        startAddCity();
    else if (chosen == del)
        deleteCountry();
}

void LocationsDialog::citiesMenu(const QPoint& pos)
{
    QListWidgetItem* item = cities_->itemAt(pos);
    if (item)
        cities_->setCurrentItem(item);
    // Evaluated after the clicked row became current, so the selected key and city describe that
    // row.
    const bool isDefault =
        item && Location{selectedKey(), selectedCity()} == store_.locations().defaultLocation();
    QMenu menu(this);
    QAction* p = menu.addAction(QStringLiteral("Pick"));
    QAction* add = menu.addAction(QStringLiteral("Add City"));
    QAction* del = menu.addAction(QStringLiteral("Delete"));
    QAction* ren = menu.addAction(QStringLiteral("Rename"));
    QAction* def = menu.addAction(QStringLiteral("Set As Default"));
    p->setEnabled(item);
    ren->setEnabled(item);
    del->setEnabled(item && !isDefault);
    def->setEnabled(item && !isDefault);
    // Adding a city needs a country but no city row, so it also works from the empty part of the
    // list.
    add->setEnabled(selectedKey() >= 0);
    QAction* chosen = menu.exec(cities_->viewport()->mapToGlobal(pos));
    if (chosen == p)
        pick();
    else if (chosen == add)
        startAddCity();
    else if (chosen == del)
        deleteCity();
    else if (chosen == ren)
        renameCity();
    else if (chosen == def)
        setAsDefault();
}

void LocationsDialog::openAllCountries()
{
    // Checked before the dialog opens, so the user doesn't tick countries that cannot be added.
    if (int(store_.locations().countries().size()) >= limit::Countries) {
        MessageBox::show(this, limitMessage(limit::Countries, "countries"),
                         limitTitle("countries"));
        return;
    }
    AllCountriesDialog d(this, store_.locations());
    if (d.exec() == QDialog::Accepted)
        addCountries(d.checked());
}

// Adds the countries one by one and stops at the first failure; those added before it stay.
void LocationsDialog::addCountries(const QList<int>& indexes)
{
    int lastKey = -1;
    for (int index : indexes) {
        // Checked again for each country, as several may be ticked: with one place left and three
        // ticked, the first is added and the second brings the message.
        if (int(store_.locations().countries().size()) >= limit::Countries) {
            MessageBox::show(this, limitMessage(limit::Countries, "countries"),
                             limitTitle("countries"));
            break;
        }
        const auto key = store_.addCountry(index);
        if (!key) {
            MessageBox::show(
                this,
                QStringLiteral("An error occured while adding countries to \"My Countries\"!"),
                QStringLiteral("Error!"));
            break;
        }
        lastKey = *key;
        changed_ = true;
    }
    // Selects the last country added; when none was added the lists stay untouched.
    if (lastKey >= 0)
        showCountries(lastKey);
}

// Puts a provisional row at the top and opens its editor. The id is obtained now, but the city
// enters the store in finishCityEdit, after its name has passed the check.
void LocationsDialog::startAddCity()
{
    const int key = selectedKey();
    const Country* c = store_.locations().country(key);
    if (!c)
        return;
    if (int(c->cities.size()) >= limit::Cities) {
        MessageBox::show(this, limitMessage(limit::Cities, "cities"), limitTitle("cities"));
        return;
    }
    const auto id = store_.newCityId(key);
    if (!id) {
        MessageBox::show(
            this,
            QStringLiteral("Ran out of cities IDs!\nYou should synchronize your Product List to "
                           "purge\nobsolete IDs and make them available again"),
            QStringLiteral("Error!"));
        return;
    }
    // Keeps the preparation of the row from being handled as a selection change or a finished
    // edit. The block ends with this method, so the result of the user's typing is reported
    // normally.
    const QSignalBlocker block(cities_);
    auto* item = new QListWidgetItem(kNewCity);
    item->setData(Qt::UserRole, *id);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    cities_->insertItem(0, item);
    cities_->setCurrentItem(item);
    // Equal ids in both fields mark the edit as a new city; renameCity sets this one to -1
    // instead.
    newCityId_ = *id;
    editingCityId_ = *id;
    cities_->editItem(item);
}

void LocationsDialog::renameCity()
{
    QListWidgetItem* item = cities_->currentItem();
    if (!item)
        return;
    // Changing the flags of an item in the list emits itemChanged, which must not pass for a
    // finished edit.
    const QSignalBlocker block(cities_);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    editingCityId_ = item->data(Qt::UserRole).toInt();
    newCityId_ = -1;
    cities_->editItem(item);
}

// Handles the text typed for a new or renamed city. True means the edit is over; false means the
// name was refused and the row's editor is open again, with the ids kept so that the next attempt
// arrives here too.
bool LocationsDialog::finishCityEdit(const QString& text)
{
    const int key = selectedKey();
    // Copied because showCities resets the field to -1.
    const int id = editingCityId_;
    const bool isNew = id == newCityId_;
    QString name;
    switch (store_.locations().checkCityName(key, text, isNew ? -1 : id, &name)) {
    case CityNameCheck::Cancel:
        // The rebuild restores the old name of a renamed city and removes the row of a new one.
        showCities(isNew ? -1 : id);
        return true;
    case CityNameCheck::Reserved:
        MessageBox::show(this, text::reservedChars(), QStringLiteral("Illegal Characters"));
        if (QListWidgetItem* item = cities_->currentItem())
            cities_->editItem(item);
        return false;
    case CityNameCheck::Duplicate:
        MessageBox::show(this, QStringLiteral("City already exists!"), QStringLiteral("Error!"));
        if (QListWidgetItem* item = cities_->currentItem())
            cities_->editItem(item);
        return false;
    case CityNameCheck::Ok:
        break;
    }
    // The store gets the name handed back by the check, not the raw text.
    if (isNew)
        store_.locations().addCity(key, id, name);
    else
        store_.locations().renameCity({key, id}, name);
    changed_ = true;
    showCities(id);
    return true;
}

// Asks first if products refer to the country, with No as the default button; an unused country
// goes without a question.
void LocationsDialog::deleteCountry()
{
    const int key = selectedKey();
    if (key < 0 || key == store_.locations().defaultLocation().countryKey)
        return;
    const QString noun = QStringLiteral("country");
    if (store_.list().refersTo(key) &&
        MessageBox::show(
            this,
            QStringLiteral("This %1 is referred to by at least one product.\nIf deleted, all "
                           "products that refer to this %1\nwill be revised to refer to the "
                           "default location instead.\nAre you sure you want to delete this "
                           "%1?")
                .arg(noun),
            QStringLiteral("Delete Location"), box::YesNo | box::DefaultSecond) != box::IdYes)
        return;
    // Read before the rebuild, which moves the selection to the first row.
    const int row = countries_->currentRow();
    if (!store_.removeCountry(key))
        return;
    // The location to be returned must not point into the deleted country.
    if (location_.countryKey == key)
        location_ = store_.locations().defaultLocation();
    changed_ = true;
    showCountries(-1);
    // Selects the row above the deleted one: row 3 gives 2, and row 0 stays 0. The signals are
    // live again here, so a change of row also shows the cities of that country.
    countries_->setCurrentRow(std::max(0, row - 1));
}

void LocationsDialog::deleteCity()
{
    const Location city{selectedKey(), selectedCity()};
    // Ends without a selected city, and keeps the default location, to which products of deleted
    // cities are moved.
    if (city.cityId < 0 || city == store_.locations().defaultLocation())
        return;
    const QString noun = QStringLiteral("city");
    if (store_.list().refersTo(city.countryKey, city.cityId) &&
        MessageBox::show(
            this,
            QStringLiteral("This %1 is referred to by at least one product.\nIf deleted, all "
                           "products that refer to this %1\nwill be revised to refer to the "
                           "default location instead.\nAre you sure you want to delete this "
                           "%1?")
                .arg(noun),
            QStringLiteral("Delete Location"), box::YesNo | box::DefaultSecond) != box::IdYes)
        return;
    const int row = cities_->currentRow();
    if (!store_.removeCity(city))
        return;
    if (location_ == city)
        location_ = store_.locations().defaultLocation();
    changed_ = true;
    showCities(-1);
    // If that was the last city of the country, the list is empty and this selects nothing.
    cities_->setCurrentRow(std::max(0, row - 1));
}

void LocationsDialog::setAsDefault()
{
    const Location at{selectedKey(), selectedCity()};
    if (store_.locations().setDefault(at)) {
        changed_ = true;
        // Both lists are rebuilt to move the bold type. Showing the countries selects the first
        // city, so the second call brings back the one just made default.
        showCountries(at.countryKey);
        showCities(at.cityId);
    }
}

// Ends the dialog with the selected location. A double click can also reach this, so a selection
// that the store does not hold, such as a new city still without an accepted name, is ignored.
void LocationsDialog::pick()
{
    const Location at{selectedKey(), selectedCity()};
    if (!store_.locations().contains(at))
        return;
    location_ = at;
    accept();
}

} // namespace tv::editor
