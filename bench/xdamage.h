// The X DAMAGE extension spoken directly (its protocol headers ship with the X development
// files, its client library may not): which windows have been drawn into, and when.
#pragma once

#include <X11/Xlib.h>

#include <string>

// Readies the extension on the display; false when the server lacks it. DamageNotify events
// then arrive with type *eventType and the drawable in xany.window.
bool DamageInit(Display* d, int* eventType);
// Reports every later drawing into the window (raw rectangles: one event per drawing).
void DamageWatch(Display* d, Window w);

// An X error handler that ignores errors: windows come and go while they are looked at.
int IgnoreXErrors(Display*, XErrorEvent*);
// A window's name: _NET_WM_NAME in UTF-8, else WM_NAME; empty when it has none.
std::string XWindowName(Display* d, Window w);
