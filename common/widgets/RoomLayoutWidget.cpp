/*
 * Lays eight hot spots over a room picture and lights each together with its instruction line. The
 * widget is a mouse listener on its spots, so their enter and exit events arrive in its own
 * handlers. Those go through setGroupLit, which looks up the group of the component under the
 * mouse and switches the toggle state of its buttons. The lines belong to the screen and are known
 * here by pointer.
 */
#include "widgets/RoomLayoutWidget.h"

#include "widgets/ImageButtons.h"

using quarvel::picture;

RoomLayoutWidget::RoomLayoutWidget()
{
    // A hot spot has no over picture: it lights only as part of its group (toggled on) or while pressed.
    auto makeSpot = [this] (const juce::String& name, const char* unlit, int unlitSize, const char* lit, int litSize)
    {
        auto spot = std::make_unique<juce::ImageButton> (name);
        addAndMakeVisible (*spot);
        spot->setButtonText ({});
        spot->addListener (this);
        quarvel::setButtonImages (spot.get(), picture (unlit, unlitSize), juce::Image(), picture (lit, litSize));
        return spot;
    };

    spotA = makeSpot ("a", a_unlit_png, a_unlit_pngSize, a_lit_png, a_lit_pngSize);
    spotB = makeSpot ({}, b_unlit_png, b_unlit_pngSize, b_lit_png, b_lit_pngSize);
    // The letter C stands at two places in the picture, so two spots share its images and light up
    // together.
    spotC1 = makeSpot ({}, c_unlit_png, c_unlit_pngSize, c_lit_png, c_lit_pngSize);
    spotC2 = makeSpot ({}, c_unlit_png, c_unlit_pngSize, c_lit_png, c_lit_pngSize);
    spotD = makeSpot ({}, d_unlit_png, d_unlit_pngSize, d_lit_png, d_lit_pngSize);
    spotE = makeSpot ({}, e_unlit_png, e_unlit_pngSize, e_lit_png, e_lit_pngSize);
    spotF = makeSpot ({}, f_unlit_png, f_unlit_pngSize, f_lit_png, f_lit_pngSize);
    spotG = makeSpot ({}, g_unlit_png, g_unlit_pngSize, g_lit_png, g_lit_pngSize);

    background = picture (roomwidget_png, roomwidget_pngSize);

    // Triggers resized, which places the spots through their pointers, so this has to follow their
    // creation.
    setSize (463, 577);

    // The count must match the cases of getSpot, which returns null from index 8 on. The false
    // leaves out events from children of a spot.
    for (int i = 0; i < 8; ++i)
        getSpot (i)->addMouseListener (this, false);
}

RoomLayoutWidget::~RoomLayoutWidget() = default;

juce::ImageButton* RoomLayoutWidget::getSpot (int index) const noexcept
{
    switch (index)
    {
        case 0: return spotA.get();
        case 1: return spotB.get();
        case 2: return spotC1.get();
        case 3: return spotC2.get();
        case 4: return spotD.get();
        case 5: return spotE.get();
        case 6: return spotF.get();
        case 7: return spotG.get();
        default: return nullptr;
    }
}

// Stores the pointer and nothing more: no mouse listener is added to the line. A second call for
// the same id replaces the first, and the line must stay alive while it is registered.
void RoomLayoutWidget::addTextComponent (juce::ImageButton* line, TextComponentIdentifier id)
{
    switch (id)
    {
        case TextA: textA = line; break;
        case TextB: textB = line; break;
        case TextC: textC = line; break;
        case TextD: textD = line; break;
        case TextE: textE = line; break;
        case TextF: textF = line; break;
        case TextG: textG = line; break;
        case None:
        default: break;
    }
}

void RoomLayoutWidget::getButtonForTextComponent (juce::Component* c, juce::Array<juce::Button*>& out)
{
    // A line slot never registered is null; without this check a null c would match it.
    if (c == nullptr)
        return;

    // out is not emptied first. The line is added even if its slot is still null: over the second
    // C spot with no line C registered, the result is both C spots and a null, so callers must
    // check the entries.
    if (c == textA || c == spotA.get())
    {
        out.add (spotA.get());
        out.add (textA);
    }
    else if (c == textB || c == spotB.get())
    {
        out.add (spotB.get());
        out.add (textB);
    }
    else if (c == textC || c == spotC1.get() || c == spotC2.get())
    {
        out.add (spotC1.get());
        out.add (spotC2.get());
        out.add (textC);
    }
    else if (c == textD || c == spotD.get())
    {
        out.add (spotD.get());
        out.add (textD);
    }
    else if (c == textE || c == spotE.get())
    {
        out.add (spotE.get());
        out.add (textE);
    }
    else if (c == textF || c == spotF.get())
    {
        out.add (spotF.get());
        out.add (textF);
    }
    else if (c == textG || c == spotG.get())
    {
        out.add (spotG.get());
        out.add (textG);
    }
}

void RoomLayoutWidget::setGroupLit (const juce::MouseEvent& e, bool lit)
{
    // The component that first received the mouse action, not the one the coordinates refer to:
    // for the hot spots and lines this widget listens to, that is the spot or line itself.
    juce::Array<juce::Button*> group;
    // When the mouse enters the bare picture, the original component is this widget itself. It
    // belongs to no group, so the array stays empty and nothing lights.
    getButtonForTextComponent (e.originalComponent, group);

    // The state is set without notification, so lighting a group does not look like a click to the
    // buttons' listeners.
    for (auto* button : group)
        if (button != nullptr)
            button->setToggleState (lit, juce::dontSendNotification);
}

void RoomLayoutWidget::mouseEnter (const juce::MouseEvent& e)
{
    juce::Component::mouseEnter (e);
    setGroupLit (e, true);
}

void RoomLayoutWidget::mouseExit (const juce::MouseEvent& e)
{
    juce::Component::mouseExit (e);
    setGroupLit (e, false);
}

void RoomLayoutWidget::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    // Drawn at its fixed size from the top left corner, which keeps the letters under the spots
    // placed in resized.
    g.drawImageWithin (background, 0, 0, 463, 577, juce::RectanglePlacement::centred, false);
}

void RoomLayoutWidget::resized()
{
    // These bounds are pixel positions in the 463 by 577 picture, not shares of the widget's size.
    // Another picture or scale needs new numbers here as well as in paint and the constructor.
    spotA->setBounds (371, 340, 17, 15);
    spotB->setBounds (223, 12, 18, 15);
    spotC1->setBounds (78, 80, 16, 15);
    spotC2->setBounds (371, 80, 16, 15);
    spotD->setBounds (175, 141, 18, 16);
    spotE->setBounds (151, 228, 17, 15);
    spotF->setBounds (224, 220, 13, 15);
    spotG->setBounds (336, 496, 18, 17);
}

void RoomLayoutWidget::buttonClicked (juce::Button*)
{
    // Clicking a hot spot only shows its pressed look.
}
