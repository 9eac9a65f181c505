/*
 * Shows the room setup page: seven instruction lines on the right, the room picture with its hot
 * spots on the left, and the Back and Next buttons. The screen builds, places and owns these
 * parts, but the hover link between lines and spots is worked by RoomLayoutWidget, which listens
 * to the lines' mouse events and keeps pointers to them. Back and Next are passed on as actions,
 * so the screen never changes the wizard's state itself.
 */
#include "RoomSetupScreen.h"
#include "RoomLayoutWidget.h"

#include "ImageButtons.h"

using quarvel::picture;
using quarvel::setButtonImages;

RoomSetupScreen::RoomSetupScreen()
    : juce::Component ("Room Setup")
{
    addAndMakeVisible (nextButton = new juce::ImageButton ("Next"));
    nextButton->setTooltip ("Proceed to the next step...");
    nextButton->setButtonText ("new button");
    nextButton->addListener (this);
    setButtonImages (nextButton, picture (next_png, next_pngSize), picture (next_over_png, next_over_pngSize),
                     picture (next_down_png, next_down_pngSize));

    // Back covers x 800 to 895 and Next starts at 880, so they share 15 pixels; Back is added
    // later and lies on top there.
    addAndMakeVisible (backButton = new juce::ImageButton ("Back"));
    backButton->setTooltip ("Go back to the previous step...");
    backButton->setButtonText ("new button");
    backButton->addListener (this);
    setButtonImages (backButton, picture (back_png, back_pngSize), picture (back_over_png, back_over_pngSize),
                     picture (back_down_png, back_down_pngSize));

    // An instruction line shows its highlighted picture while hovered, pressed or toggled on.
    auto makeLine = [this] (const char* name, const juce::String& text, const char* normal, int normalSize,
                            const char* lit, int litSize)
    {
        // No click listener is added: a line answers the mouse only through its pictures and
        // through the layout widget's mouse listening.
        auto* line = new juce::ImageButton (name);
        addAndMakeVisible (line);
        line->setButtonText (text);
        const auto litImage = picture (lit, litSize);
        setButtonImages (line, picture (normal, normalSize), litImage, litImage);
        return line;
    };

    textA = makeLine ("A Text", {}, step_a_png, step_a_pngSize, step_a_png2, step_a_png2Size);
    textB = makeLine ("B Text", {}, step_b_png, step_b_pngSize, step_b_png2, step_b_png2Size);
    textC = makeLine ("C Text", {}, step_c_png, step_c_pngSize, step_c_png2, step_c_png2Size);
    textD = makeLine ("D Text", {}, step_d_png, step_d_pngSize, step_d_png2, step_d_png2Size);
    textE = makeLine ("E Text", {}, step_e_png, step_e_pngSize, step_e_png2, step_e_png2Size);
    textF = makeLine ("F Text", "new button", step_f_png, step_f_pngSize, step_f_png2, step_f_png2Size);
    textG = makeLine ("G Text", {}, step_g_png, step_g_pngSize, step_g_png2, step_g_png2Size);

    addAndMakeVisible (layoutWidget = new RoomLayoutWidget());

    background = picture (step1_png, step1_pngSize);

    // Triggers resized, which places the buttons, the lines and the layout widget, so all of them
    // must have been created before this.
    setSize (1000, 750);

    juce::ImageButton* const lines[] = { textA, textB, textC, textD, textE, textF, textG };
    for (auto* line : lines)
        line->addMouseListener (layoutWidget, false);

    // Line i is registered under identifier i + 1, so TextA to TextG must number 1 to 7 in the
    // order of the array; textC, at index 2, goes in as 3.
    for (int i = 0; i < 7; ++i)
        layoutWidget->addTextComponent (lines[i], (RoomLayoutWidget::TextComponentIdentifier) (i + 1));
}

RoomSetupScreen::~RoomSetupScreen()
{
    // The lines hold a pointer to the layout widget as their listener, so it is taken off while
    // both sides still exist.
    juce::ImageButton* const lines[] = { textA, textB, textC, textD, textE, textF, textG };
    for (auto* line : lines)
        line->removeMouseListener (layoutWidget);

    delete nextButton;
    nextButton = nullptr;
    delete backButton;
    backButton = nullptr;
    delete textA;
    textA = nullptr;
    delete textB;
    textB = nullptr;
    delete textC;
    textC = nullptr;
    delete textD;
    textD = nullptr;
    delete textE;
    textE = nullptr;
    delete textF;
    textF = nullptr;
    delete textG;
    textG = nullptr;
    delete layoutWidget;
    layoutWidget = nullptr;
    background = juce::Image();
}

// Counts from 1, like the identifiers given to the layout widget: 1 is textA and 7 is textG. 0 and
// anything above 7 give nullptr.
juce::ImageButton* RoomSetupScreen::getTextLine (int index) const noexcept
{
    switch (index)
    {
        case 1: return textA;
        case 2: return textB;
        case 3: return textC;
        case 4: return textD;
        case 5: return textE;
        case 6: return textF;
        case 7: return textG;
        default: return nullptr;
    }
}

void RoomSetupScreen::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    // Stretches the whole picture to 1024 by 768. On the 1000 by 750 screen that cuts 12 pixels
    // off each side and 18 off the bottom.
    g.drawImage (background, -12, 0, 1024, 768, 0, 0, background.getWidth(), background.getHeight(), false);
}

void RoomSetupScreen::resized()
{
    nextButton->setBounds (880, 704, 103, 24);
    backButton->setBounds (800, 704, 95, 24);
    textA->setBounds (499, 173, 422, 93);
    textB->setBounds (500, 276, 380, 35);
    textC->setBounds (501, 323, 448, 35);
    textD->setBounds (502, 373, 380, 16);
    textE->setBounds (501, 590, 394, 18);
    textF->setBounds (503, 620, 426, 35);
    textG->setBounds (501, 663, 441, 35);
    // The same size the widget gives itself, which its fixed spot positions depend on.
    layoutWidget->setBounds (18, 144, 463, 577);
}

void RoomSetupScreen::buttonClicked (juce::Button* b)
{
    if (b == nextButton)
        delegateAction (Next);
    else if (b == backButton)
        delegateAction (Back);
}
