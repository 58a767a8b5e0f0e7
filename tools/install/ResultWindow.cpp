/*
 * Builds the closing window that tells how an installation or removal ended. The list of problems
 * alone decides the result: empty means success and a small window, otherwise a read-only list is
 * added and the window grows by its height. All positions are fixed numbers, so the parts have to
 * be changed together.
 */
#include "ResultWindow.h"

#include "tv/FlatButton.h"
#include "tv/Skin.h"

#include <QGuiApplication>
#include <QScreen>

namespace tv::inst
{

namespace
{
constexpr int kWidth = 300;
constexpr int kHeight = 120;
constexpr int kListHeight = 150; // the room the list of failures adds
} // namespace

ResultWindow::ResultWindow(Mode mode, const tv::Skin& skin, const QStringList& problems,
                           QWidget* parent)
    : QWidget(parent, Qt::Window), text_(new QLabel(this)),
      close_(new FlatButton(QStringLiteral("Close"), this))
{
    setObjectName(QStringLiteral("MyMessClass"));
    // The window deletes itself when closed, so it must be created with new, and pointers to it
    // are invalid after that.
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
    const bool complete = problems.isEmpty();
    if (complete)
        text_->setText(install
                           ? QStringLiteral(" The Installation was completed successfully !")
                           : QStringLiteral(" The Uninstallation was completed successfully !"));
    else
        text_->setText(install ? QStringLiteral(" The Installation was not completed !")
                               : QStringLiteral(" The Uninstallation was not completed !"));
    text_->setAlignment(Qt::AlignCenter);
    text_->setGeometry(0, 30, kWidth, 20);
    // 120 on success, 270 with the list. The list then spans 58 to 208, and the button, 35 above
    // the lower edge, starts at 235.
    const int height = complete ? kHeight : kHeight + kListHeight;
    if (!complete) {
        list_ = new QPlainTextEdit(this);
        list_->setReadOnly(true);
        list_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list_->setPlainText(problems.join(u'\n'));
        list_->setGeometry(10, 58, kWidth - 20, kListHeight);
    }
    close_->setBackground(bg);
    close_->setGeometry((kWidth - 80) / 2, height - 35, 80, 20);
    connect(close_, &QAbstractButton::clicked, this, &QWidget::close);
    setFixedSize(kWidth, height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The available area leaves out panels and may not start at 0, hence the added x and y.
        const QRect s = screen->availableGeometry();
        move(s.x() + (s.width() - kWidth) / 2, s.y() + (s.height() - height) / 2);
    }
}

// Read back from the list's text, so a problem that contains a line break comes back as two.
QStringList ResultWindow::problems() const
{
    return list_ ? list_->toPlainText().split(u'\n') : QStringList();
}

} // namespace tv::inst
