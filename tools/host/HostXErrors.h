#pragma once

// kvhost's X error handler. Xlib has one per process, so it is the plug-in's handler
// too, as a host's is. Errors on kvhost's own connections (JUCE's display and those
// kvhost opens itself) are ignored: kvhost runs without a window manager, whose
// atoms JUCE sets, and destroys windows behind JUCE's back. Errors on any other
// connection, which can only be the plug-in's, are ignored too, or with `fatal` end
// kvhost as GTK's handler ends a host: a message on stderr and status 1.
namespace HostXErrors
{
// Installs the handler, the first time only: a host installs its handler once, at
// its start. Message thread.
void install (bool fatal);

// Whether kvhost's handler is the installed one.
bool isInstalled();

// Connections of kvhost's own, opened after the handler went on (a ::Display*).
void addOwnConnection (void* display);
void removeOwnConnection (void* display);
} // namespace HostXErrors
