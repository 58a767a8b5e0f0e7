#pragma once
// Starting Tv_Editor: one instance per user (a second start shows the first window and
// ends), the identity gate (without an identity the registration program starts instead),
// then the store and the main window.

#include <QString>

namespace tv::editor
{

// Winbus command that brings the editor's window to the front.
constexpr int kRaiseCommand = 0;

enum class StartResult { Running, SecondInstance, NoIdentity };

// Runs the editor until its window closes when it could start. The exit code goes to
// `exitCode`.
StartResult runEditor(int* exitCode);

} // namespace tv::editor
