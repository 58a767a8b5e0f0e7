#pragma once
// winbus: messages between the windows of the suite's programs.
//
// A window that other programs address opens a WinbusEndpoint named by its window class
// (and its title where programs look it up by title). Other programs find it, post command
// ids, set the text of its controls, add strings to its list controls, close or destroy it.
// Every message is one small framed record on a local socket; the endpoint turns it into a
// signal on its owner's thread, delivered from its event loop (never inside the callback
// of the socket that carried it). Endpoints are scoped by user and install root, so several
// installations of the suite run side by side on one machine without seeing each other.

#include <QByteArray>
#include <QObject>
#include <QRect>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace tv
{

namespace winbus
{

// What goes over the wire. A frame is a 4-byte big-endian length of what follows, then
// one type byte and the type's payload: Command = 4-byte id; SetText and AddString =
// 4-byte control id and UTF-8 text; Close, Destroy and QueryVisible = nothing;
// Answer = one byte (1 visible, 0 hidden); Geometry = 4-byte x, y, width and height of
// the window's frame in screen co-ordinates.
enum class Kind : std::uint8_t {
    Command = 1,
    SetText = 2,
    AddString = 3,
    Close = 4,
    Destroy = 5,
    QueryVisible = 6,
    Answer = 7,
    Geometry = 8,
};

struct Message {
    Kind kind = Kind::Command;
    std::int32_t id = 0; // command id or control id
    QString text;        // SetText, AddString
    bool flag = false;   // Answer
    QRect rect;          // Geometry
    friend bool operator==(const Message&, const Message&) = default;
};

// Frames above this size are refused by both sides.
inline constexpr int MaxFrame = 64 * 1024;

// Windows of a class that may be open several times at once (ID viewers, chats) each hold
// one of this many numbered places of their class besides the class name itself, so a
// sender still finds one when the first has gone and can reach all of them.
inline constexpr int MaxInstances = 32;

QByteArray encode(const Message& message);

enum class DecodeStatus {
    NeedMore,  // not a whole frame yet
    Ok,        // message filled, `consumed` bytes used
    Malformed, // a whole frame that makes no sense; skip `consumed` bytes and go on
    Oversized, // the length field is beyond MaxFrame; the stream cannot be trusted further
};

struct Decoded {
    DecodeStatus status = DecodeStatus::NeedMore;
    Message message;
    qsizetype consumed = 0;
};

// Reads the first frame of `bytes`.
Decoded decode(QByteArrayView bytes);

// The local server name of an endpoint in the current scope (user, canonical install root).
// Exposed for diagnostics and tests.
QString serverName(const QString& cls, const QString& title = {});

// Senders. Each returns false when no endpoint of that class (and title) answers within a
// short time; the window is then taken as absent and nothing is sent. An empty title means
// any window of the class. Messages from one sender to one endpoint arrive in the order
// they were posted.
bool find(const QString& cls, const QString& title = {});
bool postCommand(const QString& cls, int id, const QString& title = {});
bool setText(const QString& cls, int control, const QString& text, const QString& title = {});
bool addString(const QString& cls, int control, const QString& text, const QString& title = {});
bool postClose(const QString& cls, const QString& title = {});
bool postDestroy(const QString& cls, const QString& title = {});
// Moves and sizes the window: its frame's top-left corner to rect's, its size to rect's.
// A rect without a positive width and height is not sent.
bool postGeometry(const QString& cls, const QRect& rect, const QString& title = {});
// Close or destroy every window of the class (every place of a class whose windows may be
// open several times, else the one window); the number of windows reached.
int postCloseAll(const QString& cls);
int postDestroyAll(const QString& cls);

// Sees every message this process posts, in the order posted and whether or not a window
// takes it (tests follow a closing sequence with it); an empty function stops it.
using PostObserver =
    std::function<void(const QString& cls, const QString& title, const Message& message)>;
void setPostObserver(PostObserver observer);

// The name of the numbered place `place` (1 to MaxInstances) of a class.
QString placeName(const QString& cls, int place);

// Asks the window whether it is shown; nullopt when it does not answer.
std::optional<bool> isVisible(const QString& cls, const QString& title = {});

// Waits until an endpoint of that class answers, at most msTimeout ms; returns as soon as
// it does. Keeps the calling thread's events flowing while it waits (when that thread has
// an event loop), so a window that waits is not frozen.
bool waitForWindow(const QString& cls, int msTimeout, const QString& title = {});

// Waits until no endpoint of that class answers any more, at most msTimeout ms; true when
// it has gone. Blocks the calling thread (no events are handled meanwhile): for a program
// that is ending and waits for another to end first.
bool waitForWindowGone(const QString& cls, int msTimeout, const QString& title = {});

} // namespace winbus

// Whether a window of the class may be open several times at once. Beside: several at once,
// found by the class alone only among the numbered places, so the class name alone stays for
// the program's single window of that class (the messages center beside its send windows).
enum class Instances { One, Many, Beside };

class WinbusEndpoint : public QObject
{
    Q_OBJECT
public:
    // An endpoint with a title is found by class and title; while no other window of the
    // same class holds it, it is also found by the class alone. With Instances::Many the
    // endpoint also takes a numbered place of its class, so a later window of the class
    // opens although the class name is held, and every one of them is found.
    explicit WinbusEndpoint(const QString& cls, const QString& title = {},
                            QObject* parent = nullptr, Instances instances = Instances::One);
    ~WinbusEndpoint() override;
    WinbusEndpoint(const WinbusEndpoint&) = delete;
    WinbusEndpoint& operator=(const WinbusEndpoint&) = delete;

    // Opens the endpoint. False when a live endpoint already answers under the same name
    // (a second instance) or the socket cannot be opened. A socket left behind by a program
    // that crashed does not count as live.
    bool listen();
    bool isListening() const;
    void close();

    QString className() const { return cls_; }
    QString title() const { return title_; }

    // What the endpoint answers to a visibility query. Without one it answers "visible".
    void setVisibilityProvider(std::function<bool()> provider);

signals:
    void command(int id);
    void textSet(int control, const QString& text);
    void stringAdded(int control, const QString& text);
    void closeRequested();
    void destroyRequested();
    // Another program places the window (frame top-left and size, screen co-ordinates).
    void geometryRequested(const QRect& rect);

private:
    struct Peer;
    void acceptPending(QLocalServer* server);
    void pump();
    void dropHead();
    void scheduleDelivery();
    void deliverNext();
    bool deliver(const winbus::Message& message);

    QString cls_, title_;
    Instances instances_;
    std::unique_ptr<QLocalServer> server_, alias_, place_;
    std::deque<std::unique_ptr<Peer>> peers_; // served strictly one after another
    std::deque<winbus::Message> inbox_;       // read, not yet delivered
    bool deliveryPending_ = false;
    QTimer* idle_ = nullptr;
    std::function<bool()> visible_;
};

} // namespace tv
