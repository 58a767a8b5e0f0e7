#pragma once
// The start-up help window (MyHelpClass): a framed window of its own titled " Help", placed
// over the main window, with the choice of showing the step-by-step guide at start-up.

#include "tv/Skin.h"

#include <QWidget>

class QCheckBox;

namespace tv::client
{

class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    // `lastFlag` is the value last read from or written to the He file. The window sits
    // at 150,120 of the main window `parent` (when there is one) and ends when closed.
    HelpWindow(const Skin& skin, bool lastFlag, QWidget* parent);
    QCheckBox* checkBox() const { return check_; }
    // "OK": shows the guide when ticked, writes a changed flag to the He file, closes.
    void ok();

signals:
    void flagChanged(bool on);

private:
    QCheckBox* check_;
    bool last_;
};

} // namespace tv::client
