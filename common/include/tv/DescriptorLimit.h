#pragma once
// How close a process is to its limit of open descriptors (sockets and files). A listener
// that accepts while no descriptor is left cannot take the connection off the queue and is
// woken again at once: listeners stop short of the limit instead.

#include <QtGlobal>

namespace tv
{

// Raises the process's soft limit of open descriptors to its hard limit (at most 65,536), so
// that a desktop's default of 1,024 is not what a busy client runs into. Returns the limit
// now in force; 0 where the system has no such limit.
int raiseDescriptorLimit();

// The soft limit now in force; 0 where the system has no such limit.
int descriptorLimit();

// Whether a just-opened descriptor lies within `margin` of the limit. Descriptors are
// handed out lowest first, so a high one means nearly all below it are taken. Always false
// where descriptors are not small numbers.
bool nearDescriptorLimit(qintptr descriptor, int margin = 64);

} // namespace tv
