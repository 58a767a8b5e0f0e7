/*
 * Shows the closing message for the given mode and offers one button. The text depends on the mode
 * alone, not on a report from the installer. Closing the window also destroys it, and main() uses
 * that to end the program.
 */
#include "ResultWindow.h"

#include "tv/FlatButton.h"
#include "tv/Skin.h"

#include <QGuiApplication>
#include <QScreen>

namespace tv::inst
{

ResultWindow::ResultWindow(Mode mode, const tv::Skin& skin, QWidget* parent)
    : QWidget(parent, Qt::Window), text_(new QLabel(this)),
      close_(new FlatButton(QStringLiteral("Close"), this))
{
    setObjectName(QStringLiteral("MyMessClass"));
    // main() quits on this object's destroyed signal, so closing must delete it. The window
    // therefore has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    const bool install = mode == Mode::Install;
    setWindowTitle(install ? QStringLiteral(" Tovera Instalation")
                           : QStringLiteral(" Tovera Uninstalation"));
    const QColor bg = skin.colour(SkinBackground);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, bg);
    pal.setColor(QPalette::WindowText, skin.colour(SkinText2));
    setPalette(pal);
    setAutoFillBackground(true);
    text_->setText(install ? QStringLiteral(" The Installation was completed successfully !")
                           : QStringLiteral(" The Uninstallation was completed successfully !"));
    text_->setAlignment(Qt::AlignCenter);
    text_->setGeometry(0, 30, 300, 20);
    close_->setBackground(bg);
    // Centred by hand for the fixed 300x120 size: (300 - 80) / 2 = 110, with the top at 85.
    close_->setGeometry(110, 120 - 35, 80, 20);
    connect(close_, &QAbstractButton::clicked, this, &QWidget::close);
    setFixedSize(300, 120);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->availableGeometry();
        move(s.x() + (s.width() - 300) / 2, s.y() + (s.height() - 120) / 2);
    }
}

} // namespace tv::inst
