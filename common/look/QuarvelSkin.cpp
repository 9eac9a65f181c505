/*
 * Draws the program's controls and window frame: text editor outlines, a slider shown as one of
 * nine pictures, the spinner's buttons and number field, and the title bar with its buttons. The
 * constructor fetches the nine pictures, and drawLinearSlider picks one by the slider's value. For
 * a window, createDocumentWindowButton makes WindowButtons from unit-sized shapes,
 * positionDocumentWindowButtons places them, and paintButton scales the shapes to the size they
 * were given. The artwork colours and font are static, so other looks can use them without a skin.
 */
#include "look/QuarvelSkin.h"
#include "look/SpinnerButton.h"

namespace
{
const juce::Colour goldAccent (0xFFB8955B);
// Alpha 0x8A is 138 of 255, about 54 percent, so the field's background shows through the
// selection.
const juce::Colour numberHighlight (0x8AEDA634);
} // namespace

QuarvelSkin::QuarvelSkin()
{
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xCCB8955B));

    // The two arrays run in parallel: the size at an index must belong to the picture at that
    // index.
    const char* const data[9] = { progress_1_png, progress_2_png, progress_3_png,
                                  progress_4_png, progress_5_png, progress_6_png,
                                  progress_7_png, progress_8_png, progress_9_png };
    const int sizes[9] = { progress_1_pngSize, progress_2_pngSize, progress_3_pngSize,
                           progress_4_pngSize, progress_5_pngSize, progress_6_pngSize,
                           progress_7_pngSize, progress_8_pngSize, progress_9_pngSize };

    // The image cache looks pictures up by their data's address, the key PicturePreloader stores
    // them under. Pictures handed over before this runs are reused; the others are decoded here.
    for (int i = 0; i < 9; ++i)
        progressImages[i] = juce::ImageCache::getFromMemory (data[i], sizes[i]);
}

QuarvelSkin::~QuarvelSkin() = default;

juce::Colour QuarvelSkin::artworkColour (ArtworkColour which)
{
    // There is no default case, so a compiler that checks enum switches can point out a colour
    // added without one. Black is the answer for a value outside the enumeration.
    switch (which)
    {
        case artGold:       return goldAccent;
        case artGoldDark:   return juce::Colour (0xFF8A6B3A);
        case artGoldLight:  return juce::Colour (0xFFD8C29A);
        case artGoldTint:   return juce::Colour (0xFFFBF8F2);
        case artText:       return juce::Colour (0xFF3A3A3A);
        case artTextSoft:   return juce::Colour (0xFF5E5E5E);
        case artTextFaint:  return juce::Colour (0xFF8C8C8C);
    }
    return juce::Colours::black;
}

juce::Font QuarvelSkin::artworkFont (float size, bool bold, float letterSpacing)
{
    // The point height is the em size, which is what the drawing program's sizes are.
    juce::Font font = juce::Font ("DejaVu Sans", size, bold ? juce::Font::bold : juce::Font::plain)
                          .withPointHeight (size);
    // JUCE takes extra kerning as a proportion, not a length: a spacing of 0.5 at size 10 becomes
    // the factor 0.05. Zero or negative spacing leaves the font as it is.
    return letterSpacing > 0.0f ? font.withExtraKerningFactor (letterSpacing / size) : font;
}

//==============================================================================
void QuarvelSkin::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    float thickness = 0.5f;

    if (editor.isEnabled())
        thickness = editor.hasKeyboardFocus (true) ? 2.0f : 1.0f;

    g.setColour (goldAccent);
    // The float rectangle is needed for the half-pixel line of a disabled editor; the integer
    // overload takes whole thicknesses.
    g.drawRect (juce::Rectangle<int> (0, 0, width, height).toFloat(), thickness);
}

// Below 1 the result is a null image, which drawLinearSlider takes as nothing to draw. The test is
// negated because NaN fails every comparison: written as value < 1.0 it would let NaN through.
juce::Image QuarvelSkin::getProgressImageForValue (double value) const
{
    // Also keeps NaN and huge values away from the integer conversion.
    if (! (value >= 1.0))
        return {};

    // Fractions are cut off: 1.0 gives index 0, 3.7 gives index 2, and 9 or more stays on the last
    // picture. The upper bound is tested before the cast, since converting a double too large for
    // int is undefined.
    const int index = value >= 9.0 ? 8 : (int) value - 1;
    return progressImages[index];
}

void QuarvelSkin::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                    float sliderPos, float minSliderPos, float maxSliderPos,
                                    juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style != juce::Slider::LinearHorizontal)
    {
        juce::LookAndFeel_V2::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos,
                                                maxSliderPos, style, slider);
        return;
    }

    // The picture follows the slider's value, not the position passed in. It is drawn unscaled at
    // the component's top left corner, so a slider smaller than the picture cuts it off.
    const juce::Image frame = getProgressImageForValue (slider.getValue());

    if (frame.isValid())
        g.drawImageAt (frame, 0, 0);
}

juce::Button* QuarvelSkin::createSliderButton (juce::Slider&, bool isIncrement)
{
    auto* button = new SpinnerButton (isIncrement);
    // Keeps Tab from stopping at the buttons.
    button->setWantsKeyboardFocus (false);
    return button;
}

juce::Label* QuarvelSkin::createSliderTextBox (juce::Slider& slider)
{
    auto* label = new SpinnerLabel ("n", juce::String());
    label->setJustificationType (juce::Justification::centred);

    // A bar's text lies on top of the bar itself, so the label's background is clear and the
    // editor's is partly see-through.
    const bool isBar = slider.getSliderStyle() == juce::Slider::LinearBar;

    label->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (juce::Label::backgroundColourId,
                      isBar ? juce::Colours::transparentBlack
                            : slider.findColour (juce::Slider::textBoxBackgroundColourId));
    label->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    // The label shows no TextEditor colours itself: it passes those set on it to the editor it
    // creates when editing starts.
    label->setColour (juce::TextEditor::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (juce::TextEditor::backgroundColourId,
                      slider.findColour (juce::Slider::textBoxBackgroundColourId).withAlpha (isBar ? 0.7f : 1.0f));
    label->setColour (juce::TextEditor::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::highlightColourId, numberHighlight);

    // The text box covers part of the slider and gets the mouse there, so it needs the tooltip
    // too.
    label->setTooltip (slider.getTooltip());
    return label;
}

//==============================================================================
void QuarvelSkin::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                              int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                              bool drawTitleTextOnLeft)
{
    if (w <= 0 || h <= 0)
        return;

    const bool isActive = window.isActiveWindow();

    const juce::Colour top = juce::Colours::darkgrey;
    // An active window gets the stronger gradient, 0.15 of contrast against 0.05.
    g.setGradientFill (juce::ColourGradient::vertical (top, 0.0f,
                                                       top.contrasting (isActive ? 0.15f : 0.05f), (float) h));
    g.fillAll();

    juce::Font font ((float) h * 0.65f, juce::Font::bold);
    g.setFont (font);

    int textW = font.getStringWidth (window.getName());
    int iconW = 0;
    int iconH = 0;

    const bool hasIcon = icon != nullptr && icon->isValid();

    if (hasIcon)
    {
        iconH = (int) font.getHeight();
        // Scales the width with the height and adds a gap of 4 before the text: a 64 by 32 icon at
        // height 16 takes 32 + 4 = 36.
        iconW = icon->getWidth() * iconH / icon->getHeight() + 4;
    }

    textW = juce::jmin (titleSpaceW, textW + iconW);
    // Centres on the whole bar, then keeps the block within the title space. With a bar of 400 and
    // a space from 30 to 330, a block of 280 starts at 60, would end at 340, and is moved back to
    // 50.
    int textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textW) / 2);

    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    if (hasIcon)
    {
        g.setOpacity (isActive ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, textX, (h - iconH) / 2, iconW, iconH, juce::RectanglePlacement::centred, false);
        textX += iconW;
        textW -= iconW;
    }

    // Setting a colour also replaces the opacity used for the icon, so the title is not faded a
    // second time.
    g.setColour (isActive ? juce::Colours::white : juce::Colours::lightgrey);
    g.drawText (window.getName(), textX, 0, textW, h, juce::Justification::centredLeft, true);
}

juce::Button* QuarvelSkin::createDocumentWindowButton (int buttonType)
{
    juce::Path shape;

    if (buttonType == juce::DocumentWindow::closeButton)
    {
        // The cross's bounds grow with its stroke to about 1.25, so scaling shrinks it more than
        // the dash below: 0.35 ends up as 0.28 of the available size, close to the dash's 0.25.
        const float crossThickness = 0.25f * 1.4f;
        shape.addLineSegment (juce::Line<float> (0.0f, 0.0f, 1.0f, 1.0f), crossThickness);
        shape.addLineSegment (juce::Line<float> (1.0f, 0.0f, 0.0f, 1.0f), crossThickness);
        return new WindowButton ("Close", shape, shape);
    }

    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment (juce::Line<float> (0.0f, 0.5f, 1.0f, 0.5f), 0.25f);
        return new WindowButton ("Minimize", shape, shape);
    }

    // The main window asks for close and minimise only.
    jassertfalse;
    return nullptr;
}

void QuarvelSkin::positionDocumentWindowButtons (juce::DocumentWindow&,
                                                 int titleBarX, int /*titleBarY*/, int titleBarW, int titleBarH,
                                                 juce::Button* minimiseButton, juce::Button* maximiseButton,
                                                 juce::Button* closeButton,
                                                 bool positionTitleBarButtonsOnLeft)
{
    // Works outwards from the window's edge, close button first. For a bar 400 wide and 26 high
    // starting at 0, the close button is 18 wide at x = 378 and the next button starts at 357.
    const int buttonW = (int) ((float) titleBarH * 0.7f);
    const int gap = 3;
    const int direction = positionTitleBarButtonsOnLeft ? 1 : -1;

    int x = positionTitleBarButtonsOnLeft ? titleBarX + 4
                                          : titleBarX + titleBarW - buttonW - buttonW / 4;

    if (closeButton != nullptr)
    {
        closeButton->setBounds (x, (titleBarH - buttonW) / 2, buttonW, buttonW);
        x += direction * (buttonW + gap);
    }

    // Keeps minimise next to close on the left, giving close, minimise, maximise; on the right the
    // order reads minimise, maximise, close. Only the local pointers change places.
    if (positionTitleBarButtonsOnLeft)
        std::swap (minimiseButton, maximiseButton);

    const int smallW = buttonW - 2;
    const int smallY = (titleBarH - smallW) / 2;

    // A missing button does not advance x, so it leaves no hole in the row.
    if (maximiseButton != nullptr)
    {
        maximiseButton->setBounds (x, smallY, smallW, smallW);
        x += direction * (smallW + gap);
    }

    if (minimiseButton != nullptr)
        minimiseButton->setBounds (x, smallY, smallW, smallW);
}

//==============================================================================
WindowButton::WindowButton (const juce::String& name, const juce::Path& normal, const juce::Path& toggled)
    : juce::Button (name), normalShape (normal), toggledShape (toggled)
{
}

void WindowButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    const float d = (float) juce::jmin (getWidth(), getHeight());
    const float x = ((float) getWidth() - d) / 2.0f;
    const float y = ((float) getHeight() - d) / 2.0f;

    juce::Colour disc = juce::Colours::white.darker (0.2f);

    // The disc brightens from rest to hover to pressed; a button held down with the mouse moved
    // off it looks at rest.
    if (isMouseOverButton)
        disc = isButtonDown ? juce::Colours::white : juce::Colours::white.darker (0.05f);

    g.setColour (disc);
    g.fillEllipse (x, y, d, d);

    // A copy, because applyTransform changes the path in place and the next paint needs the
    // unit-sized original.
    juce::Path shape (getToggleState() ? toggledShape : normalShape);
    // Leaves a margin of 2 on each side and keeps the proportions: a disc of 18 gives the shape a
    // square of 14.
    shape.applyTransform (shape.getTransformToScaleToFit (x + 2.0f, y + 2.0f, d - 4.0f, d - 4.0f, true));

    g.setColour (juce::Colours::darkgrey);
    g.fillPath (shape);
}

//==============================================================================
SpinnerLabel::SpinnerLabel (const juce::String& componentName, const juce::String& labelText)
    : juce::Label (componentName, labelText)
{
}

juce::TextEditor* SpinnerLabel::createEditorComponent()
{
    juce::TextEditor* editor = juce::Label::createEditorComponent();

    if (editor != nullptr)
    {
        // Typing then replaces the old number instead of adding to it, which the limit of three
        // characters could prevent.
        editor->setSelectAllWhenFocused (true);
        // Digits alone, so neither a sign nor a decimal point can be typed, and 999 is the largest
        // entry.
        editor->setInputRestrictions (3, "0123456789");
        editor->setTooltip (getTooltip());
    }

    return editor;
}
