/*
 * Builds a small window with a picture, read-only credits and an OK button, and lets the credits
 * scroll by themselves. The constructor does all the setting up; after that the code runs from two
 * signals, the button's click, which closes the window, and the timer's timeout, which moves the
 * text's scroll bar. The count of ticks is kept in the window between timeouts and decides when
 * the text starts again.
 */
#include "AboutWindow.h"

#include "SmallWindowFrame.h"
#include "tv/FlatButton.h"

#include <QLabel>
#include <QScrollBar>
#include <QTextEdit>

namespace tv::client
{

AboutWindow::AboutWindow(const Skin& skin, QWidget* parent) : QWidget(parent, smallWindowFlags())
{
    setObjectName(QStringLiteral("MyAboutClass"));
    setWindowTitle(QStringLiteral(" About"));
    makeSmallWindow(this, QSize(220, 225));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, skin.colour(SkinBackground));
    setPalette(pal);
    setAutoFillBackground(true);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("bmp040_MAIN"));
    picture->setPixmap(skin.picture(QStringLiteral("bmp040_MAIN")));
    picture->setGeometry(13, 2, 193, 52);
    text_ = new QTextEdit(this);
    text_->setReadOnly(true);
    // Starts from the text box's own palette, so the text colour is the one entry that changes.
    QPalette textPal = text_->palette();
    textPal.setColor(QPalette::Text, skin.colour(SkinText2));
    text_->setPalette(textPal);
    text_->setGeometry(6, 58, 208, 130);
    text_->setPlainText(QStringLiteral(
        "Tovera 2001\n\nA marketplace for Tovlets:\nmeet, chat, talk and trade\nwith members "
        "who share your interests.\n\nMade by the Tovera team:\nprotocols and servers,\nwindows "
        "and pictures,\nvoice and messages,\nproduct pages and graphs.\n\nThanks to every Tovlet "
        "who\ntried the early versions\nand told us what to mend.\n\nHappy trading!"));
    auto* okButton = new FlatButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("582"));
    okButton->setBackground(skin.colour(SkinBackground));
    okButton->setGeometry(80, 196, 60, 22);
    connect(okButton, &FlatButton::clicked, this, &QWidget::close);
    // One line down every 1500 ms; back to the top on the 47th tick. The timer is the
    // window's own, so closing the window stops it.
    scroll_.setInterval(1500);
    connect(&scroll_, &QTimer::timeout, this, [this] {
        QScrollBar* bar = text_->verticalScrollBar();
        // Ticks 1 to 46 each move the bar one step and tick 47 resets it, so a round takes 47 *
        // 1.5 = 70.5 s. The bar stops at its maximum, so credits that reach their end sooner rest
        // there until the reset.
        if (++tick_ >= 47) {
            tick_ = 0;
            bar->setValue(0);
            return;
        }
        bar->setValue(bar->value() + bar->singleStep());
    });
    scroll_.start();
    placeOverMain(this, parent, QPoint(150, 60));
}

} // namespace tv::client
