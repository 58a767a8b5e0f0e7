#pragma once
// A tool tip held to a width: the text is broken into lines that fit (at blanks where it
// can, inside a word that is wider than a line) and shown as it stands, markup and blanks
// included.

#include <QString>

namespace tv
{

// The widest tool tip of the main client's windows, frame included.
constexpr int kToolTipWidth = 150;

// Rich text for QWidget::setToolTip or QToolTip::showText; empty for an empty text. The
// lines keep every character of `text` (a blank a line ends at stays at its end), and "\n"
// or "\n\r" starts a new line.
QString narrowToolTip(const QString& text, int maxWidth = kToolTipWidth);

} // namespace tv
