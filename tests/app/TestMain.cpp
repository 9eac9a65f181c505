// GoogleTest entry point for tests of the application's components.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    // Without an application factory JUCE would not install its X error handlers, and Xlib's
    // default handler exits the process on a harmless BadAtom from a bare X server.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI gui;

    return RUN_ALL_TESTS();
}
