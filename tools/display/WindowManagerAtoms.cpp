/*
 * Creates a fixed set of window-manager atoms on the X server over a connection held from
 * construction to destruction.
 */
#include "display/WindowManagerAtoms.h"

// Alone in this file: Xlib's macros (None, Bool, ...) clash with the framework's headers.
#include <X11/Xlib.h>

#include <initializer_list>

namespace korvel::display
{

WindowManagerAtoms::WindowManagerAtoms()
{
    ::Display* d = XOpenDisplay (nullptr);
    // With no display the member stays null, so haveDisplay() answers false and the destructor
    // closes nothing.
    if (d == nullptr)
        return;
    // False as the last argument makes the server create a name it does not have yet.
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                              "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
                              "_MOTIF_WM_HINTS", "_XEMBED", "_XEMBED_INFO" })
        XInternAtom (d, name, False);
    XFlush (d);
    display = d;
}

WindowManagerAtoms::~WindowManagerAtoms()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<::Display*> (display));
}

} // namespace korvel::display
