/*
 * Serves private chats over TCP for one demo member. Each accepted socket gets its own Caller
 * state, in which the incoming units build up a name and the current line; a carriage return
 * completes the line and schedules a delayed answer. answerText() picks the wording by how many
 * lines that caller has finished, and typedLine() encodes it for the stream.
 */
#include "DemoChat.h"
#include "tv/CodePage.h"

#include "ChatWire.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <utility>

namespace tvs::demo
{

QString answerText(const QString& answer, const QString& caller, int nth)
{
    if (nth < 1 || nth > kMaxAnswers)
        return {};
    if (nth == 1)
        return answer.arg(caller.isEmpty() ? QStringLiteral("there") : caller);
    return QStringLiteral("I am one of the demo members of this reference service, so that is "
                          "about all I can say. Have a look at my products and my ID!");
}

QByteArray typedLine(const QString& text)
{
    QByteArray out;
    for (const char c : tv::toWire(text))
        out += tv::chat::characterPair(c);
    out += tv::chat::characterPair(13);
    return out;
}

DemoChat::DemoChat(QString answer, QObject* parent) : QObject(parent), answer_(std::move(answer))
{
}

DemoChat::~DemoChat()
{
    // Closing here, while the members still exist, lets the sockets' destroyed handlers update
    // connections_.
    close();
}

bool DemoChat::listen(const QHostAddress& address, quint16 port)
{
    close();
    server_ = new QTcpServer(this);
    connect(server_, &QTcpServer::newConnection, this, &DemoChat::onNewConnection);
    if (server_->listen(address, port))
        return true;
    close();
    return false;
}

void DemoChat::close()
{
    delete server_; // its connections are its children and close with it
    server_ = nullptr;
    connections_ = 0;
}

namespace
{

struct Caller {
    tv::chat::UnitReader reader;
    QString name;
    QString line;
    int answers = 0;
};

} // namespace

void DemoChat::onNewConnection()
{
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        // A refused socket is never counted, so it must not get the destroyed handler below, which
        // would give back a place it did not take.
        if (connections_ >= kMaxConnections) {
            s->abort();
            s->deleteLater();
            continue;
        }
        ++connections_;
        // Shared by the read handler and the pending answers, so name and line state outlast a
        // single read and the socket itself.
        auto caller = std::make_shared<Caller>();
        QPointer<QTcpSocket> socket(s);
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QObject::destroyed, this, [this] { connections_ = qMax(0, connections_ - 1); });
        connect(s, &QTcpSocket::readyRead, this, [this, socket, caller] {
            if (!socket)
                return;
            caller->reader.feed(socket->readAll());
            tv::chat::ChatUnit unit;
            while (caller->reader.next(&unit)) {
                if (unit.kind == tv::chat::ChatUnit::Name) {
                    if (caller->name.size() < tv::chat::kCallerNameMax)
                        caller->name += QLatin1Char(unit.ch);
                    continue;
                }
                if (unit.ch == 8) {
                    caller->line.chop(1);
                } else if (unit.ch != 13) {
                    caller->line += QLatin1Char(unit.ch);
                    // Checked after each character: the 1025th one not erased by a backspace ends
                    // the connection.
                    if (caller->line.size() > kMaxLineChars) {
                        socket->abort();
                        return;
                    }
                } else {
                    const QString line = std::exchange(caller->line, QString()).trimmed();
                    if (line.isEmpty())
                        continue;
                    // Blank lines were skipped above and do not use up an answer; from the sixth
                    // line on the text is empty and nothing is sent.
                    const QString text = answerText(answer_, caller->name, ++caller->answers);
                    if (text.isEmpty())
                        continue;
                    // The caller may hang up during the pause, so the socket is checked again when
                    // the timer fires. With this as context, the timer lapses if the DemoChat goes
                    // first.
                    QTimer::singleShot(delay_, this, [this, socket, caller, line, text] {
                        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
                            return;
                        socket->write(typedLine(text));
                        emit answered(caller->name, line, text);
                    });
                }
            }
        });
    }
}

} // namespace tvs::demo
