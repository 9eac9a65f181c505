/*
 * Builds a page of seven picture lines beside a room layout widget and links the two in both
 * directions. The widget listens to the mouse events of each line, and it is also given each line
 * with a number from 1 to 7, the same numbering getTextLine() uses. The Next and Back buttons work
 * apart from this and send their actions to the delegate. The destructor undoes the listening
 * before any member is destroyed.
 */
#include "screens/RoomSetupScreen.h"
#include "widgets/RoomLayoutWidget.h"

#include "widgets/ImageButtons.h"

using quarvel::addImageButton;
using quarvel::picture;
using quarvel::setButtonImages;

RoomSetupScreen::RoomSetupScreen()
    : juce::Component ("Room Setup")
{
    nextButton = addImageButton (*this, "Next", "Proceed to the next step...", "new button", this,
                                 picture (next_png, next_pngSize), picture (next_over_png, next_over_pngSize),
                                 picture (next_down_png, next_down_pngSize));
    // Later children lie in front, so Back covers Next in the 15 pixels they share (x 880 to 895).
    backButton = addImageButton (*this, "Back", "Go back to the previous step...", "new button", this,
                                 picture (back_png, back_pngSize), picture (back_over_png, back_over_pngSize),
                                 picture (back_down_png, back_down_pngSize));

    // An instruction line shows its highlighted picture while hovered, pressed or toggled on.
    auto makeLine = [this] (const char* name, const juce::String& text, const char* normal, int normalSize,
                            const char* lit, int litSize)
    {
        auto line = std::make_unique<juce::ImageButton> (name);
        addAndMakeVisible (*line);
        // A JUCE button starts with its name as its text; this replaces it, for most lines with
        // nothing. An image button paints only its pictures, so the text is not drawn.
        line->setButtonText (text);
        const auto litImage = picture (lit, litSize);
        // The same picture serves as the over and the down image. The screen is not added as a
        // listener here, so a click on a line sends no action.
        setButtonImages (line.get(), picture (normal, normalSize), litImage, litImage);
        return line;
    };

    textA = makeLine ("A Text", {}, step_a_png, step_a_pngSize, step_a_png2, step_a_png2Size);
    textB = makeLine ("B Text", {}, step_b_png, step_b_pngSize, step_b_png2, step_b_png2Size);
    textC = makeLine ("C Text", {}, step_c_png, step_c_pngSize, step_c_png2, step_c_png2Size);
    textD = makeLine ("D Text", {}, step_d_png, step_d_pngSize, step_d_png2, step_d_png2Size);
    textE = makeLine ("E Text", {}, step_e_png, step_e_pngSize, step_e_png2, step_e_png2Size);
    textF = makeLine ("F Text", "new button", step_f_png, step_f_pngSize, step_f_png2, step_f_png2Size);
    textG = makeLine ("G Text", {}, step_g_png, step_g_pngSize, step_g_png2, step_g_png2Size);

    layoutWidget = std::make_unique<RoomLayoutWidget>();
    addAndMakeVisible (*layoutWidget);

    background = picture (step1_png, step1_pngSize);

    // Runs resized() at once, which needs the buttons, all seven lines and the layout widget to
    // exist.
    setSize (1000, 750);

    juce::ImageButton* const lines[] = { textA.get(), textB.get(), textC.get(), textD.get(),
                                         textE.get(), textF.get(), textG.get() };
    // With false, the widget gets only the events of the line itself, not those of components
    // nested in it.
    for (auto* line : lines)
        line->addMouseListener (layoutWidget.get(), false);

    // Array positions start at 0 but identifiers at 1: lines[0], line A, is registered as 1 and
    // lines[6], line G, as 7. A change in the order of the array would link lines to the wrong
    // identifiers.
    for (int i = 0; i < 7; ++i)
        layoutWidget->addTextComponent (lines[i], (RoomLayoutWidget::TextComponentIdentifier) (i + 1));
}

RoomSetupScreen::~RoomSetupScreen()
{
    // Members are destroyed in reverse order, so the layout widget goes before the lines. Without
    // this step the lines would briefly hold a pointer to a deleted listener.
    juce::ImageButton* const lines[] = { textA.get(), textB.get(), textC.get(), textD.get(),
                                         textE.get(), textF.get(), textG.get() };
    for (auto* line : lines)
        line->removeMouseListener (layoutWidget.get());
}

juce::ImageButton* RoomSetupScreen::getTextLine (int index) const noexcept
{
    switch (index)
    {
        case 1: return textA.get();
        case 2: return textB.get();
        case 3: return textC.get();
        case 4: return textD.get();
        case 5: return textE.get();
        case 6: return textF.get();
        case 7: return textG.get();
        default: return nullptr;
    }
}

void RoomSetupScreen::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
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
    layoutWidget->setBounds (18, 144, 463, 577);
}

void RoomSetupScreen::buttonClicked (juce::Button* b)
{
    // Buttons are told apart by address, so their names and texts can change without affecting
    // this.
    if (b == nextButton.get())
        delegateAction (Next);
    else if (b == backButton.get())
        delegateAction (Back);
}
