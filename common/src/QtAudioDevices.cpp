// Sound devices through Qt Multimedia: the default capture and playback devices of the
// machine, opened with the suite's one format.

#include "tv/AudioDevices.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>

#include <deque>

namespace tv
{

namespace
{

QAudioFormat suiteFormat()
{
    QAudioFormat format;
    format.setSampleRate(audio::SampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::UInt8);
    return format;
}

class QtInput final : public AudioInput
{
public:
    explicit QtInput(const QAudioDevice& device) : source_(device, suiteFormat())
    {
        source_.setBufferSize(audio::CaptureBuffers * audio::BufferBytes);
    }

    bool start() override
    {
        if (io_)
            return true;
        pending_.clear();
        io_ = source_.start();
        if (!io_ || source_.error() != QAudio::NoError) {
            source_.stop();
            io_ = nullptr;
            return false;
        }
        QObject::connect(io_, &QIODevice::readyRead, this, [this] { take(); });
        return true;
    }

    void stop() override
    {
        if (io_)
            QObject::disconnect(io_, nullptr, this, nullptr);
        source_.stop();
        io_ = nullptr;
        pending_.clear();
    }

    bool isCapturing() const override { return io_ != nullptr; }

private:
    void take()
    {
        if (!io_)
            return;
        pending_.append(io_->readAll());
        while (io_ && pending_.size() >= audio::BufferBytes) {
            const QByteArray buffer = pending_.left(audio::BufferBytes);
            pending_.remove(0, audio::BufferBytes);
            emit bufferFilled(buffer); // a receiver may stop() us from here
        }
    }

    QAudioSource source_;
    QPointer<QIODevice> io_;
    QByteArray pending_;
};

// Buffers are written to the sink as it takes them; each one counts as played once the time
// it takes to play has passed after the one before it, so a caller that closes the device on
// the last report does not cut the end off.
class QtOutput final : public AudioOutput
{
public:
    QtOutput(const QAudioDevice& device, std::uint32_t volume)
        : sink_(device, suiteFormat()), volume_(volume)
    {
        pump_.setInterval(10);
        QObject::connect(&pump_, &QTimer::timeout, this, [this] { pump(); });
        clock_.start();
    }

    bool open()
    {
        sink_.setBufferSize(audio::CaptureBuffers * audio::BufferBytes);
        applyVolume();
        io_ = sink_.start();
        return io_ && sink_.error() == QAudio::NoError;
    }

    bool play(const QByteArray& samples) override
    {
        {
            QMutexLocker lock(&mutex_);
            queue_.push_back(Entry{samples, 0, 0});
        }
        QMetaObject::invokeMethod(
            this, [this] { pump(); }, Qt::QueuedConnection);
        return true;
    }

    void reset() override
    {
        int dropped = 0;
        {
            QMutexLocker lock(&mutex_);
            dropped = static_cast<int>(queue_.size() + written_.size());
            queue_.clear();
            written_.clear();
        }
        sink_.reset();
        io_ = sink_.start();
        lastDone_ = 0;
        for (int i = 0; i < dropped; ++i)
            emit bufferDone();
    }

    int pending() const override
    {
        QMutexLocker lock(&mutex_);
        return static_cast<int>(queue_.size() + written_.size());
    }

    void setVolume(std::uint32_t volume) override
    {
        volume_ = volume;
        applyVolume();
    }
    std::uint32_t volume() const override { return volume_; }

private:
    struct Entry {
        QByteArray samples;
        qsizetype written = 0;
        qint64 doneAt = 0; // clock milliseconds once fully written
    };

    void applyVolume()
    {
        const double left = (volume_ & 0xffffu) / 65535.0;
        const double right = (volume_ >> 16) / 65535.0;
        sink_.setVolume((left + right) / 2.0);
    }

    void pump()
    {
        int done = 0;
        {
            QMutexLocker lock(&mutex_);
            const qint64 now = clock_.elapsed();
            while (io_ && !queue_.empty()) {
                Entry& head = queue_.front();
                const qsizetype room = sink_.bytesFree();
                const qsizetype want = head.samples.size() - head.written;
                const qint64 n =
                    io_->write(head.samples.constData() + head.written, std::min(room, want));
                if (n <= 0 && want > 0)
                    break;
                head.written += std::max<qint64>(n, 0);
                if (head.written < head.samples.size())
                    break;
                const qint64 length = head.samples.size() * 1000 / audio::SampleRate;
                head.doneAt = std::max(now, lastDone_) + length;
                lastDone_ = head.doneAt;
                written_.push_back(std::move(head));
                queue_.pop_front();
            }
            while (!written_.empty() && written_.front().doneAt <= now) {
                written_.pop_front();
                ++done;
            }
            if (queue_.empty() && written_.empty())
                pump_.stop();
            else if (!pump_.isActive())
                pump_.start();
        }
        for (int i = 0; i < done; ++i)
            emit bufferDone();
    }

    QAudioSink sink_;
    QPointer<QIODevice> io_;
    mutable QMutex mutex_;
    std::deque<Entry> queue_;
    std::deque<Entry> written_;
    QTimer pump_;
    QElapsedTimer clock_;
    qint64 lastDone_ = 0;
    std::uint32_t volume_;
};

class QtAudioDevices final : public AudioDevices
{
public:
    bool hasInput() const override { return !QMediaDevices::audioInputs().isEmpty(); }
    bool hasOutput() const override { return !QMediaDevices::audioOutputs().isEmpty(); }

    std::unique_ptr<AudioInput> openInput() override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return nullptr;
        return std::make_unique<QtInput>(device);
    }

    std::unique_ptr<AudioOutput> openOutput() override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return nullptr;
        auto output = std::make_unique<QtOutput>(device, audio::DefaultVolume);
        if (!output->open())
            return nullptr;
        return output;
    }
};

} // namespace

std::unique_ptr<AudioDevices> AudioDevices::qtMultimedia()
{
    return std::make_unique<QtAudioDevices>();
}

} // namespace tv
