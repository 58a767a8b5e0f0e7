#pragma once
// What a broken layout shows in a window's picture, found from its widgets: a control that
// reaches outside its parent, visible controls of one parent lying over each other, a
// caption wider than the control that shows it (inside a flat button's bevel), a picture
// larger than the label that shows it, a column heading or cell text of a list wider than
// its column (shown cut with "..."), and a window title longer than its title bar leaves
// room for.

#include <QStringList>

class QWidget;

namespace tvtest
{

// One line per fault found among the visible descendants of `window` (empty when none).
// Controls that lie wholly inside another control's area count as drawn on it.
// Widgets whose object names are in `mayOverlap` are left out of the overlap check (a
// picture drawn under other controls, say).
QStringList layoutProblems(const QWidget* window, const QStringList& mayOverlap = {});

} // namespace tvtest
