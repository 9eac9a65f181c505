// The program's look-and-feel: title bar and its buttons, progress-bar sliders, text-editor
// outlines, the tooltip colour and the arrow buttons and number box of inc/dec sliders.
#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

class QuarvelSkin : public juce::LookAndFeel_V2
{
public:
    QuarvelSkin();
    ~QuarvelSkin() override;

    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle style, juce::Slider& slider) override;

    juce::Button* createSliderButton (juce::Slider& slider, bool isIncrement) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;

    juce::Button* createDocumentWindowButton (int buttonType) override;

    void positionDocumentWindowButtons (juce::DocumentWindow& window,
                                        int titleBarX, int titleBarY, int titleBarW, int titleBarH,
                                        juce::Button* minimiseButton, juce::Button* maximiseButton,
                                        juce::Button* closeButton,
                                        bool positionTitleBarButtonsOnLeft) override;

    /** The colours of the artwork, for text and frames that the code draws beside it. */
    enum ArtworkColour
    {
        artGold,       // the accent
        artGoldDark,   // section captions
        artGoldLight,  // frames
        artGoldTint,   // the ground inside frames
        artText,
        artTextSoft,
        artTextFaint
    };
    static juce::Colour artworkColour (ArtworkColour which);

    /** The artwork's typeface at the size the drawing program uses (its em size), with extra
        spacing between letters in pixels as the spaced captions have. */
    static juce::Font artworkFont (float size, bool bold = false, float letterSpacing = 0.0f);

    /** The progress frame a horizontal slider shows for a value: frame n for n, frame 9 for
        10 and more, and an invalid image (nothing drawn) below 1. */
    juce::Image getProgressImageForValue (double value) const;

    static const char* progress_1_png;
    static const int progress_1_pngSize;
    static const char* progress_2_png;
    static const int progress_2_pngSize;
    static const char* progress_3_png;
    static const int progress_3_pngSize;
    static const char* progress_4_png;
    static const int progress_4_pngSize;
    static const char* progress_5_png;
    static const int progress_5_pngSize;
    static const char* progress_6_png;
    static const int progress_6_pngSize;
    static const char* progress_7_png;
    static const int progress_7_pngSize;
    static const char* progress_8_png;
    static const int progress_8_pngSize;
    static const char* progress_9_png;
    static const int progress_9_pngSize;

private:
    juce::Image progressImages[9];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuarvelSkin)
};

/** Round title-bar button with a symbol drawn from a path. */
class WindowButton : public juce::Button
{
public:
    WindowButton (const juce::String& name, const juce::Path& normalShape, const juce::Path& toggledShape);

    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

private:
    juce::Path normalShape;
    juce::Path toggledShape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowButton)
};

/** Number box of an inc/dec slider: the editor takes up to three digits and selects all on focus. */
class SpinnerLabel : public juce::Label
{
public:
    SpinnerLabel (const juce::String& componentName, const juce::String& labelText);

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpinnerLabel)
};
