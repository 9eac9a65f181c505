// Wizard state 1: how to set up the room. A room picture with lettered hot spots on the left,
// seven instruction lines on the right; a hot spot and its line light up together under the mouse.
#pragma once
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>
#include "screens/StateDelegator.h"

// A forward declaration is enough for the unique_ptr member because the destructor is defined in
// the source file, where the full type is known.
class RoomLayoutWidget;

// Owns both sides of the link between the picture and the text: the seven lines and the layout
// widget that follows their mouse events. Only Next and Back lead to a StateDelegator action.
class RoomSetupScreen : public juce::Component,
                        public juce::Button::Listener,
                        public StateDelegator
{
public:
    RoomSetupScreen();
    ~RoomSetupScreen() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* b) override;

    juce::ImageButton* getNextButton() const noexcept { return nextButton.get(); }
    juce::ImageButton* getBackButton() const noexcept { return backButton.get(); }
    /** Instruction line 1 to 7 (A to G); nullptr for any other number. */
    juce::ImageButton* getTextLine (int index) const noexcept;
    // Lent, not given: the widget belongs to the screen and is deleted with it.
    RoomLayoutWidget* getLayoutWidget() const noexcept { return layoutWidget.get(); }

    static const char* step1_png;
    static const int step1_pngSize;
    // Each line has two pictures: the plain name is the normal state and the one ending in png2 is
    // the highlighted state. Both are drawn in the same button bounds, so they should match in
    // size and layout to avoid a jump under the mouse.
    static const char* step_a_png;
    static const int step_a_pngSize;
    static const char* step_a_png2;
    static const int step_a_png2Size;
    static const char* step_b_png;
    static const int step_b_pngSize;
    static const char* step_b_png2;
    static const int step_b_png2Size;
    static const char* step_c_png;
    static const int step_c_pngSize;
    static const char* step_c_png2;
    static const int step_c_png2Size;
    static const char* step_d_png;
    static const int step_d_pngSize;
    static const char* step_d_png2;
    static const int step_d_png2Size;
    static const char* step_e_png;
    static const int step_e_pngSize;
    static const char* step_e_png2;
    static const int step_e_png2Size;
    static const char* step_f_png;
    static const int step_f_pngSize;
    static const char* step_f_png2;
    static const int step_f_png2Size;
    static const char* step_g_png;
    static const int step_g_pngSize;
    static const char* step_g_png2;
    static const int step_g_png2Size;
    static const char* next_png;
    static const int next_pngSize;
    static const char* next_over_png;
    static const int next_over_pngSize;
    static const char* next_down_png;
    static const int next_down_pngSize;
    static const char* back_png;
    static const int back_pngSize;
    static const char* back_over_png;
    static const int back_over_pngSize;
    static const char* back_down_png;
    static const int back_down_pngSize;

private:
    std::unique_ptr<juce::ImageButton> nextButton;
    std::unique_ptr<juce::ImageButton> backButton;
    // The letters A to G correspond to the numbers 1 to 7 in getTextLine() and in the widget's
    // identifiers. A new line needs a member, a picture pair, bounds, a case in getTextLine() and
    // a place in the line arrays of both constructor and destructor.
    std::unique_ptr<juce::ImageButton> textA;
    std::unique_ptr<juce::ImageButton> textB;
    std::unique_ptr<juce::ImageButton> textC;
    std::unique_ptr<juce::ImageButton> textD;
    std::unique_ptr<juce::ImageButton> textE;
    std::unique_ptr<juce::ImageButton> textF;
    std::unique_ptr<juce::ImageButton> textG;
    // Declared after the lines and so destroyed before them: the plain line pointers handed to the
    // widget stay valid for its whole life.
    std::unique_ptr<RoomLayoutWidget> layoutWidget;
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomSetupScreen)
};
