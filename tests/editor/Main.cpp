#include "display/WindowManagerAtoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// The editor lives on the message thread; the tests run on it, under a virtual display. The atoms
// a window manager would have made let the tests that send events through a window's peer see the
// display a desktop has.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const korvel::display::WindowManagerAtoms atoms;
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
