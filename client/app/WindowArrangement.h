#pragma once
// Where " Arrange Windows" (command 160) puts the windows, from the screen's size alone:
// the main window, the visitors window, the categories window and the suite browser.

#include <QRect>
#include <QSize>

namespace tv::client
{

struct WindowArrangement {
    QRect main;
    QRect visitors;
    QRect categories;
    QRect browser; // the browser's whole window, frame included
};

WindowArrangement arrangementFor(const QSize& screen);

// Sends the browser (another program) its place; false when no browser answers.
bool placeBrowser(const QRect& frame);

} // namespace tv::client
