// The room picture of the room setup screen, with its lettered hot spots. It lights a hot spot
// together with the matching instruction line of its screen while the mouse is over either.
#pragma once
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

class RoomLayoutWidget : public juce::Component,
                         public juce::Button::Listener
{
public:
    /** The screen's instruction lines A to G; None names no line. */
    enum TextComponentIdentifier
    {
        None = 0,
        TextA = 1,
        TextB = 2,
        TextC = 3,
        TextD = 4,
        TextE = 5,
        TextF = 6,
        TextG = 7
    };

    RoomLayoutWidget();
    ~RoomLayoutWidget() override;

    /** Registers an instruction line (not owned) in the slot of id; other ids are ignored. */
    void addTextComponent (juce::ImageButton* line, TextComponentIdentifier id);

    /** Appends the buttons that light up together when the mouse is over c (none if c is in no group). */
    void getButtonForTextComponent (juce::Component* c, juce::Array<juce::Button*>& out);

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* b) override;

    /** Hot spot by index in creation order: 0 a, 1 b, 2 and 3 the two c, 4 d, 5 e, 6 f, 7 g. */
    juce::ImageButton* getSpot (int index) const noexcept;

    static const char* roomwidget_png;
    static const int roomwidget_pngSize;
    static const char* a_unlit_png;
    static const int a_unlit_pngSize;
    static const char* a_lit_png;
    static const int a_lit_pngSize;
    static const char* b_unlit_png;
    static const int b_unlit_pngSize;
    static const char* b_lit_png;
    static const int b_lit_pngSize;
    static const char* c_unlit_png;
    static const int c_unlit_pngSize;
    static const char* c_lit_png;
    static const int c_lit_pngSize;
    static const char* d_unlit_png;
    static const int d_unlit_pngSize;
    static const char* d_lit_png;
    static const int d_lit_pngSize;
    static const char* e_unlit_png;
    static const int e_unlit_pngSize;
    static const char* e_lit_png;
    static const int e_lit_pngSize;
    static const char* f_unlit_png;
    static const int f_unlit_pngSize;
    static const char* f_lit_png;
    static const int f_lit_pngSize;
    static const char* g_unlit_png;
    static const int g_unlit_pngSize;
    static const char* g_lit_png;
    static const int g_lit_pngSize;

private:
    void setGroupLit (const juce::MouseEvent& e, bool lit);

    // The screen's instruction lines, borrowed.
    juce::ImageButton* textA = nullptr;
    juce::ImageButton* textB = nullptr;
    juce::ImageButton* textC = nullptr;
    juce::ImageButton* textD = nullptr;
    juce::ImageButton* textE = nullptr;
    juce::ImageButton* textF = nullptr;
    juce::ImageButton* textG = nullptr;
    std::unique_ptr<juce::ImageButton> spotA;
    std::unique_ptr<juce::ImageButton> spotB;
    std::unique_ptr<juce::ImageButton> spotC1;
    std::unique_ptr<juce::ImageButton> spotC2;
    std::unique_ptr<juce::ImageButton> spotD;
    std::unique_ptr<juce::ImageButton> spotE;
    std::unique_ptr<juce::ImageButton> spotF;
    std::unique_ptr<juce::ImageButton> spotG;
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomLayoutWidget)
};
