// Process entry: hands a new application object to JUCE, which runs it on the message thread.
#include "TamselSpeakerApp.h"

int main(int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return new TamselSpeakerApp(); };
    return juce::JUCEApplicationBase::main(argc, (const char**) argv);
}
