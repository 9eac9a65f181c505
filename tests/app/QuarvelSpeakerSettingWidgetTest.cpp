// The speaker setting widget: settings in and out, pictures, tooltips, notifications, layout.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/DepthKnob.h"
#include "widgets/FreqKnob.h"
#include "MessageLoop.h"
#include "widgets/QKnob.h"
#include "widgets/QuarvelSpeakerSettingWidget.h"

// Pastes "Size" onto the member name, so PICTURE (QKnob, q_3_png) loads QKnob::q_3_png with the
// length QKnob::q_3_pngSize. The image comes from the shared cache, which is why tests can compare
// it with ==.
#define PICTURE(Class, member) juce::ImageCache::getFromMemory (Class::member, Class::member##Size)

namespace
{
struct CountingListener : juce::Slider::Listener
{
    // Counts calls from any slider without telling them apart; one listener serves all three
    // knobs.
    void sliderValueChanged (juce::Slider*) override { ++changes; }
    int changes = 0;
};

juce::Image shown (ImageKnob* knob) { return knob->getImageForValue (knob->getValue()); }

// Builds a left-button event for calling a component's mouse handlers directly. Both positions are
// in that component's own coordinates, and downPos must stay the same through one drag because
// movement is measured from it.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, juce::Point<float> downPos, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, downPos, now, 1, dragged);
}
} // namespace

TEST (SpeakerSettingWidget, SettingsRecord)
{
    using Settings = QuarvelSpeakerSettingWidget::Settings;
    const Settings defaults;
    EXPECT_EQ (defaults.q, 1);
    EXPECT_EQ (defaults.frequency, 40);
    EXPECT_EQ (defaults.depth, 1);
    // The arguments are q, frequency and depth, in that order. Each inequality below changes just
    // one of them, so leaving any field out of the comparison would fail a line.
    EXPECT_TRUE (Settings (1, 40, 1) == Settings());
    EXPECT_TRUE (Settings (1, 41, 1) != Settings());
    EXPECT_TRUE (Settings (2, 40, 1) != Settings());
    EXPECT_TRUE (Settings (1, 40, 2) != Settings());
    Settings copy (3, 100, 5);
    copy = Settings (4, 200, 6);
    EXPECT_EQ (copy, Settings (4, 200, 6));
}

TEST (SpeakerSettingWidget, StartsAtTheDefaults)
{
    QuarvelSpeakerSettingWidget widget;
    EXPECT_EQ (widget.getName(), "Speaker Setting Widget");
    EXPECT_EQ (widget.getSettings(), QuarvelSpeakerSettingWidget::Settings());
    EXPECT_EQ (widget.getQKnob()->getTooltip(), "1");
    EXPECT_EQ (widget.getFreqKnob()->getTooltip(), "40");
    EXPECT_EQ (widget.getDepthKnob()->getTooltip(), "1");

    // The casts give the three different knob types one common type, which the braced list needs.
    for (juce::Slider* knob : { (juce::Slider*) widget.getQKnob(), (juce::Slider*) widget.getFreqKnob(),
                                (juce::Slider*) widget.getDepthKnob() })
    {
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        // An interval of 0 lets a knob rest between whole numbers; the whole numbers in settings
        // and tooltips come from truncation.
        EXPECT_EQ (knob->getInterval(), 0.0);
    }
    EXPECT_EQ (widget.getFreqKnob()->getRange(), juce::Range<double> (40.0, 280.0));
    EXPECT_EQ (widget.getDepthKnob()->getRange(), juce::Range<double> (1.0, 6.0));
}

TEST (SpeakerSettingWidget, SetSettingsQuietlyOrWithNotification)
{
    QuarvelSpeakerSettingWidget widget;
    CountingListener listener;
    widget.addSliderListener (&listener);
    // Notifications still queued from construction have to be delivered first, or they would be
    // counted below.
    quarveltest::pumpFor (50); // the constructor's own reset

    listener.changes = 0;
    widget.setSettings ({ 3, 100, 5 }, false);
    // Pumping gives a wrongly queued notification time to arrive, so the zero below means none was
    // sent.
    quarveltest::pumpFor (100);
    EXPECT_EQ (listener.changes, 0);
    EXPECT_TRUE (shown (widget.getQKnob()) == PICTURE (QKnob, q_3_png));
    EXPECT_TRUE (shown (widget.getFreqKnob()) == PICTURE (FreqKnob, freq_100_png));
    EXPECT_TRUE (shown (widget.getDepthKnob()) == PICTURE (DepthKnob, depth_5_png));
    EXPECT_EQ (widget.getQKnob()->getTooltip(), "3");
    EXPECT_EQ (widget.getFreqKnob()->getTooltip(), "100");
    EXPECT_EQ (widget.getDepthKnob()->getTooltip(), "5");

    widget.reset();
    EXPECT_EQ (listener.changes, 0); // told later, on the message loop
    // All three knobs were moved off their defaults above (3, 100 and 5 against 1, 40 and 1), so
    // each has a change to report.
    EXPECT_TRUE (quarveltest::pumpUntil ([&] { return listener.changes == 3; }, 1000));
    EXPECT_EQ (widget.getSettings(), QuarvelSpeakerSettingWidget::Settings());
}

TEST (SpeakerSettingWidget, DraggedKnobTruncatesAndUpdatesItsTooltip)
{
    QuarvelSpeakerSettingWidget widget;
    // The synchronous notification updates the tooltip before the next line reads it.
    widget.getFreqKnob()->setValue (87.6, juce::sendNotificationSync);
    EXPECT_EQ (widget.getSettings().frequency, 87);
    EXPECT_EQ (widget.getFreqKnob()->getTooltip(), "87");
    // The pictures are coarser than the values: 87.6 reads as 87 but shows the picture for 85.
    EXPECT_TRUE (shown (widget.getFreqKnob()) == PICTURE (FreqKnob, freq_85_png));

    widget.getQKnob()->setValue (5.99, juce::sendNotificationSync);
    // Truncated, not rounded: 5.99 gives 5. The frequency keeps its 87 from before.
    EXPECT_EQ (widget.getSettings(), QuarvelSpeakerSettingWidget::Settings (5, 87, 1));
    EXPECT_TRUE (shown (widget.getQKnob()) == PICTURE (QKnob, q_5_png));

    // A slider that is not one of the knobs is left alone.
    juce::Slider stranger;
    stranger.setTooltip ("mine");
    // Neither a foreign slider nor a null pointer may disturb anything.
    widget.updateKnobTooltip (&stranger);
    widget.updateKnobTooltip (nullptr);
    EXPECT_EQ (stranger.getTooltip(), "mine");
}

TEST (SpeakerSettingWidget, VerticalDragTurnsAKnobSmoothly)
{
    QuarvelSpeakerSettingWidget widget;
    auto* knob = widget.getFreqKnob();
    // The middle of a knob that is 118 by 86 pixels.
    const juce::Point<float> start (59.0f, 43.0f);

    knob->mouseDown (mouseAt (*knob, start, start, false));
    knob->mouseDrag (mouseAt (*knob, start.translated (0.0f, -50.0f), start, true)); // upwards turns it up
    const double afterFifty = knob->getValue();
    // Still measured from the starting point, so this is one pixel beyond the previous position,
    // not 51 more.
    knob->mouseDrag (mouseAt (*knob, start.translated (0.0f, -51.0f), start, true));
    knob->mouseUp (mouseAt (*knob, start.translated (0.0f, -51.0f), start, true));

    EXPECT_GT (afterFifty, 60.0);
    // The value must stay short of the upper end, or the extra pixel could not raise it any
    // further.
    EXPECT_LT (afterFifty, 280.0);
    EXPECT_GT (knob->getValue(), afterFifty);            // one pixel moves it, no steps
    EXPECT_LT (knob->getValue() - afterFifty, 5.0);
    EXPECT_EQ (knob->getTooltip(), juce::String ((int) knob->getValue()));
}

TEST (SpeakerSettingWidget, FixedLayoutOnWhite)
{
    QuarvelSpeakerSettingWidget widget;
    // Larger than the knobs need, to show that they keep fixed bounds. Each starts 123 pixels
    // after the last, 118 for the knob and 5 for the gap, and the third ends at x = 364.
    widget.setSize (500, 120);
    EXPECT_EQ (widget.getQKnob()->getBounds(), juce::Rectangle<int> (0, 0, 118, 86));
    EXPECT_EQ (widget.getFreqKnob()->getBounds(), juce::Rectangle<int> (123, 0, 118, 86));
    EXPECT_EQ (widget.getDepthKnob()->getBounds(), juce::Rectangle<int> (246, 0, 118, 86));

    juce::Image img (juce::Image::ARGB, 500, 120, true);
    {
        juce::Graphics g (img);
        widget.paintEntireComponent (g, true);
    }
    EXPECT_EQ (img.getPixelAt (450, 100).getARGB(), 0xFFFFFFFFu);
    // Just right of the last knob, where the white background has to begin again.
    EXPECT_EQ (img.getPixelAt (370, 10).getARGB(), 0xFFFFFFFFu);
    // The gaps between the knobs show the faceplate.
    const juce::Image faceplate = PICTURE (QuarvelSpeakerSettingWidget, faceplate_png);
    // x = 120 lies in the first gap, which spans 118 to 122.
    EXPECT_EQ (img.getPixelAt (120, 40), faceplate.getPixelAt (120, 40));
}
