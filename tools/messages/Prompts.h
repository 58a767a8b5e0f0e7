#pragma once
// What the windows tell or ask the user in a message box. The default shows real message
// boxes; tests put a recorder in their place.

#include <QString>
#include <functional>

class QWidget;

namespace tv::messages
{

struct Prompt {
    enum class Icon { Error, Information, Question };
    enum class Buttons { Ok, RetryCancel, YesNo };
    Icon icon = Icon::Error;
    Buttons buttons = Buttons::Ok;
    QString title;
    QString text;
};

enum class Answer { Ok, Retry, Cancel, Yes, No };

using Prompter = std::function<Answer(QWidget* parent, const Prompt& prompt)>;

// Modal message boxes.
Prompter messageBoxes();

} // namespace tv::messages
