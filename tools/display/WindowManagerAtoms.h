#pragma once

namespace korvel::display
{

// A bare virtual display has no window manager, so the atoms one would have made are missing and
// putting a window on the desktop fails on them. This makes them and keeps one connection open
// for the program's life: the server forgets its atoms when its last client leaves.
class WindowManagerAtoms
{
public:
    WindowManagerAtoms();
    ~WindowManagerAtoms();

    // False when no display could be opened.
    bool haveDisplay() const noexcept { return display != nullptr; }

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    void* display = nullptr; // an Xlib Display, kept out of this header with its macros
};

} // namespace korvel::display
