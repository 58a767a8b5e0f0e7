#pragma once
// "My Locations": the user's countries (left) and the cities of the selected one (right),
// with Pick and Close; and "All Countries", which adds countries to the list.

#include "Locations.h"

#include <QDialog>

class QListWidget;
class QListWidgetItem;
class QPoint;

namespace tv
{
class FlatButton;
}

namespace tv::editor
{

class ProductStore;

class LocationsDialog : public QDialog
{
    Q_OBJECT
public:
    LocationsDialog(QWidget* owner, ProductStore& store, Location editing);
    // The location after "Pick"; the one given when the dialog was closed otherwise. A
    // deleted location is replaced by the default.
    Location location() const { return location_; }
    bool changed() const { return changed_; }

    // Commands of the two popup menus, callable directly (tests).
    void addCountries(const QList<int>& countryIndexes);
    void startAddCity();
    void renameCity();
    void deleteCountry();
    void deleteCity();
    void setAsDefault();
    void pick();
    // Ends the edit of the city row with this text; false when editing must go on.
    bool finishCityEdit(const QString& text);

    QListWidget* countriesList() const { return countries_; }
    QListWidget* citiesList() const { return cities_; }

    // Runs the dialog; saves Loc.tvr when anything changed. Returns the location.
    static Location run(QWidget* owner, ProductStore& store, Location editing);

private:
    void showCountries(int selectKey);
    void showCities(int selectId);
    int selectedKey() const;
    int selectedCity() const;
    void countriesMenu(const QPoint& pos);
    void citiesMenu(const QPoint& pos);
    void openAllCountries();

    ProductStore& store_;
    Location location_;
    bool changed_ = false;
    QListWidget* countries_ = nullptr;
    QListWidget* cities_ = nullptr;
    FlatButton* pick_ = nullptr;
    int newCityId_ = -1;     // the id of a city row being added
    int editingCityId_ = -1; // the city whose name is being edited
};

} // namespace tv::editor
