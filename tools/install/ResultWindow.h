#pragma once
// The window that ends an installation or an uninstallation (MyMessClass): one centred line
// and "Close", which ends the program.

#include "InstallWindow.h"

namespace tv::inst
{

class ResultWindow : public QWidget
{
    Q_OBJECT
public:
    ResultWindow(Mode mode, const tv::Skin& skin, QWidget* parent = nullptr);

    QString text() const { return text_->text(); }
    tv::FlatButton* closeButton() const { return close_; }

private:
    QLabel* text_;
    tv::FlatButton* close_;
};

} // namespace tv::inst
