#include "app/TamselSpeakerApp.h"

#include <iostream>

#include "look/PicturePreloader.h"
#include "audio/QuarvelAudioEngine.h"
#include "look/QuarvelSkin.h"
#include "look/RepaintPump.h"
#include "app/QuarvelStateMachine.h"
#include "app/TamselMainWindow.h"
#include "app/UserSettings.h"

const juce::String TamselSpeakerApp::applicationName("VESSIK Quarvel");
const juce::String TamselSpeakerApp::applicationVersion("v.1.0.36");

TamselSpeakerApp::TamselSpeakerApp(PicturePreloader* picturePreloader)
    : pictures(picturePreloader)
{
}

TamselSpeakerApp::~TamselSpeakerApp() = default;

void TamselSpeakerApp::initialise(const juce::String& /*commandLine*/)
{
    logger.reset(juce::FileLogger::createDefaultAppLogger(applicationName,
                                                          applicationName + ".txt",
                                                          applicationName + " " + applicationVersion,
                                                          131072));
    juce::Logger::setCurrentLogger(logger.get());
    juce::Logger::writeToLog("initialise()...");

    // The look is set before any screen or window exists, so that the first one is drawn once, in
    // it. Its few small pictures are the preloader's first; any it has not finished are decoded here.
    if (pictures != nullptr)
        pictures->handOver("QuarvelSkin");
    skin = std::make_unique<QuarvelSkin>();
    juce::LookAndFeel::setDefaultLookAndFeel(skin.get());

    settings = std::make_unique<UserSettings>();

    // Without a screen JUCE has no monitor to place a window on, and would crash making one.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        const auto message = "Cannot open the display \"" + juce::SystemStats::getEnvironmentVariable("DISPLAY", {})
                             + "\": " + applicationName + " needs a graphical desktop.";
        juce::Logger::writeToLog(message);
        std::cerr << message << std::endl;
        setApplicationReturnValue(1);
        quit();
        return;
    }

    // The splash screen's picture decodes on the preloader's thread, on the processor time that
    // connecting to the display and making the window leave idle.
    mainWindow = std::make_unique<TamselMainWindow>(nullptr);
    if (pictures != nullptr)
        pictures->handOver("QuarvelSplashScreen");
    stateMachine = std::make_unique<QuarvelStateMachine>(pictures);
    stateMachine->setUserSettings(settings.get());
    mainWindow->showStateMachine(stateMachine.get());
   #if JUCE_WINDOWS
    // Only the Windows windows wait on the display for their blanks (see RepaintPump).
    repaintPump = std::make_unique<RepaintPump>(*mainWindow);
   #endif

    juce::Logger::writeToLog("finished initialise()...");
}

void TamselSpeakerApp::shutdown()
{
    // Workers go first, while every listener they may still post to is alive.
    QuarvelAudioEngine::quit();

    // JUCE also runs this for a refused second launch, which never opened a log: it stays quiet.
    if (logger != nullptr)
    {
        juce::Logger::writeToLog("shutdown()...");

        juce::Logger::setCurrentLogger(nullptr);
        logger.reset();
    }

    repaintPump.reset();
    mainWindow.reset();
    stateMachine.reset();
    settings.reset();

    if (skin != nullptr)
    {
        // The framework keeps a pointer to its default look-and-feel.
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        skin.reset();
    }
}

juce::StringArray TamselSpeakerApp::picturesNeededFirst()
{
    // The skin's few small pictures first: the skin is made before the window, the splash after it.
    return { "QuarvelSkin", "QuarvelSplashScreen" };
}

juce::StringArray TamselSpeakerApp::picturesNeededLater()
{
    return { "RoomSetupScreen", "RoomLayoutWidget",
             "QuarvelSpeakerHeightScreen",
             "QuarvelRoomAnalysisScreen",
             "StepFour",
             "StepFive", "SpeakerMeasureProgress",
             "StepSix" };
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
