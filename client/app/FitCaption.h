#pragma once
// A caption that must fit a control of a fixed size.

#include <QString>

class QWidget;

namespace tv::client
{

// Gives `w` its own font, condensed and then smaller as far as needed (not below 6 points),
// in which `caption` fits `width` pixels.
void fitCaption(QWidget* w, const QString& caption, int width);

} // namespace tv::client
