/*
 * Builds the first window in one of two forms, chosen once by the mode given to the constructor.
 * The constructor creates the children that the mode needs, and resizeEvent places them by the
 * same mode. The window does no installing itself: a click on the left button is passed on as
 * accepted(), and the receiver does the work.
 */
#include "InstallWindow.h"

#include "tv/FlatButton.h"
#include "tv/Skin.h"

#include <QGuiApplication>
#include <QScreen>

namespace tv::inst
{

// The flags ask for a title bar without its default buttons, which leaves the two buttons below as
// the visible way out.
InstallWindow::InstallWindow(Mode mode, const tv::Skin& skin, const QString& licenseText,
                             const QString& webSiteHost, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint), mode_(mode),
      picture_(new QLabel(this)),
      accept_(new FlatButton(
          mode == Mode::Install ? QStringLiteral("Install") : QStringLiteral("Yes"), this)),
      cancel_(new FlatButton(
          mode == Mode::Install ? QStringLiteral("Cancel") : QStringLiteral("No"), this))
{
    setObjectName(QStringLiteral("Install32WClass"));
    setWindowTitle(mode == Mode::Install ? QStringLiteral(" Tovera Installation")
                                         : QStringLiteral(" Tovera Uninstallation"));
    const QColor bg = skin.colour(SkinBackground);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, bg);
    pal.setColor(QPalette::WindowText, skin.colour(SkinText2));
    pal.setColor(QPalette::Button, bg);
    setPalette(pal);
    setAutoFillBackground(true);

    picture_->setPixmap(skin.picture(QStringLiteral("bmp040_MAIN")));
    picture_->setGeometry(12, 10, 193, 52);
    picture_->setToolTip(webSiteHost + QStringLiteral(" - the greatest e-bazaar of all"));

    for (FlatButton* b : {accept_, cancel_})
        b->setBackground(bg);
    cancel_->setToolTip(QStringLiteral("Cancel and Close"));
    // Each mode creates just its own children. In uninstall mode terms_ and agree_ stay null, so
    // terms() and agreeBox() return null there.
    if (mode == Mode::Install) {
        terms_ = new QPlainTextEdit(this);
        terms_->setReadOnly(true);
        terms_->setPlainText(licenseText);
        terms_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        agree_ = new QCheckBox(QStringLiteral("I agree to the Terms and Conditions."), this);
        agree_->setChecked(true);
        agree_->setToolTip(QStringLiteral("Check here if you agree to the Terms and Conditions."));
        // The box is checked before this connection, and accept_ starts out shown to match it.
        // Connecting sends no initial state, so a box that started unchecked would leave the
        // button visible.
        connect(agree_, &QCheckBox::toggled, accept_, &QWidget::setVisible);
        accept_->setToolTip(QStringLiteral("Begin the Installation Process."));
    } else {
        question_ = new QLabel(QStringLiteral("Do you want to uninstall Tovera now?"), this);
        accept_->setToolTip(QStringLiteral("Uninstall now."));
    }
    connect(accept_, &QAbstractButton::clicked, this, &InstallWindow::accepted);
    connect(cancel_, &QAbstractButton::clicked, this, &QWidget::close);

    const QSize size = mode == Mode::Install ? QSize(300, 400) : QSize(300, 150);
    // The children must exist before this, since the resize leads to resizeEvent, which uses the
    // pointers of the current mode.
    setFixedSize(size);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->availableGeometry();
        // Adding s.x() and s.y() keeps the window on a screen whose usable area does not start at
        // 0,0. In a 1920x1040 area at 0,0 the install window goes to 810,320.
        move(s.x() + (s.width() - size.width()) / 2, s.y() + (s.height() - size.height()) / 2);
    }
}

void InstallWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    if (mode_ == Mode::Install) {
        // At 300x400 the terms take y 70 to 350, the check box 354 to 372 and the buttons 375 to
        // 395, so a change to one offset can make rows overlap.
        terms_->setGeometry(10, 70, w - 20, h - 50 - 70);
        agree_->setGeometry(10, h - 46, w - 20, 18);
        accept_->setGeometry(w - 160, h - 25, 70, 20);
        cancel_->setGeometry(w - 80, h - 25, 70, 20);
    } else {
        question_->setGeometry(12, 72, w - 24, 20);
        // The pair is centred with a gap of 10: at width 300 the buttons span 75 to 145 and 155 to
        // 225.
        accept_->setGeometry(w / 2 - 75, h - 32, 70, 20);
        cancel_->setGeometry(w / 2 + 5, h - 32, 70, 20);
    }
}

} // namespace tv::inst
