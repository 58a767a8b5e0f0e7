/*
 * Builds and runs a modal message box whose buttons, default button and answer all follow from one
 * kind number. The constructor presets the answer to the last button's id, a button click
 * overwrites it, and show() hands it back once the dialog has ended. The test hook and the picture
 * are shared by all boxes, and a box takes the picture while it is built, so setPicture() has to
 * run before that.
 */
#include "MessageBox.h"

#include "tv/FlatButton.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tv::editor
{

namespace
{
MessageBox::Hook& hook()
{
    static MessageBox::Hook h;
    return h;
}
QPixmap& picture()
{
    static QPixmap p;
    return p;
}
} // namespace

int MessageBox::captionWidth(const QString& title)
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    constexpr int kFrameButtonsAndMargins = 120;
    return QFontMetrics(bold).horizontalAdvance(title) + kFrameButtonsAndMargins;
}

void MessageBox::setTestHook(Hook h)
{
    hook() = std::move(h);
}

void MessageBox::setPicture(const QPixmap& p)
{
    picture() = p;
}

MessageBox::MessageBox(QWidget* owner, const QString& text, const QString& title, int kind)
    : QDialog(owner)
{
    setWindowTitle(title);
    setObjectName(QStringLiteral("EditorMessageBox"));
    auto* icon = new QLabel(this);
    icon->setPixmap(picture());
    icon->setAlignment(Qt::AlignTop);
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("text"));
    label->setStyleSheet(QStringLiteral("color: rgb(0,0,127);"));
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(10);
    top->addWidget(label, 1);

    struct Spec {
        const char* caption;
        int id;
    };
    std::vector<Spec> buttons;
    // The low byte picks the buttons and the flags above it the default one: YesNo | DefaultSecond
    // is 0x103, so 3 selects Yes and No, and 0x100 makes No the default. An unknown low byte gives
    // a lone OK.
    switch (kind & 0xFF) {
    case box::OkCancel:
        buttons = {{"OK", box::IdOk}, {"Cancel", box::IdCancel}};
        break;
    case box::YesNoCancel:
        buttons = {{"Yes", box::IdYes}, {"No", box::IdNo}, {"Cancel", box::IdCancel}};
        break;
    case box::YesNo:
        buttons = {{"Yes", box::IdYes}, {"No", box::IdNo}};
        break;
    default:
        buttons = {{"OK", box::IdOk}};
        break;
    }
    int def = 0;
    if (kind & box::DefaultSecond)
        def = 1;
    if (kind & box::DefaultThird)
        def = 2;
    // A default beyond the last button falls back to that button: DefaultThird with Yes and No
    // gives min(2, 1) = 1.
    def = std::min<int>(def, int(buttons.size()) - 1);
    // Closing by the frame answers like the last button.
    result_ = buttons.back().id;

    auto* row = new QHBoxLayout;
    row->addStretch();
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto* b = new FlatButton(QString::fromLatin1(buttons[i].caption), this);
        b->setObjectName(QString::fromLatin1(buttons[i].caption));
        b->setMinimumSize(75, 23);
        b->setFocusPolicy(Qt::StrongFocus);
        // Copied for the click handler, because the buttons vector is gone by the time a click
        // arrives.
        const int id = buttons[i].id;
        connect(b, &QAbstractButton::clicked, this, [this, id] {
            result_ = id;
            accept();
        });
        row->addWidget(b);
        if (int(i) == def)
            b->setFocus();
    }
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(row);
    // Wide enough for the caption too, as the frame draws it (in bold), beside the frame's
    // own buttons.
    auto* strut = new QWidget(this);
    strut->setObjectName(QStringLiteral("captionWidth"));
    // Without height the strut adds no visible row; it only keeps the layout from getting narrower
    // than the caption.
    strut->setFixedSize(captionWidth(title), 0);
    layout->addWidget(strut);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int MessageBox::show(QWidget* owner, const QString& text, const QString& title, int kind)
{
    if (hook())
        return hook()(text, title, kind);
    MessageBox b(owner, text, title, kind);
    QApplication::beep();
    b.exec();
    return b.result_;
}

} // namespace tv::editor
