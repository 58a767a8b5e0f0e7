/*
 * Builds the small help window over the main window and carries out its OK button. The tick box
 * decides whether the guide page opens. A tick that differs from the last known flag is written to
 * the He file through MainWindow and announced, so the main window's copy stays in step.
 */
#include "HelpWindow.h"

#include "MainWindow.h"
#include "SmallWindowFrame.h"
#include "tv/FlatButton.h"
#include "tv/InstallRoot.h"
#include "tv/ShowInBrowser.h"

#include <QCheckBox>
#include <QLabel>

namespace tv::client
{

HelpWindow::HelpWindow(const Skin& skin, bool lastFlag, QWidget* parent)
    : QWidget(parent, smallWindowFlags()), last_(lastFlag)
{
    setObjectName(QStringLiteral("MyHelpClass"));
    setWindowTitle(QStringLiteral(" Help"));
    makeSmallWindow(this, QSize(220, 110));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, skin.colour(SkinBackground));
    pal.setColor(QPalette::WindowText, skin.colour(SkinText2));
    setPalette(pal);
    setAutoFillBackground(true);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("bmp040_MAIN"));
    picture->setPixmap(skin.picture(QStringLiteral("bmp040_MAIN")));
    picture->setGeometry(13, 2, 193, 52);
    check_ = new QCheckBox(QStringLiteral("Show step-by-step guide at startup."), this);
    check_->setObjectName(QStringLiteral("233"));
    // The box starts ticked whatever `lastFlag` says. With a flag of false, pressing OK at once
    // therefore counts as a change and writes 1.
    check_->setChecked(true);
    QFont small = check_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    check_->setFont(small);
    check_->setGeometry(6, 58, 212, 20);
    auto* okButton = new FlatButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("234"));
    okButton->setBackground(skin.colour(SkinBackground));
    okButton->setGeometry(80, 82, 60, 22);
    connect(okButton, &FlatButton::clicked, this, &HelpWindow::ok);
    placeOverMain(this, parent, QPoint(150, 120));
}

void HelpWindow::ok()
{
    const bool on = check_->isChecked();
    if (on)
        showInBrowser(helpPageAddress());
    // Updating last_ along with the file keeps a second call with the same tick from writing or
    // signalling again.
    if (on != last_) {
        MainWindow::writeHeFlag(on);
        last_ = on;
        emit flagChanged(on);
    }
    close();
}

} // namespace tv::client
