#include "TamselSpeakerApp.h"

#include "QuarvelAudioEngine.h"
#include "QuarvelSkin.h"
#include "QuarvelStateMachine.h"
#include "TamselMainWindow.h"

const juce::String TamselSpeakerApp::applicationName("VESSIK Quarvel");
const juce::String TamselSpeakerApp::applicationVersion("v.1.0.36");

namespace
{
juce::FileLogger* s_logger = nullptr;
}

TamselSpeakerApp::TamselSpeakerApp() = default;

TamselSpeakerApp::~TamselSpeakerApp() = default;

void TamselSpeakerApp::initialise(const juce::String& /*commandLine*/)
{
    s_logger = juce::FileLogger::createDefaultAppLogger(applicationName,
                                                        applicationName + ".txt",
                                                        applicationName + " " + applicationVersion,
                                                        131072);
    juce::Logger::setCurrentLogger(s_logger);
    juce::Logger::writeToLog("initialise()...");

    stateMachine = new QuarvelStateMachine();
    mainWindow = new TamselMainWindow(stateMachine);

    skin = new QuarvelSkin();
    juce::LookAndFeel::setDefaultLookAndFeel(skin);

    juce::Logger::writeToLog("finished initialise()...");
}

void TamselSpeakerApp::shutdown()
{
    // Workers go first, while every listener they may still post to is alive.
    QuarvelAudioEngine::quit();

    // JUCE also runs this for a refused second launch, which never opened a log: it stays quiet.
    if (s_logger != nullptr)
    {
        juce::Logger::writeToLog("shutdown()...");

        juce::Logger::setCurrentLogger(nullptr);
        delete s_logger;
        s_logger = nullptr;
    }

    if (mainWindow != nullptr)
    {
        delete mainWindow;
        mainWindow = nullptr;
    }

    if (stateMachine != nullptr)
    {
        delete stateMachine;
        stateMachine = nullptr;
    }

    if (skin != nullptr)
    {
        // The framework keeps a pointer to its default look-and-feel.
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        delete skin;
        skin = nullptr;
    }
}

const juce::String TamselSpeakerApp::getApplicationName()
{
    return applicationName;
}

const juce::String TamselSpeakerApp::getApplicationVersion()
{
    return applicationVersion;
}

bool TamselSpeakerApp::moreThanOneInstanceAllowed()
{
    return false;
}

void TamselSpeakerApp::anotherInstanceStarted(const juce::String& /*commandLine*/)
{
    // A second launch is simply refused; the running copy stays as it is.
}
