#pragma once
// The About window (MyAboutClass): a framed window of its own titled " About", placed over
// the main window, whose credits scroll by one line every 1500 ms.

#include "tv/Skin.h"

#include <QTimer>
#include <QWidget>

class QTextEdit;

namespace tv::client
{

class AboutWindow : public QWidget
{
    Q_OBJECT
public:
    // Sits at 150,60 of the main window `parent` (when there is one); ends when closed.
    AboutWindow(const Skin& skin, QWidget* parent);
    QTextEdit* credits() const { return text_; }

private:
    QTextEdit* text_;
    QTimer scroll_;
    int tick_ = 0;
};

} // namespace tv::client
