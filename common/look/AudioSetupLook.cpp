/*
 * Paints combo boxes and their pop-up menus in the artwork's colours. The constructor stores the
 * palette under JUCE's colour ids and the drawing methods read it back through findColour, so a
 * colour set on a single box wins over the look's. Colours and font come from QuarvelSkin's
 * artwork functions, which keeps the two looks in step. The chevron in drawComboBox and the label
 * in positionComboBoxText share the box's width and must be changed together.
 */
#include "look/AudioSetupLook.h"

#include "look/QuarvelSkin.h"

AudioSetupLook::AudioSetupLook()
{
    const auto gold = QuarvelSkin::artworkColour (QuarvelSkin::artGold);
    const auto text = QuarvelSkin::artworkColour (QuarvelSkin::artText);
    setColour (juce::ComboBox::backgroundColourId, juce::Colours::white);
    setColour (juce::ComboBox::textColourId, text);
    setColour (juce::ComboBox::outlineColourId, QuarvelSkin::artworkColour (QuarvelSkin::artGoldLight));
    setColour (juce::ComboBox::arrowColourId, gold);
    setColour (juce::ComboBox::focusedOutlineColourId, gold);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::white);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, QuarvelSkin::artworkColour (QuarvelSkin::artGoldLight));
    setColour (juce::PopupMenu::highlightedTextColourId, text);
    setColour (juce::Label::textColourId, text);
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xCCB8955B));
}

AudioSetupLook::~AudioSetupLook() = default;

void AudioSetupLook::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                   juce::ComboBox& box)
{
    // Half a pixel in from each edge, so that a one-pixel stroke centred on this outline covers
    // whole pixels.
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height).reduced (0.5f);
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (area, 5.0f);
    // An open menu counts as focus too, so the frame stays strong while the list is showing.
    const bool focused = box.hasKeyboardFocus (true) || box.isPopupActive();
    g.setColour (box.findColour (focused ? juce::ComboBox::focusedOutlineColourId : juce::ComboBox::outlineColourId)
                     .withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.5f));
    g.drawRoundedRectangle (area, 5.0f, focused ? 1.5f : 1.0f);

    // A small chevron, as on the artwork's back and next buttons.
    const float cx = (float) width - 14.0f;
    const float cy = (float) height / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (cx - 4.0f, cy - 2.0f);
    chevron.lineTo (cx, cy + 2.5f);
    chevron.lineTo (cx + 4.0f, cy - 2.0f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.4f));
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font AudioSetupLook::getComboBoxFont (juce::ComboBox&)
{
    return QuarvelSkin::artworkFont (11.5f);
}

void AudioSetupLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text must end before the chevron: in a box 200 wide the label spans 4 to 176 and the
    // arrow 182 to 190.
    label.setBounds (4, 1, box.getWidth() - 28, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

juce::Font AudioSetupLook::getPopupMenuFont()
{
    return QuarvelSkin::artworkFont (11.5f);
}

void AudioSetupLook::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Fill first: the frame lies inside the same area and would be painted over.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artGoldLight));
    g.drawRect (0, 0, width, height);
}
