#pragma once
// "All Countries": every country of the table not yet in the user's list, with check boxes.

#include <QDialog>

class QListWidget;

namespace tv::editor
{

class Locations;

class AllCountriesDialog : public QDialog
{
    Q_OBJECT
public:
    AllCountriesDialog(QWidget* owner, const Locations& locations);
    // The checked country indexes in list order.
    QList<int> checked() const;
    QListWidget* list() const { return list_; }

private:
    QListWidget* list_;
};

} // namespace tv::editor
