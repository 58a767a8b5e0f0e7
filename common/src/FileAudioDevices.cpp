// Sound devices backed by files, for tests and machines without sound hardware. Both
// directions keep real-time pace, so callers see the timing a sound card would give them.

#include "tv/AudioDevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QTimer>

#include <deque>
#include <memory>

namespace tv
{

namespace
{

constexpr int kBufferMs = audio::BufferBytes * 1000 / audio::SampleRate; // 225

// One byte counts as one sample. The division rounds down, so a very short buffer gives 0, which
// next() lifts to 1.
int playMs(qsizetype bytes)
{
    return static_cast<int>(bytes * 1000 / audio::SampleRate);
}

// Shared by the device object and the streams it opens, so a stream can outlive the device object,
// and a new FileInput goes on reading where the last one stopped.
struct FileState {
    QString folder;
    qint64 captureOffset = 0; // where the next capture buffer is read, across opens

    QString path(const char* name) const { return folder + u'/' + QLatin1String(name); }
    bool exists(const char* name) const { return QFileInfo::exists(path(name)); }
};

// Delivers one full buffer per timer tick, so it needs a running event loop in its thread.
class FileInput final : public AudioInput
{
public:
    explicit FileInput(std::shared_ptr<FileState> state) : state_(std::move(state))
    {
        timer_.setInterval(kBufferMs);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { deliver(); });
    }

    bool start() override
    {
        timer_.start();
        return true;
    }
    void stop() override { timer_.stop(); }
    bool isCapturing() const override { return timer_.isActive(); }

private:
    void deliver()
    {
        // Starts out as silence, so a missing, empty or unreadable capture file still gives a full
        // buffer on time.
        QByteArray samples(audio::BufferBytes, char(audio::Silence));
        QFile file(state_->path("capture.pcm"));
        if (file.open(QIODevice::ReadOnly) && file.size() > 0) {
            qsizetype filled = 0;
            // Repeats the file until the buffer is full: with 1000 bytes in the file and the
            // offset at 900, the first read brings 100 bytes and the next begins at 0.
            while (filled < samples.size()) {
                // Also covers a file that became shorter between two ticks.
                if (state_->captureOffset >= file.size())
                    state_->captureOffset = 0;
                file.seek(state_->captureOffset);
                const qint64 got = file.read(samples.data() + filled, samples.size() - filled);
                // Without this exit a failing read would repeat forever.
                if (got <= 0)
                    break;
                filled += got;
                state_->captureOffset += got;
            }
        }
        emit bufferFilled(samples);
    }

    std::shared_ptr<FileState> state_;
    QTimer timer_;
};

// Plays buffers one after another by waiting for their duration and then appending them to a file.
// The queue and playing_ are guarded by the mutex; playing_ stands for the one buffer that has
// left the queue but is not done.
class FileOutput final : public AudioOutput
{
public:
    explicit FileOutput(std::shared_ptr<FileState> state) : state_(std::move(state))
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { finishCurrent(); });
    }

    bool play(const QByteArray& samples) override
    {
        {
            QMutexLocker lock(&mutex_);
            queue_.push_back(samples);
        }
        // Queued, so that the timer is started in the thread this object lives in, and play()
        // returns before next() runs.
        QMetaObject::invokeMethod(
            this, [this] { next(); }, Qt::QueuedConnection);
        return true;
    }

    void reset() override
    {
        int dropped = 0;
        {
            QMutexLocker lock(&mutex_);
            // The buffer now playing counts too, because its bufferDone will no longer come from
            // finishCurrent(). Two queued and one playing give three signals.
            dropped = static_cast<int>(queue_.size()) + (playing_ ? 1 : 0);
            queue_.clear();
            playing_ = false;
        }
        timer_.stop();
        // Emitted after the lock is released: a slot that calls play() or pending() would
        // otherwise block on the same mutex.
        for (int i = 0; i < dropped; ++i)
            emit bufferDone();
    }

    int pending() const override
    {
        QMutexLocker lock(&mutex_);
        return static_cast<int>(queue_.size()) + (playing_ ? 1 : 0);
    }

    void setVolume(std::uint32_t volume) override
    {
        volume_ = volume;
        // QSaveFile replaces the old file only at commit(), so a reader does not see a
        // half-written number. volume() answers from memory even when the write fails.
        QSaveFile file(state_->path("volume"));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray::number(volume));
            file.commit();
        }
    }
    std::uint32_t volume() const override { return volume_; }

private:
    // Starts the head of the queue when nothing plays.
    void next()
    {
        QByteArray head;
        {
            QMutexLocker lock(&mutex_);
            // Runs after each play() and after each finished buffer, so it often finds one playing
            // or none waiting and must then do nothing.
            if (playing_ || queue_.empty())
                return;
            head = queue_.front();
            queue_.pop_front();
            playing_ = true;
        }
        current_ = head;
        timer_.start(std::max(1, playMs(head.size())));
    }

    void finishCurrent()
    {
        // Written only when the buffer's time is up, so a buffer dropped by reset() does not
        // appear in the file.
        QFile file(state_->path("playback.pcm"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(current_);
        current_.clear();
        {
            QMutexLocker lock(&mutex_);
            // Cleared before the signal, so a slot that asks pending() no longer finds this buffer
            // counted.
            playing_ = false;
        }
        emit bufferDone();
        next();
    }

    std::shared_ptr<FileState> state_;
    mutable QMutex mutex_;
    std::deque<QByteArray> queue_;
    bool playing_ = false;
    QByteArray current_;
    QTimer timer_;
    std::uint32_t volume_ = audio::DefaultVolume;
};

// Acts on marker files in the folder, looked up at each call, so creating or deleting one takes
// effect at the next open.
class FileAudioDevices final : public AudioDevices
{
public:
    explicit FileAudioDevices(const QString& folder) : state_(std::make_shared<FileState>())
    {
        state_->folder = folder;
        QDir().mkpath(folder);
    }

    bool hasInput() const override { return !state_->exists("no-input"); }
    bool hasOutput() const override { return !state_->exists("no-output"); }

    std::unique_ptr<AudioInput> openInput() override
    {
        // A missing and a busy device both give null; hasInput() tells the two apart.
        if (!hasInput() || state_->exists("input-busy"))
            return nullptr;
        return std::make_unique<FileInput>(state_);
    }

    std::unique_ptr<AudioOutput> openOutput() override
    {
        if (!hasOutput() || state_->exists("output-busy"))
            return nullptr;
        return std::make_unique<FileOutput>(state_);
    }

private:
    std::shared_ptr<FileState> state_;
};

} // namespace

std::unique_ptr<AudioDevices> AudioDevices::fileBacked(const QString& folder)
{
    return std::make_unique<FileAudioDevices>(folder);
}

} // namespace tv
