#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// Last: its macros (None, Bool, ...) would clash with the headers above.
#include <X11/Xlib.h>

namespace
{
// A bare virtual display has no window manager, so the atoms one would have made do not exist,
// and putting a window on the desktop would fail on them. Making them first gives the tests that
// send events through a window's peer the display a desktop has. The connection stays open: the
// server forgets its atoms when its last client leaves.
::Display* internWindowManagerAtoms()
{
    ::Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return nullptr;
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                              "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
                              "_MOTIF_WM_HINTS" })
        XInternAtom (display, name, False);
    XFlush (display);
    return display;
}
} // namespace

// The editor lives on the message thread; the tests run on it, under a virtual display.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::Display* atomKeeper = internWindowManagerAtoms();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    if (atomKeeper != nullptr)
        XCloseDisplay (atomKeeper);
    return result;
}
