#pragma once
// Scripted presence and request servers on loopback for the main client's tests.

#include "tv/ServiceSettings.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <optional>

namespace tvtest
{

// Scripted presence and request servers on loopback: the presence server answers each line
// with the next answer of `presenceAnswers`; the request server answers "G:" with `list`. A
// line that comes while `silentPresence` is above zero takes one from it and gets no answer
// at all: the connection stays open.
struct FakeService {
    QTcpServer presence, request;
    QList<QByteArray> presenceLines, requestLines;
    QList<QByteArray> presenceAnswers;
    int silentPresence = 0;
    QByteArray list;

    FakeService()
    {
        presence.listen(QHostAddress::LocalHost);
        request.listen(QHostAddress::LocalHost);
        serve(presence, presenceLines, [this](const QByteArray&) -> std::optional<QByteArray> {
            if (silentPresence > 0) {
                --silentPresence;
                return std::nullopt;
            }
            return presenceAnswers.isEmpty() ? QByteArray("O\0", 2) : presenceAnswers.takeFirst();
        });
        serve(request, requestLines, [this](const QByteArray& line) {
            return line.startsWith("G:") ? list : QByteArray();
        });
    }
    void serve(QTcpServer& server, QList<QByteArray>& lines,
               std::function<std::optional<QByteArray>(const QByteArray&)> answer)
    {
        QObject::connect(&server, &QTcpServer::newConnection, [&server, &lines, answer] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                auto buf = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, s, [s, buf, &lines, answer] {
                    *buf += s->readAll();
                    if (!buf->endsWith("\r\n"))
                        return;
                    lines.append(*buf);
                    const std::optional<QByteArray> reply = answer(*buf);
                    if (!reply)
                        return;
                    s->write(*reply);
                    s->disconnectFromHost();
                });
            }
        });
    }
    tv::ServiceSettings settings() const
    {
        tv::ServiceSettings s;
        s.presencePort = presence.serverPort();
        s.requestPort = request.serverPort();
        s.bindAddress = "127.0.0.1";
        s.closeWord = "Qwertyu";
        s.closeCode = "12345";
        return s;
    }
};

} // namespace tvtest
