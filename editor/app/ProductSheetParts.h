#pragma once
// What the product sheet's files share: its buttons and captions, and the copy that keeps a
// page valid.

#include <QString>

class QLabel;
class QWidget;

namespace tv
{
class FlatButton;
}

namespace tv::editor::sheetparts
{

extern const QString kEditorTitle;
FlatButton* button(const QString& caption, QWidget* parent, int topic);
QLabel* caption(const char* text, QWidget* parent);
// A copy that keeps the source's write time, so a page stays valid; through a temporary
// name so a failed copy never loses the file it replaces.
bool copyKeepingTime(const QString& from, const QString& to);

} // namespace tv::editor::sheetparts
