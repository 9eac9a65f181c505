/*
 * Draws the room picture with eight small hot spots on it and lights a spot together with the
 * instruction line that belongs to it. The owning screen hands over its lines through
 * addTextComponent and adds this widget as their mouse listener; the constructor does the same
 * listening for the spots. Entering or leaving a spot or a line then runs through setGroupLit,
 * which looks up the group and switches the toggle state of its buttons.
 */
#include "RoomLayoutWidget.h"

#include "ImageButtons.h"

using quarvel::picture;

RoomLayoutWidget::RoomLayoutWidget()
{
    // A hot spot has no over picture: it lights only as part of its group (toggled on) or while pressed.
    auto makeSpot = [this] (const juce::String& name, const char* unlit, int unlitSize, const char* lit, int litSize)
    {
        auto* spot = new juce::ImageButton (name);
        addAndMakeVisible (spot);
        spot->setButtonText ({});
        spot->addListener (this);
        quarvel::setButtonImages (spot, picture (unlit, unlitSize), juce::Image(), picture (lit, litSize));
        return spot;
    };

    spotA = makeSpot ("a", a_unlit_png, a_unlit_pngSize, a_lit_png, a_lit_pngSize);
    spotB = makeSpot ({}, b_unlit_png, b_unlit_pngSize, b_lit_png, b_lit_pngSize);
    spotC1 = makeSpot ({}, c_unlit_png, c_unlit_pngSize, c_lit_png, c_lit_pngSize);
    spotC2 = makeSpot ({}, c_unlit_png, c_unlit_pngSize, c_lit_png, c_lit_pngSize);
    spotD = makeSpot ({}, d_unlit_png, d_unlit_pngSize, d_lit_png, d_lit_pngSize);
    spotE = makeSpot ({}, e_unlit_png, e_unlit_pngSize, e_lit_png, e_lit_pngSize);
    spotF = makeSpot ({}, f_unlit_png, f_unlit_pngSize, f_lit_png, f_lit_pngSize);
    spotG = makeSpot ({}, g_unlit_png, g_unlit_pngSize, g_lit_png, g_lit_pngSize);

    background = picture (roomwidget_png, roomwidget_pngSize);

    // setSize calls resized, which uses every spot, so all eight must exist by now.
    setSize (463, 577);

    // The spots take the mouse events over their own area, so the widget must listen to each one
    // to learn of them.
    for (int i = 0; i < 8; ++i)
        getSpot (i)->addMouseListener (this, false);
}

RoomLayoutWidget::~RoomLayoutWidget()
{
    // The instruction lines belong to the screen and are never deleted here.
    juce::ImageButton** const spots[] = { &spotA, &spotB, &spotC1, &spotC2, &spotD, &spotE, &spotF, &spotG };
    // The widget owns the spots through raw pointers, so they are deleted by hand; a deleted
    // component takes itself out of its parent.
    for (auto** spot : spots)
    {
        delete *spot;
        *spot = nullptr;
    }
    background = juce::Image();
}

// Group C has two spots, so the index is not the group number: 2 and 3 are both C, and 4 is
// already spotD.
juce::ImageButton* RoomLayoutWidget::getSpot (int index) const noexcept
{
    switch (index)
    {
        case 0: return spotA;
        case 1: return spotB;
        case 2: return spotC1;
        case 3: return spotC2;
        case 4: return spotD;
        case 5: return spotE;
        case 6: return spotF;
        case 7: return spotG;
        default: return nullptr;
    }
}

// Stores the pointer without taking ownership. Registering an identifier again replaces the
// earlier line, and None changes nothing.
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

// Appends the whole group of c to out, without clearing out first. For example, spotC2 gives
// spotC1, spotC2 and textC, so hovering one C spot lights the other as well. A component in no
// group adds nothing, and a line not registered yet goes in as null.
void RoomLayoutWidget::getButtonForTextComponent (juce::Component* c, juce::Array<juce::Button*>& out)
{
    // A line slot never registered is null; without this check a null c would match it.
    if (c == nullptr)
        return;

    if (c == textA || c == spotA)
    {
        out.add (spotA);
        out.add (textA);
    }
    else if (c == textB || c == spotB)
    {
        out.add (spotB);
        out.add (textB);
    }
    else if (c == textC || c == spotC1 || c == spotC2)
    {
        out.add (spotC1);
        out.add (spotC2);
        out.add (textC);
    }
    else if (c == textD || c == spotD)
    {
        out.add (spotD);
        out.add (textD);
    }
    else if (c == textE || c == spotE)
    {
        out.add (spotE);
        out.add (textE);
    }
    else if (c == textF || c == spotF)
    {
        out.add (spotF);
        out.add (textF);
    }
    else if (c == textG || c == spotG)
    {
        out.add (spotG);
        out.add (textG);
    }
}

void RoomLayoutWidget::setGroupLit (const juce::MouseEvent& e, bool lit)
{
    // The component that first received the mouse action, not the one the coordinates refer to:
    // for the hot spots and lines this widget listens to, that is the spot or line itself.
    juce::Array<juce::Button*> group;
    getButtonForTextComponent (e.originalComponent, group);

    // Null entries are lines not registered. No notification is sent, so lighting a group never
    // counts as a click.
    for (auto* button : group)
        if (button != nullptr)
            button->setToggleState (lit, juce::dontSendNotification);
}

// Also runs when the mouse enters the widget itself, which is in no group, so nothing lights then.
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
    g.drawImageWithin (background, 0, 0, 463, 577, juce::RectanglePlacement::centred, false);
}

void RoomLayoutWidget::resized()
{
    // These are pixel positions on the picture as paint draws it at 463 by 577; if that size
    // changes, they must change with it.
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
