// The yardstick for the program's start-up: a JUCE application that shows nothing but an empty
// window of the program's size, with the same kind of title bar, and none of the program's work.
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class EmptyContent : public juce::Component
{
public:
    EmptyContent() { setSize (1000, 750); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
};

class BareWindow : public juce::DocumentWindow
{
public:
    BareWindow()
        : juce::DocumentWindow ("Bare JUCE window", juce::Colours::lightgrey,
                                juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true)
    {
        setTitleBarHeight (15);
        setUsingNativeTitleBar (false);
        setResizable (false, false);
        setContentOwned (new EmptyContent(), true);
        centreWithSize (getWidth(), getHeight());
        setVisible (true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::quit(); }
};

class BareWindowApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Bare JUCE window"; }
    const juce::String getApplicationVersion() override { return "1"; }
    void initialise (const juce::String&) override { window = std::make_unique<BareWindow>(); }
    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<BareWindow> window;
};
} // namespace

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return new BareWindowApp(); };
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
