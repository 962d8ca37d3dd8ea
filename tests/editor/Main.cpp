#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// The editor lives on the message thread; the tests run on it, under a virtual display.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
