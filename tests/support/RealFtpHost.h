#pragma once
// A real FTP host (pyftpdlib) for the tests: a host script run with python3 over a temporary
// home folder, waited for until it prints "ready". The misbehaving host is ScriptedFtpHost.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tvtest
{

class RealFtpHost
{
public:
    // How the host is ended when the object goes: killed, or its input closed (the host ends
    // by itself then; it is killed only when it does not).
    enum class End { Kill, CloseInput };

    RealFtpHost() = default;
    ~RealFtpHost();
    RealFtpHost(const RealFtpHost&) = delete;
    RealFtpHost& operator=(const RealFtpHost&) = delete;

    // The tests' own host script: the shared account "Tovlets" with `password` over home(),
    // on `address` and a port of its choosing (printedPort()).
    bool startTestHost(const QString& address, const QString& password);
    // Runs `script` with `arguments`, writes `input` (if any) to its standard input and waits
    // until it prints "ready"; true when it did.
    bool start(const QString& script, const QStringList& arguments, const QByteArray& input = {},
               End end = End::Kill);

    bool ready() const { return ready_; }
    // The number on the first line the host printed; 0 when there is none.
    quint16 printedPort() const;
    QString home() const { return home_.path(); }
    QString path(const QString& relative) const { return home() + u'/' + relative; }
    // Why the host did not get ready (its error output); empty when it did.
    QString errorText() const { return error_; }

private:
    QTemporaryDir home_;
    QProcess process_;
    End end_ = End::Kill;
    QByteArray output_;
    bool ready_ = false;
    QString error_;
};

} // namespace tvtest
