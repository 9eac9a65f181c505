// The application object: opens the log, builds the wizard, its window and the skin, and takes
// them down again in a safe order.
#pragma once
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

class TamselMainWindow;
class QuarvelStateMachine;
class QuarvelSkin;
class PicturePreloader;
class UserSettings;
class RepaintPump;

class TamselSpeakerApp : public juce::JUCEApplication
{
public:
    /** pictures, if given, is decoding the screens' pictures; it must outlive the application. */
    explicit TamselSpeakerApp(PicturePreloader* pictures = nullptr);
    ~TamselSpeakerApp() override;

    /** The classes whose pictures the first window needs, and those of the later screens in
        the order the user meets them. */
    static juce::StringArray picturesNeededFirst();
    static juce::StringArray picturesNeededLater();

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;

    static const juce::String applicationName;
    static const juce::String applicationVersion;

private:
    PicturePreloader* pictures = nullptr;
    std::unique_ptr<juce::FileLogger> logger;
    std::unique_ptr<UserSettings> settings;
    std::unique_ptr<TamselMainWindow> mainWindow;
    std::unique_ptr<QuarvelStateMachine> stateMachine;
    std::unique_ptr<QuarvelSkin> skin;
    std::unique_ptr<RepaintPump> repaintPump;

    JUCE_DECLARE_NON_COPYABLE(TamselSpeakerApp)
};
