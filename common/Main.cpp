// Process entry: hands a new application object to JUCE, which runs it on the message thread,
// unless the program was started as the audio worker of a running copy of itself.
#include "AudioWorkerHost.h"
#include "TamselSpeakerApp.h"

int main(int argc, char* argv[])
{
    if (AudioWorkerHost::isWorkerCommandLine(argc, argv))
        return AudioWorkerHost::run(argc, argv);

    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return new TamselSpeakerApp(); };
    return juce::JUCEApplicationBase::main(argc, (const char**) argv);
}
