#pragma once
// The window that ends an installation or an uninstallation (MyMessClass): one centred line
// and "Close", which ends the program. When something did not go, the line says so and a
// list below it names each file or entry.

#include "InstallWindow.h"

#include <QStringList>

namespace tv::inst
{

class ResultWindow : public QWidget
{
    Q_OBJECT
public:
    ResultWindow(Mode mode, const tv::Skin& skin, const QStringList& problems = {},
                 QWidget* parent = nullptr);

    QString text() const { return text_->text(); }
    // What failed, one line each; empty after a complete run.
    QStringList problems() const;
    tv::FlatButton* closeButton() const { return close_; }

private:
    QLabel* text_;
    QPlainTextEdit* list_ = nullptr;
    tv::FlatButton* close_;
};

} // namespace tv::inst
