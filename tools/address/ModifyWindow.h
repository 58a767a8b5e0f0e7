#pragma once
// The modify window of the address book: one card row of the selected entry, its value in
// an edit field (or, for "Country", a drop-down list of the country names), and "Apply",
// "OK" and "Cancel".

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

namespace tv
{
class FlatButton;
} // namespace tv

namespace tv::address
{

class ModifyWindow : public QWidget
{
    Q_OBJECT
public:
    ModifyWindow(const QColor& background, QWidget* owner);

    // Shows `value` of card row `row` (the "Country" row gets the country list) under the
    // title "Modify " and the nickname.
    void fill(int row, const QString& value, const QString& nickname);

    int row() const { return row_; }
    // The value as it would be stored now: the edit field's text, or the country chosen.
    QString value() const;

    QLineEdit* editField() const { return edit_; }
    QComboBox* countryList() const { return countries_; }
    QLabel* label() const { return label_; }
    FlatButton* button(const QString& caption) const;

    // The commands of the buttons: 310 OK, 311 Cancel, 312 Apply.
    void ok();
    void cancel();
    void apply();

signals:
    // The user asked to store value() into row().
    void stored(int row, const QString& value);
    // More was typed than the row's field holds; what the user was told.
    void tooMuchTyped(const QString& note);

private:
    int row_ = -1;
    QLabel* label_;
    QLineEdit* edit_;
    QComboBox* countries_;
    FlatButton *cancel_, *ok_, *apply_;
};

} // namespace tv::address
