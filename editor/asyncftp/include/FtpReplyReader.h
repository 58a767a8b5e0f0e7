#pragma once
// Splits the bytes of an FTP control connection into reply lines. Socket-free, so the framing
// rules are tested by feeding bytes directly.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace tv::editor
{

class FtpReplyReader
{
public:
    // The reply line buffer holds this many bytes. A longer line is dropped whole, up to its
    // line feed, instead of being cut into pieces whose tails could pass for replies.
    static constexpr int kLineLimit = 512;

    enum class Kind {
        Final,        // "ddd text": the reply that counts; 1xx ones are preliminary
        Continuation, // "ddd-text": the first line of a multi-line reply
        Inner,        // any line inside a multi-line reply before its last one
        Dash,         // a line that begins with "-" outside a multi-line reply
        Text,         // anything else: no reply code, nothing to act on
    };
    struct Line {
        Kind kind = Kind::Text;
        int code = 0;    // 100-599 for Final and Continuation, else 0
        QByteArray text; // without the line end
    };

    // Appends the bytes and returns every line they complete, in order.
    QList<Line> feed(QByteArrayView bytes);
    // Forgets a partial line and any multi-line reply in progress (a new connection).
    void reset();

private:
    Line classify(const QByteArray& text);

    QByteArray buffer_;
    bool skipping_ = false; // inside a line that outgrew the buffer
    int multiCode_ = 0;     // code of the multi-line reply in progress, 0 when none
};

} // namespace tv::editor
