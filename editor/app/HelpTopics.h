#pragma once
// Context help: the text of each help topic, shown for the control under the "?".

#include <QString>

class QWidget;

namespace tv::editor
{

QString helpText(int topic);
// Gives the widget the topic's text as its "What's This" help.
void setHelpTopic(QWidget* widget, int topic);

} // namespace tv::editor
