#pragma once
// What a chat window does with each character the fellow types: the rules of the received
// pane, kept apart from the widget. The text is held the way a multi-line edit box holds it,
// line breaks being a carriage return and a line feed, so the 25500-character limit counts
// as it always has.

#include <QString>

namespace tv::chat
{

constexpr int kPaneLimit = 25500;

struct PaneChange {
    enum Outcome {
        Nothing, // nothing to show
        Beep,    // byte 18: ring, show nothing
        TooLong, // more than the pane's limit at once: tell the user, show nothing
        Changed, // apply the three steps below, in order
    } outcome = Nothing;
    // In display characters, where a line break is one character.
    int trimFront = 0;  // characters removed from the start
    int deleteBack = 0; // characters removed from the end
    QString append;     // text added at the end ("\n" for a line break)
};

class ReceivedPane
{
public:
    // Byte 18 rings; 8 deletes the last character (a whole line break when the last line is
    // empty); 13 is a line break; a printable byte or a tab is appended. Other control bytes
    // show nothing.
    PaneChange receive(char byte);
    // Appends text (line breaks "\n"), first making room as the limit asks.
    PaneChange append(const QString& text);
    void clear() { text_.clear(); }

    // The text with "\r\n" line breaks, and its length as the limit counts it.
    const QString& text() const { return text_; }
    int length() const { return int(text_.size()); }
    // The same text as a plain text widget holds it.
    QString displayText() const;

private:
    int makeRoom(int n);

    QString text_;
};

} // namespace tv::chat
