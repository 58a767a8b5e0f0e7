/*
 * Runs a private PulseAudio daemon for a test, with named pipes as its microphone and speaker. The
 * constructor writes a startup script, starts the daemon, waits until it answers and only then
 * points PULSE_SERVER at it; the destructor ends it and restores the variable. running_ is set
 * last, so an early return leaves it false. feed() and drain() work on the pipe ends opened during
 * that wait.
 */
#include "PulseDaemon.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace tvtest
{

// The flag is kept beside the old value because an unset variable and an empty one both read as
// empty.
PulseDaemon::PulseDaemon()
    : oldServer_(qgetenv("PULSE_SERVER")), hadServer_(qEnvironmentVariableIsSet("PULSE_SERVER"))
{
    const QString d = dir_.path();
    QFile script(d + "/daemon.pa");
    if (!script.open(QIODevice::WriteOnly))
        return;
    const QString format = QStringLiteral("format=u8 rate=8000 channels=1");
    script.write(
        QStringLiteral("load-module module-native-protocol-unix socket=%1/native auth-anonymous=1\n"
                       "load-module module-pipe-source source_name=tvsource file=%1/source %2\n"
                       "load-module module-pipe-sink sink_name=tvsink file=%1/sink %2\n"
                       "set-default-source tvsource\n"
                       "set-default-sink tvsink\n")
            .arg(d, format)
            .toUtf8());
    script.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Runtime and state files go into the temporary folder, away from the user's own sound setup.
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
        env.insert(name, d);
    env.remove("PULSE_SERVER");
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // The daemon ends with the test process even when that process dies without cleaning up.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_.start("pulseaudio",
                   {"-n", "-F", d + "/daemon.pa", "--daemonize=no", "--exit-idle-time=-1",
                    "--use-pid-file=no", "--disallow-exit=yes", "--log-target=stderr"});
    if (!process_.waitForStarted(5000))
        return;
    // Ready once the native socket answers and both pipes are open at the daemon's end.
    const QByteArray source = QFile::encodeName(d + "/source");
    const QByteArray sink = QFile::encodeName(d + "/sink");
    const bool ready = QTest::qWaitFor(
        [&] {
            // A dead daemon ends the wait at once; the state check afterwards tells this from
            // success.
            if (process_.state() != QProcess::Running)
                return true;
            QLocalSocket probe;
            probe.connectToServer(d + "/native");
            if (!probe.waitForConnected(100))
                return false;
            // Opening a pipe for writing without blocking fails until the daemon has its reading
            // end open, so it is tried again each round. A descriptor once opened is kept.
            if (sourceFd_ < 0)
                sourceFd_ = ::open(source.constData(), O_WRONLY | O_NONBLOCK);
            if (sinkFd_ < 0)
                sinkFd_ = ::open(sink.constData(), O_RDONLY | O_NONBLOCK);
            return sourceFd_ >= 0 && sinkFd_ >= 0;
        },
        10000);
    if (!ready || process_.state() != QProcess::Running)
        return;
    qputenv("PULSE_SERVER", ("unix:" + d + "/native").toLocal8Bit());
    running_ = sourceFd_ >= 0 && sinkFd_ >= 0;
}

PulseDaemon::~PulseDaemon()
{
    if (sourceFd_ >= 0)
        ::close(sourceFd_);
    if (sinkFd_ >= 0)
        ::close(sinkFd_);
    if (process_.state() != QProcess::NotRunning) {
        // The daemon first gets a chance to end by itself, and is killed only after five seconds.
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
    if (hadServer_)
        qputenv("PULSE_SERVER", oldServer_);
    else
        qunsetenv("PULSE_SERVER");
}

QByteArray PulseDaemon::log() const
{
    // Reading takes the text out of the process buffer, so a second call returns only what came
    // since.
    return const_cast<QProcess&>(process_).readAll();
}

bool PulseDaemon::feed(const QByteArray& samples)
{
    // The pipe holds 64 KiB (eight seconds); the daemon reads it at the sample rate.
    const ssize_t n = ::write(sourceFd_, samples.constData(), samples.size());
    // False also when only part fitted, since the pipe does not block; that part is already
    // queued.
    return n == samples.size();
}

QByteArray PulseDaemon::drain()
{
    QByteArray out;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(sinkFd_, chunk, sizeof chunk);
        // An empty pipe gives an error at once instead of blocking, so this returns what has been
        // played so far.
        if (n <= 0)
            break;
        out.append(chunk, n);
    }
    return out;
}

} // namespace tvtest
