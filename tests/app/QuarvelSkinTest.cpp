// The skin: title-bar layout and drawing, window buttons, progress frames, text boxes of
// inc/dec sliders and the number entry.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "look/QuarvelSkin.h"
#include "look/SpinnerButton.h"

namespace
{
// Frames are numbered from 1 to 9 and n - 1 is the index, so callers must deal with "no frame" (0)
// themselves. ImageCache hands out one shared image for the same data while it is in use, and
// juce::Image's == compares the shared pixel object, so equality with this result means the same
// picture, not merely similar pixels.
juce::Image progressFrame (int n)
{
    const char* data[] = { QuarvelSkin::progress_1_png, QuarvelSkin::progress_2_png, QuarvelSkin::progress_3_png,
                           QuarvelSkin::progress_4_png, QuarvelSkin::progress_5_png, QuarvelSkin::progress_6_png,
                           QuarvelSkin::progress_7_png, QuarvelSkin::progress_8_png, QuarvelSkin::progress_9_png };
    // One index picks from both arrays, so the sizes must keep the order of the data pointers.
    const int sizes[] = { QuarvelSkin::progress_1_pngSize, QuarvelSkin::progress_2_pngSize, QuarvelSkin::progress_3_pngSize,
                          QuarvelSkin::progress_4_pngSize, QuarvelSkin::progress_5_pngSize, QuarvelSkin::progress_6_pngSize,
                          QuarvelSkin::progress_7_pngSize, QuarvelSkin::progress_8_pngSize, QuarvelSkin::progress_9_pngSize };
    return juce::ImageCache::getFromMemory (data[n - 1], sizes[n - 1]);
}

// The channels are bytes that promote to int before the subtraction, so a negative difference
// survives until std::abs. Alpha counts as well: transparent black does not match opaque black.
// With the default tolerance 0x55 matches 0x57 but not 0x58.
bool sameColour (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

struct Skin : ::testing::Test
{
    // Held by the fixture, so it is new for each test and outlives the sliders and windows local
    // to a test body, which only refer to it.
    QuarvelSkin skin;
};
} // namespace

TEST_F (Skin, TooltipBackgroundIsTranslucentGold)
{
    // The alpha byte comes first: 0xCC is 204 of 255, or 80 percent opaque.
    EXPECT_EQ (skin.findColour (juce::TooltipWindow::backgroundColourId).getARGB(), 0xCCB8955Bu);
}

//==============================================================================
struct ButtonLayoutCase
{
    // Shown through SCOPED_TRACE, so a failed bounds check tells which row it belongs to.
    const char* name;
    int titleBarX, titleBarW;
    bool onLeft, withMinimise, withMaximise;
    // An empty rectangle stands for a button that is not handed to the skin and so keeps its
    // initial bounds.
    juce::Rectangle<int> close, minimise, maximise;
};

// On the right, close starts 12 pixels before the bar's end: 0 + 1002 - 12 = 990, and 5 + 200 - 12
// = 193 for the offset bar. Its neighbour lies 13 further left (977) and a third button 11 beyond
// that (966). On the left the steps are 4, 17 and 28. Maximise sits between the other two on the
// right, but comes last on the left.
TEST_F (Skin, TitleBarButtonsOfA15PixelBar)
{
    // W = 1002: the main window's content plus its border.
    const ButtonLayoutCase cases[] = {
        { "right, close+min", 0, 1002, false, true, false, { 990, 2, 10, 10 }, { 977, 3, 8, 8 }, {} },
        { "right, offset bar", 5, 200, false, true, false, { 193, 2, 10, 10 }, { 180, 3, 8, 8 }, {} },
        { "right, all three", 0, 1002, false, true, true, { 990, 2, 10, 10 }, { 966, 3, 8, 8 }, { 977, 3, 8, 8 } },
        { "left, close+min", 0, 1002, true, true, false, { 4, 2, 10, 10 }, { 17, 3, 8, 8 }, {} },
        { "left, all three", 0, 1002, true, true, true, { 4, 2, 10, 10 }, { 17, 3, 8, 8 }, { 28, 3, 8, 8 } },
    };

    // It has no buttons of its own and is not put on the desktop, because the buttons under test
    // are passed in separately.
    juce::DocumentWindow window ("w", juce::Colours::black, 0, false);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TextButton close, minimise, maximise;
        // The bar's y of 7 does not show up in the expected positions. Their y values, 2 and 3,
        // are what centring heights of 10 and 8 in a 15 pixel bar gives in whole numbers.
        skin.positionDocumentWindowButtons (window, c.titleBarX, 7, c.titleBarW, 15,
                                            c.withMinimise ? &minimise : nullptr,
                                            c.withMaximise ? &maximise : nullptr, &close, c.onLeft);
        EXPECT_EQ (close.getBounds(), c.close);
        EXPECT_EQ (minimise.getBounds(), c.minimise);
        EXPECT_EQ (maximise.getBounds(), c.maximise);
    }
}

TEST_F (Skin, WindowButtonKinds)
{
    // The skin returns a raw pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<juce::Button> close (skin.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    std::unique_ptr<juce::Button> minimise (skin.createDocumentWindowButton (juce::DocumentWindow::minimiseButton));
    std::unique_ptr<juce::Button> maximise (skin.createDocumentWindowButton (juce::DocumentWindow::maximiseButton));

    ASSERT_NE (dynamic_cast<WindowButton*> (close.get()), nullptr);
    ASSERT_NE (dynamic_cast<WindowButton*> (minimise.get()), nullptr);
    EXPECT_EQ (close->getName(), "Close");
    EXPECT_EQ (minimise->getName(), "Minimize");
    // The skin makes no maximise button, although its layout code places one when it is given one.
    EXPECT_EQ (maximise, nullptr);
}

TEST_F (Skin, WindowButtonDiscColourFollowsTheMouse)
{
    std::unique_ptr<juce::Button> close (skin.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    close->setSize (10, 10);

    // Pressed without the mouse over it looks the same as idle; the pressed colour needs both
    // flags.
    struct Case { bool over, down; juce::uint32 disc; };
    const Case cases[] = { { false, false, 0xFFD4D4D4 }, { false, true, 0xFFD4D4D4 },
                           { true, false, 0xFFF2F2F2 }, { true, true, 0xFFFFFFFF } };

    for (const auto& c : cases)
    {
        // Cleared to transparent on creation, so the corner check further down can tell unpainted
        // pixels from painted ones.
        juce::Image img (juce::Image::ARGB, 10, 10, true);
        {
            // The inner scope ends the Graphics object before pixels are read, so that all drawing
            // has reached the image.
            juce::Graphics g (img);
            // Calling paintButton directly passes in the mouse state without a real pointer. The
            // cast relies on the type that WindowButtonKinds checks.
            static_cast<WindowButton*> (close.get())->paintButton (g, c.over, c.down);
        }
        SCOPED_TRACE (juce::String ("over ") + (c.over ? "1" : "0") + " down " + (c.down ? "1" : "0"));
        EXPECT_EQ (img.getPixelAt (5, 1).getARGB(), c.disc);   // inside the disc, outside the cross
        // The wide tolerance leaves room for the cross's edges being blended with the disc.
        EXPECT_TRUE (sameColour (img.getPixelAt (4, 4), juce::Colour (0xFF555555), 40)); // the cross
        EXPECT_EQ (img.getPixelAt (0, 0).getAlpha(), 0);         // outside the disc
    }
}

TEST_F (Skin, InactiveTitleBar)
{
    // A window that is not on the desktop is never the active one.
    juce::DocumentWindow window ("VESSIK Quarvel", juce::Colours::black, 0, false);
    juce::Image img (juce::Image::ARGB, 400, 15, true);
    {
        juce::Graphics g (img);
        skin.drawDocumentWindowTitleBar (window, g, 400, 15, 0, 400, nullptr, false);
    }

    // Column 2 is far left of the title, so the first and last rows show the two ends of the
    // vertical gradient alone.
    EXPECT_TRUE (sameColour (img.getPixelAt (2, 0), juce::Colour (0xFF555555), 2));
    EXPECT_TRUE (sameColour (img.getPixelAt (2, 14), juce::Colour (0xFF5E5E5E), 2));

    // Centred light-grey title text; nothing but the gradient left of it.
    int light = 0, lightOutsideTitle = 0;
    // The gradient's brightness stays near 0.37 (0x5E of 255), while text of 0xD3 reaches about
    // 0.83, so a threshold of 0.75 separates them. The title must fall within 60 pixels of the
    // centre at x = 200.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 400; ++x)
            if (img.getPixelAt (x, y).getBrightness() > 0.75f)
                ++(x > 140 && x < 260 ? light : lightOutsideTitle);

    EXPECT_GT (light, 20) << "no title text: are fonts installed?";
    EXPECT_EQ (lightOutsideTitle, 0);
    // No pixel may be brighter than the title's light grey, with one step allowed for rounding.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 400; ++x)
            EXPECT_LE (img.getPixelAt (x, y).getRed(), 0xD3 + 1);
}

TEST_F (Skin, InactiveIconIsDrawnAt60Percent)
{
    // The empty name keeps title text away from the pixel that is measured.
    juce::DocumentWindow window (juce::String(), juce::Colours::black, 0, false);
    juce::Image icon (juce::Image::ARGB, 20, 20, true);
    icon.clear (icon.getBounds(), juce::Colours::red);

    juce::Image img (juce::Image::ARGB, 100, 15, true);
    {
        juce::Graphics g (img);
        skin.drawDocumentWindowTitleBar (window, g, 100, 15, 0, 100, &icon, true);
    }
    // iconH = 9, iconW = 20*9/20 + 4 = 13; the icon is centred in (0, 3, 13, 9).
    const auto mid = img.getPixelAt (6, 7);
    // The centre of row 7 lies at 7.5 of 15, halfway down the gradient, which gives a grey of
    // about 89.
    const auto bg = juce::Colour (0xFF555555).interpolatedWith (juce::Colour (0xFF5E5E5E), 7.5f / 15.0f);
    // 60 percent red over that grey gives roughly 189 for red and 36 for green and blue.
    const auto expected = bg.interpolatedWith (juce::Colours::red, 0.6f);
    EXPECT_TRUE (sameColour (mid, expected, 6)) << mid.toString() << " vs " << expected.toString();
}

//==============================================================================
TEST_F (Skin, ProgressFrameForValue)
{
    // The fraction is dropped and the result capped at 9, while anything below 1 has no frame.
    // 1.0e12 does not fit an int and NaN fails every ordered comparison, so the limits have to
    // hold before a conversion to int.
    const struct { double value; int frame; } cases[] = {
        { -3.0, 0 }, { 0.0, 0 }, { 0.99, 0 }, { 1.0, 1 }, { 1.99, 1 }, { 2.0, 2 },
        { 5.5, 5 }, { 9.0, 9 }, { 9.9, 9 }, { 10.0, 9 }, { 1.0e12, 9 }, { std::nan (""), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        const juce::Image img = skin.getProgressImageForValue (c.value);
        // Frame 0 has to be handled here, since progressFrame (0) would index before the start of
        // its arrays.
        if (c.frame == 0)
            EXPECT_FALSE (img.isValid());
        else
            EXPECT_TRUE (img == progressFrame (c.frame));
    }
}

TEST_F (Skin, HorizontalSliderDrawsItsFrameAtTheTopLeftCorner)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&skin);
    // The range goes beyond 9 so that the value 10.0 is kept by the slider and reaches the last
    // frame. An interval of 0 means no snapping.
    slider.setRange (0.0, 12.0, 0.0);
    slider.setBounds (0, 0, 300, 20);

    // These stand for no frame, a middle frame and a value past the last frame.
    for (double value : { 0.0, 4.0, 10.0 })
    {
        slider.setValue (value, juce::dontSendNotification);
        juce::Image img (juce::Image::ARGB, 300, 20, true);
        {
            juce::Graphics g (img);
            slider.paintEntireComponent (g, true);
        }
        const juce::Image frame = skin.getProgressImageForValue (value);
        int differing = 0, outside = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 300; ++x)
            {
                // Outside the frame, and everywhere when there is none, the slider must stay
                // transparent. A track or thumb drawn by the skin would therefore count as a
                // difference.
                const auto want = (frame.isValid() && x < frame.getWidth() && y < frame.getHeight())
                                      ? frame.getPixelAt (x, y) : juce::Colours::transparentBlack;
                if (! sameColour (img.getPixelAt (x, y), want))
                    ++differing;
                // Checks the 281 by 9 area with fixed numbers, independently of the size the frame
                // itself reports.
                if ((x >= 281 || y >= 9) && img.getPixelAt (x, y).getAlpha() != 0)
                    ++outside;
            }
        SCOPED_TRACE (value);
        EXPECT_EQ (differing, 0);
        EXPECT_EQ (outside, 0);
    }
    slider.setLookAndFeel (nullptr);
}

//==============================================================================
TEST_F (Skin, IncDecSliderGetsSpinnerPartsAndColours)
{
    juce::Slider slider (juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft);
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xFF102030));
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xFF405060));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xFFC7B183));
    slider.setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0x83C7B183));
    slider.setTooltip ("Q");
    // Attaching the skin makes the slider rebuild its buttons and text box through it, so the
    // colours and the tooltip are set beforehand for the new parts to pick up.
    slider.setLookAndFeel (&skin);

    int spinners = 0;
    SpinnerLabel* box = nullptr;
    for (auto* child : slider.getChildren())
    {
        if (auto* b = dynamic_cast<SpinnerButton*> (child))
        {
            ++spinners;
            // Clicking a spinner must not take the keyboard focus away from the component that has
            // it.
            EXPECT_FALSE (b->getWantsKeyboardFocus());
        }
        if (auto* l = dynamic_cast<SpinnerLabel*> (child))
            box = l;
    }
    EXPECT_EQ (spinners, 2);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "n");
    EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (box->getTooltip(), "Q");
    EXPECT_EQ (box->findColour (juce::Label::textColourId).getARGB(), 0xFF102030u);
    EXPECT_EQ (box->findColour (juce::Label::backgroundColourId).getARGB(), 0xFF405060u);
    EXPECT_EQ (box->findColour (juce::Label::outlineColourId).getARGB(), 0xFFC7B183u);
    EXPECT_EQ (box->findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xFF405060u);
    // Unlike the other colours this one is not copied from the slider, whose highlight was set to
    // 0x83C7B183 above.
    EXPECT_EQ (box->findColour (juce::TextEditor::highlightColourId).getARGB(), 0x8AEDA634u);

    slider.setLookAndFeel (nullptr);
}

TEST_F (Skin, LinearBarNumberBoxIsSeeThrough)
{
    juce::Slider slider (juce::Slider::LinearBar, juce::Slider::TextBoxLeft);
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xFF405060));
    std::unique_ptr<juce::Label> box (skin.createSliderTextBox (slider));

    EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
    // The editor takes the slider's background at 70 percent opacity: 0.7 * 255 = 178.5, and the
    // tolerance of 1 accepts either rounding.
    EXPECT_NEAR (box->findColour (juce::TextEditor::backgroundColourId).getAlpha(), 0.7 * 255, 1.0);
}

TEST_F (Skin, NumberEntryTakesThreeDigitsAndSelectsAll)
{
    juce::Slider slider (juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft);
    slider.setTooltip ("Frequency");
    std::unique_ptr<juce::Label> box (skin.createSliderTextBox (slider));
    box->setSize (55, 27);
    box->setText ("140", juce::dontSendNotification);
    // The label creates its text editor only now; before this there is none to fetch.
    box->showEditor();

    auto* editor = box->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getTooltip(), "Frequency");
    // The end of a range is exclusive, so 0 to 3 covers all of "140" and typing replaces the old
    // number.
    EXPECT_EQ (editor->getHighlightedRegion(), juce::Range<int> (0, 3));

    editor->setText ({}, false);
    // insertTextAtCaret runs the input filter, which setText bypasses. The letter, the minus and
    // the point are dropped, leaving 12345, and the length limit cuts that to 123.
    editor->insertTextAtCaret ("1a2-3.45");
    EXPECT_EQ (editor->getText(), "123");
}

TEST_F (Skin, TextEditorOutlineThickness)
{
    struct Case { bool enabled; int alphaAtEdge; int alphaInside1; };
    // 1 px when enabled and unfocused (the editor here cannot take focus), 0.5 px when disabled.
    const Case cases[] = { { true, 255, 0 }, { false, 128, 0 } };

    for (const auto& c : cases)
    {
        juce::TextEditor editor;
        editor.setEnabled (c.enabled);
        juce::Image img (juce::Image::ARGB, 40, 20, true);
        {
            juce::Graphics g (img);
            skin.drawTextEditorOutline (g, 40, 20, editor);
        }
        // Halfway down the left side, away from the corners where two edges meet.
        const auto edge = img.getPixelAt (0, 10);
        // Alpha is forced to full so that only the colour is compared here. At half coverage the
        // stored channels lose some precision, hence the tolerance of 3.
        EXPECT_TRUE (sameColour (edge.withAlpha ((juce::uint8) 255), juce::Colour (0xFFB8955B), 3)) << edge.toString();
        EXPECT_NEAR (edge.getAlpha(), c.alphaAtEdge, 3);
        // The second column must stay empty, which shows that the outline is no wider than one
        // pixel.
        EXPECT_EQ (img.getPixelAt (1, 10).getAlpha(), c.alphaInside1);
    }
}
