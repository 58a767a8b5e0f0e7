#pragma once
// Brings text to a field the ways a user does, and reads the refusal message a field shows
// for characters the code page cannot hold.

#include <QString>

class QWidget;

namespace tvtest
{

enum class Arrival { Typed, Pasted, Committed };

// Typed: key presses, one per character; Pasted: through the clipboard; Committed: one
// input-method commit of the whole text.
void bring(QWidget* field, const QString& text, Arrival how);

// Waits (up to `ms`) for the "Illegal Characters" box over the window of `inWindow` (the
// field, or any widget of its window) and returns its text, closing it; empty when none
// came.
QString refusalShown(QWidget* inWindow, int ms = 2000);

const char* arrivalName(Arrival how);

} // namespace tvtest
