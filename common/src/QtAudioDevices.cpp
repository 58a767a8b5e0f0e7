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

#include <algorithm>
#include <cstring>
#include <deque>

namespace tv
{

namespace
{

// Mono with one byte per sample, so byte counts and sample counts are equal; the playing-time
// arithmetic in PlaybackFeed depends on that.
QAudioFormat suiteFormat()
{
    QAudioFormat format;
    format.setSampleRate(audio::SampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::UInt8);
    return format;
}

// Cuts the capture stream, which arrives in chunks of varying size, into buffers of exactly
// BufferBytes. A partial buffer left at stop() is discarded.
class QtInput final : public AudioInput
{
public:
    explicit QtInput(const QAudioDevice& device) : source_(device, suiteFormat())
    {
        source_.setBufferSize(audio::CaptureBuffers * audio::BufferBytes);
    }

    bool start() override
    {
        // Starting twice succeeds without touching the running stream or the bytes already
        // gathered.
        if (io_)
            return true;
        pending_.clear();
        io_ = source_.start();
        // A returned device alone does not prove success, so the error state is checked as well.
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
        // Disconnecting first keeps a readyRead raised during the stop from reaching take().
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
        // If BufferBytes were 1000, 2500 pending bytes would give two buffers and leave 500 for
        // the next call. io_ is tested again on each round because a receiver may have stopped
        // capture.
        while (io_ && pending_.size() >= audio::BufferBytes) {
            const QByteArray buffer = pending_.left(audio::BufferBytes);
            pending_.remove(0, audio::BufferBytes);
            emit bufferFilled(buffer); // a receiver may stop() us from here
        }
    }

    QAudioSource source_;
    // Owned by source_; the QPointer turns null by itself if the source deletes the device.
    QPointer<QIODevice> io_;
    QByteArray pending_;
};

// The sink pulls from this feed at its own pace; between buffers it hears silence, so the
// stream never runs dry and a short message plays as soon as it is queued. Each buffer counts
// as played once the time it takes to play has passed after it was taken, so a caller that
// closes the device on the last report does not cut the end off.
class PlaybackFeed final : public QIODevice
{
public:
    // An entry waits in queue_ until its last byte is copied, then moves to taken_ until doneAt
    // passes. taken is a byte offset, so one buffer can span several reads.
    struct Entry {
        QByteArray samples;
        qsizetype taken = 0;
        qint64 doneAt = 0; // clock milliseconds once wholly taken
    };

    PlaybackFeed() { clock_.start(); }

    bool isSequential() const override { return true; }
    // A constant, non-zero amount keeps the sink asking for data even while the queue is empty.
    qint64 bytesAvailable() const override { return 1 << 20; }

    void push(const QByteArray& samples)
    {
        QMutexLocker lock(&mutex_);
        queue_.push_back(Entry{samples, 0, 0});
    }
    // Buffers whose playing time is over (removed).
    int takeDone()
    {
        QMutexLocker lock(&mutex_);
        const qint64 now = clock_.elapsed();
        int done = 0;
        // doneAt never decreases along taken_, so the first entry still playing ends the search.
        while (!taken_.empty() && taken_.front().doneAt <= now) {
            taken_.pop_front();
            ++done;
        }
        return done;
    }
    // Returns how many buffers were discarded, including those already taken but not yet reported,
    // so the caller can still account for each one.
    int drop()
    {
        QMutexLocker lock(&mutex_);
        const int n = static_cast<int>(queue_.size() + taken_.size());
        queue_.clear();
        taken_.clear();
        return n;
    }
    int pending() const
    {
        QMutexLocker lock(&mutex_);
        return static_cast<int>(queue_.size() + taken_.size());
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        QMutexLocker lock(&mutex_);
        const qint64 now = clock_.elapsed();
        qint64 filled = 0;
        while (filled < maxSize && !queue_.empty()) {
            Entry& head = queue_.front();
            const qint64 n = std::min<qint64>(maxSize - filled, head.samples.size() - head.taken);
            std::memcpy(data + filled, head.samples.constData() + head.taken, n);
            head.taken += n;
            filled += n;
            if (head.taken < head.samples.size())
                break;
            const qint64 length = head.samples.size() * 1000 / audio::SampleRate;
            // Buffers play one after another, so each starts when the previous one ends, or now if
            // that has passed. Two 200 ms buffers taken at 1000 finish at 1200 and 1400, not both
            // at 1200.
            head.doneAt = std::max(now, lastDone_) + length;
            lastDone_ = head.doneAt;
            // head refers to the front of queue_, so it must be moved out before the pop.
            taken_.push_back(std::move(head));
            queue_.pop_front();
        }
        // Fills whatever the queue could not supply, so the full request is always met.
        std::memset(data + filled, audio::Silence, maxSize - filled);
        return maxSize;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Guards both queues and lastDone_, so the sink may read on a different thread from the one
    // that queues or drops.
    mutable QMutex mutex_;
    std::deque<Entry> queue_, taken_;
    QElapsedTimer clock_;
    qint64 lastDone_ = 0;
};

// play() only queues; the sink pulls from feed_, and the timer polls for finished buffers and
// emits one bufferDone for each.
class QtOutput final : public AudioOutput
{
public:
    QtOutput(const QAudioDevice& device, std::uint32_t volume)
        : sink_(device, suiteFormat()), volume_(volume)
    {
        reports_.setInterval(20);
        QObject::connect(&reports_, &QTimer::timeout, this, [this] { report(); });
    }

    // Members are destroyed in reverse order, feed_ before sink_, so the sink must stop reading
    // before that begins.
    ~QtOutput() override { sink_.stop(); }

    bool open()
    {
        // The buffer size has to be set, and the feed opened for reading, before the sink starts.
        sink_.setBufferSize(audio::BufferBytes);
        applyVolume();
        feed_.open(QIODevice::ReadOnly);
        sink_.start(&feed_);
        return sink_.error() == QAudio::NoError && sink_.state() != QAudio::StoppedState;
    }

    bool play(const QByteArray& samples) override
    {
        feed_.push(samples);
        // A QTimer must be started from its own thread, so the start is queued to this object. The
        // samples are pushed first, so the timer finds them pending.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!reports_.isActive())
                    reports_.start();
            },
            Qt::QueuedConnection);
        return true;
    }

    void reset() override
    {
        // The feed is emptied before any signal goes out, so a receiver that calls play() from
        // bufferDone does not have its new buffer dropped.
        const int dropped = feed_.drop();
        for (int i = 0; i < dropped; ++i)
            emit bufferDone();
    }

    int pending() const override { return feed_.pending(); }

    void setVolume(std::uint32_t volume) override
    {
        volume_ = volume;
        applyVolume();
    }
    std::uint32_t volume() const override { return volume_; }

private:
    void applyVolume()
    {
        // The low 16 bits hold the left level and the high 16 the right. The stream is mono, so
        // the two are averaged: 0xffff0000 gives 0 and 1, hence 0.5.
        const double left = (volume_ & 0xffffu) / 65535.0;
        const double right = (volume_ >> 16) / 65535.0;
        sink_.setVolume((left + right) / 2.0);
    }

    void report()
    {
        const int done = feed_.takeDone();
        // Stopping comes before the signals and needs both queues empty; a later play() queues a
        // fresh start.
        if (feed_.pending() == 0)
            reports_.stop();
        for (int i = 0; i < done; ++i)
            emit bufferDone();
    }

    QAudioSink sink_;
    PlaybackFeed feed_;
    QTimer reports_;
    std::uint32_t volume_;
};

// An input is returned idle until start(), while an output is already running when returned. Null
// means no default device or, for output, a failed start.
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
