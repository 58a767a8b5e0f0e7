#pragma once
// A demo member's side of a private chat (TCP 1361): it reads what the caller types, as the
// chat stream carries it, and answers each finished line with a short line of its own,
// typed back character by character.

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <chrono>

class QTcpServer;

namespace tvs::demo
{

// The text of the `nth` answer (1 for the first) to `caller`: the member's own line first
// (%1 the caller's nickname, "there" when it is unknown), then a short note that this is a
// demo member; nothing after kMaxAnswers.
constexpr int kMaxAnswers = 5;
QString answerText(const QString& answer, const QString& caller, int nth);
// The chat stream of a line: a character pair per character (Latin-1, "?" for others), then
// the carriage return that ends the line.
QByteArray typedLine(const QString& text);

class DemoChat : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxConnections = 8;
    // A caller who types more than this without ending a line is cut off.
    static constexpr int kMaxLineChars = 1024;

    explicit DemoChat(QString answer, QObject* parent = nullptr);
    ~DemoChat() override;

    bool listen(const QHostAddress& address, quint16 port);
    void close();
    int connectionCount() const { return connections_; }
    // The pause before an answer is typed (a member thinks before answering).
    void setAnswerDelay(std::chrono::milliseconds delay) { delay_ = delay; }

signals:
    // `caller` finished typing `line`, and `text` went back.
    void answered(const QString& caller, const QString& line, const QString& text);

private:
    void onNewConnection();

    QString answer_;
    QTcpServer* server_ = nullptr;
    int connections_ = 0;
    std::chrono::milliseconds delay_{700};
};

} // namespace tvs::demo
