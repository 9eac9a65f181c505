// Process entry: hands a new application object to JUCE, which runs it on the message thread,
// unless the program was started as the audio worker of a running copy of itself.
#include <csignal>
#include <memory>

#include "audio/AudioWorkerHost.h"
#include "look/PicturePreloader.h"
#include "app/TamselSpeakerApp.h"

namespace
{
// Lives as long as the process; started before the framework so that decoding the pictures
// overlaps with connecting to the display.
std::unique_ptr<PicturePreloader> pictures;
} // namespace

int main(int argc, char* argv[])
{
    if (AudioWorkerHost::isWorkerCommandLine(argc, argv))
        return AudioWorkerHost::run(argc, argv);

#ifdef SIGPIPE
    // A write to a pipe or socket whose reader has gone then fails with an error the writer
    // handles, instead of ending the program on the spot; a lost display still ends it through
    // the framework's own handler. Workers are started with the default back.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    pictures = std::make_unique<PicturePreloader>(TamselSpeakerApp::picturesNeededFirst(),
                                                  TamselSpeakerApp::picturesNeededLater());
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* {
        return new TamselSpeakerApp(pictures.get());
    };
#if JUCE_WINDOWS
    // A Windows window program has no console arguments for JUCE: it reads its own command line.
    const int result = juce::JUCEApplicationBase::main();
#else
    const int result = juce::JUCEApplicationBase::main(argc, (const char**) argv);
#endif
    pictures.reset();
    return result;
}
