/*
 * Builds, lays out and sends a single whisper. The command line becomes the window's arguments,
 * the typing pane trims itself on each change to what may be sent, and Enter, caught by an event
 * filter, turns the pane's text into two datagrams and closes the window. The length limit is
 * counted on the text as sent, so whisperFit must agree with the line break expansion in
 * whisperText.
 */
#include "WhisperWindow.h"

#include "PeerCommandLine.h"
#include "PeerDatagrams.h"
#include "tv/FlatButton.h"
#include "tv/RefusedChars.h"
#include "tv/Skin.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QUdpSocket>

namespace tv::peer
{

WhisperArgs parseWhisperCommandLine(const QString& line)
{
    WhisperArgs a;
    if (line.isEmpty())
        return a;
    // The indexes below are unchecked and rely on at least four entries coming back.
    const QStringList f = commandFields(line, 4);
    return {f[0], f[1], f[2], f[3]};
}

// The cut comes last, so it counts the added blanks: "a\nb" is four characters here, "a \nb".
QString whisperText(const QString& paneText)
{
    QString t = paneText;
    t.replace(u'\n', QStringLiteral(" \n")); // the pane's CR LF with the CR a blank
    t.replace(u'\r', u' ');
    return t.left(kLineTextMax);
}

// Returns the index of the first character that overruns, so a line break is kept or dropped
// whole. For "ab\ncd" and max 3 the running count is 1, 2, 4, and the result is 2.
int whisperFit(const QString& paneText, int max)
{
    int sent = 0;
    for (int i = 0; i < paneText.size(); ++i) {
        sent += paneText.at(i) == u'\n' ? 2 : 1;
        if (sent > max)
            return i;
    }
    return int(paneText.size());
}

WhisperWindow::WhisperWindow(WhisperArgs args, WhisperRoute route, const Skin& skin,
                             QWidget* parent)
    : QWidget(parent, Qt::Tool), args_(std::move(args)), route_(std::move(route)),
      typing_(new QPlainTextEdit(this)), line_(new QPlainTextEdit(this)),
      cancel_(new FlatButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("MainWhisper32WClass"));
    setWindowTitle(QStringLiteral("   Whisper A Message"));
    setAttribute(Qt::WA_DeleteOnClose);
    const QColor bg = skin.colour(SkinBackground);
    const QColor text = skin.colour(SkinText2);
    QPalette p = palette();
    p.setColor(QPalette::Window, bg);
    setPalette(p);
    setAutoFillBackground(true);

    for (QPlainTextEdit* pane : {typing_, line_}) {
        QPalette pp = pane->palette();
        pp.setColor(QPalette::Text, text);
        if (pane == line_)
            pp.setColor(QPalette::Base, bg);
        pane->setPalette(pp);
        pane->setFrameShape(QFrame::Box);
        pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    line_->setPlainText(args_.line); // a stranger's line: plain text only
    line_->setReadOnly(true);
    // Keeps the keyboard in the typing pane.
    line_->setFocusPolicy(Qt::NoFocus);
    typing_->setToolTip(QStringLiteral("Press Enter to send your message"));
    typing_->installEventFilter(this);
    refuseChars(typing_, kCaretOnly); // a "^" would end the datagram's text early
    // setPlainText fires textChanged again from inside this handler; the nested run finds that
    // everything fits and stops there.
    connect(typing_, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = typing_->toPlainText();
        const int keep = whisperFit(t, kTypingMax);
        if (keep < t.size()) {
            QTextCursor c = typing_->textCursor();
            const int pos = c.position();
            typing_->setPlainText(t.left(keep));
            c = typing_->textCursor();
            // setPlainText moves the cursor to the start, so it is put back, or to the new end if
            // its old place was cut off.
            c.setPosition(std::min(pos, keep));
            typing_->setTextCursor(c);
        }
    });

    cancel_->setBackground(bg);
    cancel_->setToolTip(QStringLiteral("Cancel and Close."));
    connect(cancel_, &QAbstractButton::clicked, this, &QWidget::close);

    resize(400 - 6, 160 - 22);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.width() / 2 - 200, s.height() / 2 - 80);
    }
    typing_->setFocus();
}

// At the initial 394 by 138, half is 54: the panes start at 0 and 54, each 53 high, and the button
// sits at 157, 113.
void WhisperWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The panes take the space above the button, the typing pane on top.
    const int half = (height() - 30) / 2;
    typing_->setGeometry(0, 0, width(), half - 1);
    line_->setGeometry(0, half, width(), half - 1);
    cancel_->setGeometry((width() - 80) / 2, height() - 25, 80, 20);
}

// Enter is swallowed even when send() refuses an empty text, and with any modifier held, so a line
// break can only come in by pasting or from code.
bool WhisperWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == typing_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            send();
            return true; // Enter sends, it never breaks the line
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Each datagram is skipped when its address does not parse, which is how an empty ownIp means no
// copy. sent() is emitted either way. The window deletes itself after close(), so nothing may rely
// on it once control is back in the event loop.
bool WhisperWindow::send()
{
    const QString text = whisperText(typing_->toPlainText());
    if (text.isEmpty())
        return false;
    QUdpSocket socket;
    // Port 0 lets the system choose a free port; the bind only fixes the source address. With a
    // wildcard address the system picks that too.
    if (route_.bindAddress != QHostAddress::Any && route_.bindAddress != QHostAddress::AnyIPv4)
        socket.bind(route_.bindAddress, 0);
    // Send failures go unreported: the window closes after the attempt.
    const QHostAddress peer(args_.peerIp);
    if (!peer.isNull())
        socket.writeDatagram(whisperFromDatagram(args_.ownNickname, text), peer, route_.port);
    const QHostAddress own(route_.ownIp);
    if (!own.isNull())
        socket.writeDatagram(whisperToDatagram(args_.peerNickname, text), own, route_.port);
    emit sent();
    close();
    return true;
}

} // namespace tv::peer
