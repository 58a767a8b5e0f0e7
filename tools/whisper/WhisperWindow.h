#pragma once
// Tv_MessagerS: one whispered line to a fellow Tovlet, sent as two chat room datagrams (to
// the fellow, and a copy to the user's own chat room).

#include <QHostAddress>
#include <QPlainTextEdit>
#include <QWidget>

namespace tv
{
class Skin;
class FlatButton;
} // namespace tv

namespace tv::peer
{

struct WhisperArgs {
    QString peerIp = QStringLiteral("127.0.0.1");
    QString peerNickname = QStringLiteral("Test");
    QString ownNickname = QStringLiteral("Test");
    QString line = QStringLiteral("Test"); // the chat line answered, shown in the lower pane
};

// "%s^%s^%s^%s^": peer IP, peer nickname, own nickname, the chat line. An empty command
// line gives the defaults above.
WhisperArgs parseWhisperCommandLine(const QString& line);

struct WhisperRoute {
    QHostAddress bindAddress = QHostAddress::Any; // where the datagrams go out from
    QString ownIp;                                // the own chat room; empty: no copy
    quint16 port = 1355;
};

// The whisper text as sent: at most 254 characters, every carriage return a blank (a line
// break typed into the pane is a carriage return and a line feed).
QString whisperText(const QString& paneText);

// How many leading characters of the pane's text fit in `max` characters as they are sent
// (a line break goes out as two).
int whisperFit(const QString& paneText, int max);

class WhisperWindow : public QWidget
{
    Q_OBJECT
public:
    // The typing pane holds at most this many characters as sent.
    static constexpr int kTypingMax = 200;

    WhisperWindow(WhisperArgs args, WhisperRoute route, const Skin& skin,
                  QWidget* parent = nullptr);

    // What Enter does: sends both datagrams and closes; false (and the window stays) when the
    // text is empty.
    bool send();

    QPlainTextEdit* typingPane() const { return typing_; }
    QPlainTextEdit* linePane() const { return line_; }

signals:
    void sent();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    WhisperArgs args_;
    WhisperRoute route_;
    QPlainTextEdit* typing_;
    QPlainTextEdit* line_;
    FlatButton* cancel_;
};

} // namespace tv::peer
