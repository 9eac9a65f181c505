// GoogleTest entry point for tests of the application's components.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "audio/AudioWorkerHost.h"

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

int main(int argc, char** argv)
{
    // The engine runs its driver calls in a copy of the running program; here that is the
    // test binary.
    if (AudioWorkerHost::isWorkerCommandLine(argc, argv))
        return AudioWorkerHost::run(argc, argv);

    ::testing::InitGoogleTest(&argc, argv);

   #if JUCE_LINUX
    // JUCE loads Xlib at run time and unloads it at exit; the data Xlib never frees (locale and
    // resource databases) would then show up as leaks under LeakSanitizer. Keeping the libraries
    // mapped for the life of the process keeps that data reachable.
    for (const char* lib : { "libX11.so.6", "libXext.so.6" })
        dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
   #endif

    // Without an application factory JUCE would not install its X error handlers, and Xlib's
    // default handler exits the process on a harmless BadAtom from a bare X server.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI gui;

    return RUN_ALL_TESTS();
}
