#pragma once
// Starting the suite's programs by bare name from the install root.

#include <QString>

namespace tv
{

// The file a bare program name stands for: <install root>/<name>, with ".exe" on Windows.
// A trailing ".exe" in `name` is dropped first ("Tv_Browser.exe" is "Tv_Browser"). Empty when
// `name` is not a bare name (it is empty or holds a path separator).
QString programPath(const QString& name);

// Starts the program detached, with the install root as its working folder and the
// caller's environment. A non-empty command line is passed as one single argument. Returns
// whether it started; a failure shows nothing, the caller simply goes on.
bool launch(const QString& name, const QString& commandLine = {});

} // namespace tv
