// Which picture each knob shows for a value, the knobs' painting, and the spinner arrows.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/DepthKnob.h"
#include "widgets/FreqKnob.h"
#include "widgets/QKnob.h"
#include "look/SpinnerButton.h"

// Checks picture choice and painting for three image knobs, then the arrow buttons' pictures,
// tooltip and opacity. A knob is asked for its picture through getImageForValue, and the answer is
// compared with the image the cache gives for the same embedded data. juce::Image equality
// compares the shared pixel data and not the colours, so these comparisons hold only while both
// sides refer to one decoded picture. Painting is tested off-screen, by drawing into a clear image
// and reading pixels back.
#define PICTURE(Class, member) juce::ImageCache::getFromMemory (Class::member, Class::member##Size)

TEST (FreqKnob, PictureSwitchesAtTheMarkedBounds)
{
    FreqKnob knob ("f");
    EXPECT_EQ (knob.getMinimum(), 40.0);
    EXPECT_EQ (knob.getMaximum(), 280.0);
    EXPECT_EQ (knob.getInterval(), 0.0);

    // A bound belongs to the lower picture: 43.0 still shows 42, while 43.01 shows 44. The bounds
    // are not midpoints either: 74.0 shows 70 although 75 is nearer. Values outside 40 to 280,
    // such as 0 and 1000, take the end pictures.
    const struct { double hz; juce::Image picture; } cases[] = {
        { 0.0, PICTURE (FreqKnob, freq_40_png) },    { 40.0, PICTURE (FreqKnob, freq_40_png) },
        { 40.01, PICTURE (FreqKnob, freq_42_png) },  { 43.0, PICTURE (FreqKnob, freq_42_png) },
        { 43.01, PICTURE (FreqKnob, freq_44_png) },  { 59.0, PICTURE (FreqKnob, freq_58_png) },
        { 62.0, PICTURE (FreqKnob, freq_60_png) },   { 62.5, PICTURE (FreqKnob, freq_63_png) },
        { 74.0, PICTURE (FreqKnob, freq_70_png) },   { 75.0, PICTURE (FreqKnob, freq_75_png) },
        { 87.6, PICTURE (FreqKnob, freq_85_png) },   { 88.01, PICTURE (FreqKnob, freq_90_png) },
        { 100.0, PICTURE (FreqKnob, freq_100_png) }, { 109.0, PICTURE (FreqKnob, freq_105_png) },
        { 118.0, PICTURE (FreqKnob, freq_110_png) }, { 135.0, PICTURE (FreqKnob, freq_120_png) },
        { 136.0, PICTURE (FreqKnob, freq_140_png) }, { 155.5, PICTURE (FreqKnob, freq_160_png) },
        { 210.0, PICTURE (FreqKnob, freq_200_png) }, { 270.0, PICTURE (FreqKnob, freq_260_png) },
        { 270.5, PICTURE (FreqKnob, freq_280_png) }, { 280.0, PICTURE (FreqKnob, freq_280_png) },
        { 1000.0, PICTURE (FreqKnob, freq_280_png) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        EXPECT_TRUE (knob.getImageForValue (c.hz) == c.picture);
    }
}

TEST (FreqKnob, DraggedAcrossTheRangeShowsAll32PicturesInOrder)
{
    FreqKnob knob ("f");
    juce::Array<juce::Image> seen;

    // Counting in whole hundredths keeps rounding errors from adding up, and both ends are hit
    // exactly: 4000 gives 40.0 and 28000 gives 280.0.
    for (int centiHz = 4000; centiHz <= 28000; ++centiHz)
    {
        const juce::Image img = knob.getImageForValue (centiHz / 100.0);
        // Only the last picture is compared, so one that came back after another would be counted
        // twice and push the total past 32.
        if (seen.isEmpty() || ! (seen.getLast() == img))
            seen.add (img);
    }

    ASSERT_EQ (seen.size(), 32);
    EXPECT_TRUE (seen.getFirst() == PICTURE (FreqKnob, freq_40_png));
    EXPECT_TRUE (seen[15] == PICTURE (FreqKnob, freq_75_png));
    EXPECT_TRUE (seen.getLast() == PICTURE (FreqKnob, freq_280_png));
}

TEST (QAndDepthKnobs, PositionIsTruncatedAndClampedToTheRange)
{
    QKnob q ("q");
    DepthKnob depth ("d");
    const juce::Image qPics[] = { PICTURE (QKnob, q_1_png), PICTURE (QKnob, q_2_png), PICTURE (QKnob, q_3_png),
                                  PICTURE (QKnob, q_4_png), PICTURE (QKnob, q_5_png), PICTURE (QKnob, q_6_png) };
    const juce::Image dPics[] = { PICTURE (DepthKnob, depth_1_png), PICTURE (DepthKnob, depth_2_png),
                                  PICTURE (DepthKnob, depth_3_png), PICTURE (DepthKnob, depth_4_png),
                                  PICTURE (DepthKnob, depth_5_png), PICTURE (DepthKnob, depth_6_png) };

    // The casts give the list one element type; the two knob classes differ, so it could not be
    // deduced otherwise.
    for (auto* knob : { (juce::Slider*) &q, (juce::Slider*) &depth })
    {
        EXPECT_EQ (knob->getMinimum(), 1.0);
        EXPECT_EQ (knob->getMaximum(), 6.0);
        EXPECT_EQ (knob->getInterval(), 1.0);
        knob->setRange (1.0, 6.0, 0.0); // as the setting widget does
    }

    // With the interval at 0 the slider can hold fractions, so choosing a picture has to cut them
    // off: 3.999 shows 3, not 4. 0.99 cuts to 0 and is then raised to 1; 100.0 is lowered to 6.
    const struct { double value; int picture; } cases[] = {
        { -5.0, 1 }, { 0.99, 1 }, { 1.0, 1 }, { 1.999, 1 }, { 3.0, 3 }, { 3.5, 3 }, { 3.999, 3 },
        { 5.999, 5 }, { 6.0, 6 }, { 6.01, 6 }, { 100.0, 6 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        EXPECT_TRUE (q.getImageForValue (c.value) == qPics[c.picture - 1]);
        EXPECT_TRUE (depth.getImageForValue (c.value) == dPics[c.picture - 1]);
    }

    // An owner's wider range must not run past the six pictures.
    q.setRange (0.0, 10.0, 0.0);
    // Both values are now legal for the slider, so the clamp must follow the picture numbers 1 to
    // 6 and not the slider's own range.
    EXPECT_TRUE (q.getImageForValue (0.5) == qPics[0]);
    EXPECT_TRUE (q.getImageForValue (9.0) == qPics[5]);
}

TEST (Knobs, PaintTheirPictureOverTheWholeControl)
{
    QKnob knob ("q");
    knob.setBounds (0, 0, 118, 86);
    knob.setValue (4.0, juce::dontSendNotification);

    // The image starts fully transparent, so the alpha check below shows that the knob covered
    // each sampled pixel.
    juce::Image img (juce::Image::ARGB, 118, 86, true);
    {
        juce::Graphics g (img);
        knob.paintEntireComponent (g, true);
    }
    // The picture is stretched from (-1, -1) to (118, 86): component pixel (x, y) shows roughly
    // picture pixel (x + 1, y + 1) of the 118 x 86 artwork.
    const juce::Image pic = PICTURE (QKnob, q_4_png);
    double diff = 0.0, diffToWhite = 0.0;
    int n = 0;
    // Every third pixel is sampled, 38 columns by 28 rows, staying clear of the edges so that the
    // shifted lookup remains inside the artwork.
    for (int y = 2; y < 84; y += 3)
        for (int x = 2; x < 116; x += 3)
        {
            const auto a = img.getPixelAt (x, y);
            const auto b = pic.getPixelAt (x + 1, y + 1);
            diff += std::abs (a.getBrightness() - b.getBrightness());
            diffToWhite += 1.0 - b.getBrightness();
            EXPECT_EQ (a.getAlpha(), 255);
            ++n;
        }
    // Close to the picture shifted by one pixel; a blank control would be as far off as white is.
    EXPECT_LT (diff / n, 0.06);
    // The absolute limit alone could pass a blank control if the artwork were nearly white; this
    // one scales with how far the artwork is from white.
    EXPECT_LT (diff, diffToWhite * 0.5);
}

TEST (Knobs, KeepTheirPicturesDecodedWhenTheCacheLetsGo)
{
    QKnob q ("q");
    FreqKnob freq ("f");
    DepthKnob depth ("d");
    ImageKnob* const knobs[] = { &q, &freq, &depth };

    const auto paint = [] (ImageKnob& knob) {
        juce::Image img (juce::Image::ARGB, 118, 86, true);
        juce::Graphics g (img);
        knob.paintEntireComponent (g, true);
    };
    const juce::Identifier mark ("shownBefore");

    for (auto* knob : knobs)
    {
        knob->setBounds (0, 0, 118, 86);
        // Two above the minimum is 3 for the Q and depth knobs and 42 Hz for the frequency knob,
        // all inside their ranges.
        knob->setValue (knob->getMinimum() + 2.0, juce::dontSendNotification);
        paint (*knob);
        // The mark lives in the decoded pixels: a picture decoded afresh has none.
        knob->getImageForValue (knob->getValue()).getProperties()->set (mark, true);
    }

    // The cache drops images that nobody else refers to. The temporaries from the loop above are
    // gone by now, so a picture survives only if its knob holds a reference.
    juce::ImageCache::releaseUnusedImages();

    for (auto* knob : knobs)
    {
        SCOPED_TRACE (knob->getName().toStdString());
        paint (*knob);
        const auto shown = knob->getImageForValue (knob->getValue());
        // An invalid image has no property set to look into, so the test must stop here before the
        // next line dereferences it.
        ASSERT_TRUE (shown.isValid());
        EXPECT_TRUE (shown.getProperties()->contains (mark)) << "the picture was decoded again";
    }
}

TEST (SpinnerButton, ArrowTooltipAndOpacity)
{
    SpinnerButton up (true), down (false);
    EXPECT_TRUE (up.getArrowImage() == PICTURE (SpinnerButton, spinnerUp_png));
    EXPECT_TRUE (down.getArrowImage() == PICTURE (SpinnerButton, spinnerDown_png));
    EXPECT_EQ (up.getTooltip(),
               "Click, or drag horizontally, to adjust the value. Hold the Alt key for fine-grain adjustments.");

    // The arrows are opaque pictures: drawn on a clear image, their alpha is the opacity.
    up.setSize (17, 10);
    // The alphas are 80%, 95% and 100% of 255. Being pressed wins over hovering: the last case is
    // fully opaque without the mouse over it.
    const struct { bool over, down; int alpha; } cases[] = {
        { false, false, 204 }, { true, false, 242 }, { true, true, 255 }, { false, true, 255 }
    };
    for (const auto& c : cases)
    {
        // Each case needs its own clear image, or the alpha of earlier drawings would add up.
        juce::Image img (juce::Image::ARGB, 17, 10, true);
        {
            juce::Graphics g (img);
            up.paintButton (g, c.over, c.down);
        }
        EXPECT_NEAR (img.getPixelAt (8, 5).getAlpha(), c.alpha, 1) << c.over << c.down;
    }
}
