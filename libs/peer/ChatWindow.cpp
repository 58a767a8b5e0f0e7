/*
 * Runs the two-pane chat window. What is typed leaves as single bytes through characterTyped,
 * which the window passes on as its own signal. What arrives goes through receiveByte or
 * receiveText into the model, whose PaneChange is then applied to the received pane, so that pane
 * and model must change together. The buttons use the same handleCommand path as outside command
 * ids.
 */
#include "ChatWindow.h"
#include "tv/CodePage.h"

#include "tv/FlatButton.h"
#include "tv/RefusedChars.h"
#include "tv/Skin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>

namespace tv::chat
{

namespace
{

const QColor kDarkBlue(0, 0, 127);

// The vertical scroll bar is always shown so that the wrap width does not jump when the text
// outgrows the pane. Lines wrap at the pane's width, so no horizontal bar is needed.
void stylePane(QPlainTextEdit* pane, const QColor& base, const QColor& text)
{
    QPalette p = pane->palette();
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::Text, text);
    pane->setPalette(p);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    pane->setFrameShape(QFrame::Box);
}

} // namespace

// Backspace and both Enter keys are matched first, so they give 8 and 13 whatever text the
// platform attaches. Ctrl+A gives 1 and Ctrl+Z 26. Ctrl together with Alt is left to the key's
// text, because AltGr can be reported that way. Keys without text, such as arrows, give an empty
// array.
QByteArray TypingPane::charactersOf(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Backspace:
        return QByteArray(1, 8);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QByteArray(1, 13);
    default:
        break;
    }
    // A control letter is its control character (Ctrl+R is the ring, 18), whatever text
    // the platform attaches to the key.
    if ((event.modifiers() & Qt::ControlModifier) && !(event.modifiers() & Qt::AltModifier) &&
        event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
        return QByteArray(1, char(event.key() - Qt::Key_A + 1));
    return charactersOf(event.text());
}

QByteArray TypingPane::charactersOf(const QString& committed)
{
    return tv::toWire(committed);
}

void TypingPane::inputMethodEvent(QInputMethodEvent* event)
{
    // Text composed by an input method never comes as a key press: what it commits is typed
    // all the same. A replacement of earlier text is not undone at the fellow's end.
    // What the code page cannot hold is neither sent nor kept (the pane removes and tells).
    QString fits = event->commitString();
    // Edits the string in place, so the loop below sends only what is left.
    removeOutsideCodePage(fits);
    for (char c : charactersOf(fits))
        emit characterTyped(c);
    // The base class gets the original event, which also carries the text still being composed.
    QPlainTextEdit::inputMethodEvent(event);
}

void TypingPane::keyPressEvent(QKeyEvent* event)
{
    // A refused key returns before the signal and before the base class, so it is neither sent nor
    // shown.
    if (const QString outside = outsideCodePage(event->text()); !outside.isEmpty()) {
        tellRefused(this, outside);
        return;
    }
    for (char c : charactersOf(*event))
        emit characterTyped(c);
    QPlainTextEdit::keyPressEvent(event);
}

// The stay-on-top flag matches the initial value of topMost_; changing one without the other would
// make the first click on that button misleading.
ChatWindow::ChatWindow(const ChatWindowLook& look, const Skin& skin, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), look_(look),
      typing_(new TypingPane(this)), received_(new QPlainTextEdit(this)),
      clear_(new FlatButton(QStringLiteral("Clear Text"), this)),
      viewId_(new FlatButton(QStringLiteral("View ID"), this)), pin_(new FlatButton({}, this)),
      top_(new FlatButton({}, this))
{
    setObjectName(look.className);
    // Closing deletes the window, so it must be created with new, and a plain pointer to it is
    // invalid afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette p = palette();
    p.setColor(QPalette::Window, look.background);
    setPalette(p);
    setAutoFillBackground(true);
    // Nail1 to Nail4 go to indexes 0 to 3: the first two are for the pin button, the last two for
    // the on-top button. This must come before showPinPictures().
    for (int i = 0; i < 4; ++i)
        nails_[i] = skin.picture(QStringLiteral("Nail%1").arg(i + 1));

    for (FlatButton* b : {clear_, viewId_, pin_, top_})
        b->setBackground(look.background);
    clear_->setGeometry(10, 5, 80, 20);
    viewId_->setGeometry(100, 5, 80, 20);
    clear_->setToolTip(QStringLiteral("Clear all text"));
    viewId_->setToolTip(QStringLiteral("Get fellow Tovlet's ID"));
    pin_->setToolTip(
        QStringLiteral("Click to keep this window allways visible. Click again to release it"));
    top_->setToolTip(
        QStringLiteral("Click to keep this window allways ontop. Click again to release it"));
    const int base = look.commandBase;
    connect(clear_, &QAbstractButton::clicked, this,
            [this, base] { handleCommand(base + OffClearText); });
    connect(viewId_, &QAbstractButton::clicked, this,
            [this, base] { handleCommand(base + OffViewId); });
    connect(pin_, &QAbstractButton::clicked, this, [this, base] { handleCommand(base + OffPin); });
    connect(top_, &QAbstractButton::clicked, this,
            [this, base] { handleCommand(base + OffTopMost); });
    showPinPictures();

    stylePane(typing_, Qt::white, look.paneText);
    stylePane(received_, look.background, look.paneText);
    received_->setReadOnly(true); // the fellow's text is shown, never edited here
    received_->setFocusPolicy(Qt::ClickFocus);
    received_->setUndoRedoEnabled(false);
    typing_->setUndoRedoEnabled(false);
    refuseChars(typing_); // a paste or an input method brings what the code page cannot hold
    connect(typing_, &TypingPane::characterTyped, this, &ChatWindow::characterTyped);

    // The numbers subtract 8 and 27 from the outer size, giving a client area of 280 by 273 at the
    // start.
    setMinimumSize(240 - 8, 200 - 27);
    resize(288 - 8, 300 - 27);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // Centres by half the outer size, 288 by 300: on a 1920 by 1080 screen the window goes to
        // 816, 390.
        move(s.width() / 2 - 144, s.height() / 2 - 150);
    }
    // Qt holds back the resize event until the window is shown, so the panes are placed once here.
    layoutPanes();
}

ChatWindow::~ChatWindow() = default;

void ChatWindow::showPinPictures()
{
    pin_->setPicture(nails_[pinned_ ? 1 : 0]);
    top_->setPicture(nails_[topMost_ ? 3 : 2]);
}

// At 280 by 273, h is (273 - 30) / 2 = 121: the typing pane starts at y 31 and the received pane
// at y 152, both 119 high. Each layout also returns the focus to the typing pane.
void ChatWindow::layoutPanes()
{
    const int w = width();
    pin_->setGeometry(w - 25, 5, 20, 20);
    top_->setGeometry(w - 45, 5, 20, 20);
    const int h = (height() - 30) / 2;
    typing_->setGeometry(1, 31, w - 2, h - 2);
    received_->setGeometry(1, h + 31, w - 2, h - 2);
    typing_->setFocus();
}

void ChatWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPanes();
}

void ChatWindow::closeEvent(QCloseEvent* event)
{
    // Emitted while the window still exists; deletion follows once the event is accepted.
    emit closing();
    event->accept();
}

// The steps must keep this order: trim the front, delete backwards from the end, then append. A
// separate cursor does the work, so the pane's own cursor is not used for editing. Only the
// Changed outcome touches the text.
void ChatWindow::apply(const PaneChange& change)
{
    switch (change.outcome) {
    case PaneChange::Nothing:
        return;
    case PaneChange::Beep:
        QApplication::beep();
        return;
    case PaneChange::TooLong: {
        auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Error."),
                                    look_.tooLongText, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
        box->open(); // never blocks the chat's own socket
        box->activateWindow();
        return;
    }
    case PaneChange::Changed:
        break;
    }
    QTextCursor c(received_->document());
    if (change.trimFront > 0) {
        c.setPosition(0);
        c.setPosition(change.trimFront, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    c.movePosition(QTextCursor::End);
    for (int i = 0; i < change.deleteBack; ++i)
        c.deletePreviousChar();
    if (!change.append.isEmpty())
        c.insertText(change.append);
    // Scrolls to the newest text, even if the user had scrolled up.
    received_->verticalScrollBar()->setValue(received_->verticalScrollBar()->maximum());
}

void ChatWindow::receiveByte(char byte)
{
    apply(model_.receive(byte));
}

void ChatWindow::receiveText(const QString& text)
{
    apply(model_.append(text));
}

// Works on the offset from the base: with base 200, id 203 gives 3, the pin. Ids outside the
// window's range return false, so the caller can handle them.
bool ChatWindow::handleCommand(int id)
{
    switch (id - look_.commandBase) {
    case OffClearText:
        typing_->clear();
        received_->clear();
        // The model is cleared with the pane; otherwise its later trims and deletions would count
        // text that is no longer shown.
        model_.clear();
        typing_->setFocus();
        return true;
    case OffViewId:
        emit viewIdRequested();
        typing_->setFocus();
        return true;
    case OffPin:
        pinned_ = !pinned_;
        showPinPictures();
        return true;
    case OffMinimise:
        // A pinned window ignores minimise and restore, but the command still counts as handled.
        if (!pinned_)
            showMinimized();
        return true;
    case OffRestore:
        if (!pinned_)
            showNormal();
        return true;
    case OffTopMost: {
        topMost_ = !topMost_;
        // Changing a window flag makes Qt hide the window and may move it, so visibility and
        // position are saved first and restored afterwards.
        const bool shown = isVisible();
        const QPoint at = pos();
        setWindowFlag(Qt::WindowStaysOnTopHint, topMost_);
        move(at);
        if (shown)
            show();
        showPinPictures();
        return true;
    }
    default:
        return false;
    }
}

} // namespace tv::chat
