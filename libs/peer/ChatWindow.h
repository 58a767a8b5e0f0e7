#pragma once
// The private chat window shared by both ends of a chat: the incoming chat window of the
// main client (commands 201-206) and Tv_Chat's window (301-306). The typing pane (upper)
// hands every typed character out at once; the received pane (lower) shows the fellow's.

#include "ReceivedPane.h"

#include <QPlainTextEdit>
#include <QWidget>

namespace tv
{
class FlatButton;
class Skin;
} // namespace tv

namespace tv::chat
{

// The offsets of the window's commands from its command base (200 or 300).
enum ChatCommandOffset {
    OffClearText = 1,
    OffViewId = 2,
    OffPin = 3,
    OffMinimise = 4,
    OffRestore = 5,
    OffTopMost = 6,
};

struct ChatWindowLook {
    int commandBase = 200;
    QString className;   // object name of the window: MyChatServerClass or Main32WClassChat
    QString tooLongText; // the message shown when too much arrives at once
    QColor background;   // skin background: the window and the received pane
    QColor paneText;     // text of both panes
};

// The typing pane: every character message is handed out before the pane handles it.
class TypingPane : public QPlainTextEdit
{
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

    // The characters a key press stands for, as a character message would carry them:
    // the key's text, backspace 8, carriage return 13, control letters 1-26.
    static QByteArray charactersOf(const QKeyEvent& event);
    // The characters an input method commits (dead keys, compose, IME) as sent, in the code
    // page (the pane refuses what it cannot hold before this is asked).
    static QByteArray charactersOf(const QString& committed);

signals:
    void characterTyped(char c);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
};

class ChatWindow : public QWidget
{
    Q_OBJECT
public:
    ChatWindow(const ChatWindowLook& look, const Skin& skin, QWidget* parent = nullptr);
    ~ChatWindow() override;

    // Shows one received byte (18 rings, 8 deletes, 13 breaks the line). A burst longer
    // than the pane's limit shows the too-long message instead.
    void receiveByte(char byte);
    // The same for a whole text (line breaks "\n").
    void receiveText(const QString& text);

    // The window's commands by id (base + 1 ... base + 6). False for any other id.
    bool handleCommand(int id);

    bool pinned() const { return pinned_; }
    bool topMost() const { return topMost_; }
    TypingPane* typingPane() const { return typing_; }
    QPlainTextEdit* receivedPane() const { return received_; }
    const ReceivedPane& receivedModel() const { return model_; }
    int commandBase() const { return look_.commandBase; }

signals:
    void characterTyped(char c);
    void viewIdRequested();
    // The window is closing (the user closed it, or the program closes it).
    void closing();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void apply(const PaneChange& change);
    void layoutPanes();
    void showPinPictures();

    ChatWindowLook look_;
    ReceivedPane model_;
    TypingPane* typing_;
    QPlainTextEdit* received_;
    FlatButton* clear_;
    FlatButton* viewId_;
    FlatButton* pin_;
    FlatButton* top_;
    QPixmap nails_[4];
    bool pinned_ = true;
    bool topMost_ = true;
};

} // namespace tv::chat
