#include "FtpReplyReader.h"

namespace tv::editor
{

namespace
{

// The reply code at the start of a line, 0 when it does not begin with three digits that
// form a code from 100 to 599.
int leadingCode(const QByteArray& text)
{
    if (text.size() < 3)
        return 0;
    for (int i = 0; i < 3; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
    }
    const int code = (text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0');
    return code >= 100 && code <= 599 ? code : 0;
}

} // namespace

void FtpReplyReader::reset()
{
    buffer_.clear();
    skipping_ = false;
    multiCode_ = 0;
}

FtpReplyReader::Line FtpReplyReader::classify(const QByteArray& text)
{
    const int code = leadingCode(text);
    const char after = text.size() > 3 ? text[3] : ' ';
    if (multiCode_ != 0) {
        // Only "ddd " with the opening code ends a multi-line reply; other lines are its text,
        // even when they begin with another code.
        if (code == multiCode_ && after != '-') {
            multiCode_ = 0;
            return {Kind::Final, code, text};
        }
        return {Kind::Inner, 0, text};
    }
    if (code != 0 && after == '-') {
        multiCode_ = code;
        return {Kind::Continuation, code, text};
    }
    if (code != 0 && after == ' ')
        return {Kind::Final, code, text};
    if (text.startsWith('-'))
        return {Kind::Dash, 0, text};
    return {Kind::Text, 0, text};
}

QList<FtpReplyReader::Line> FtpReplyReader::feed(QByteArrayView bytes)
{
    QList<Line> lines;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        const QByteArrayView piece = end < 0 ? bytes : bytes.first(end);
        if (!skipping_) {
            if (buffer_.size() + piece.size() > kLineLimit) {
                buffer_.clear();
                skipping_ = true;
            } else {
                buffer_.append(piece);
            }
        }
        if (end < 0)
            break;
        bytes = bytes.sliced(end + 1);
        if (skipping_) {
            skipping_ = false;
            continue;
        }
        QByteArray text;
        text.swap(buffer_);
        if (text.endsWith('\r'))
            text.chop(1);
        lines.append(classify(text));
    }
    return lines;
}

} // namespace tv::editor
