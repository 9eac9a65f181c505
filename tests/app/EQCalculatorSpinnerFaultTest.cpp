// Whatever is typed into the EQ calculator's number boxes - letters, too many digits, nothing,
// 0, 999 - each spinner ends on a whole number inside its range, its knob follows, the curve is
// the one for those settings, and nothing crashes. Typed once through the real text editor (with
// its digit filter and three-character limit) and once as raw text that bypasses that filter.
#include <gtest/gtest.h>

#include "screens/EQCalculatorPopup.h"
#include "widgets/GraphView.h"
#include "MessageLoop.h"
#include "audio/QuarvelAudioEngine.h"
#include "look/QuarvelSkin.h"

namespace
{
struct Range
{
    double low, high;
};

juce::Label* textBoxOf (juce::Slider* s)
{
    for (auto* child : s->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

class EQCalculatorSpinnerFaultTest : public ::testing::Test
{
protected:
    QuarvelSkin skin;
    std::unique_ptr<EQCalculatorPopup> popup;

    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&skin);
        popup = std::make_unique<EQCalculatorPopup>();
    }

    void TearDown() override
    {
        popup.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    juce::Slider* spinner (int i) const
    {
        juce::Slider* all[] = { popup->getQSlider(), popup->getFreqSlider(), popup->getDepthSlider() };
        return all[i];
    }

    // Opens the box's editor, selects what it shows, presses each key of `keys` ('\b' is
    // Backspace) and then Return, as a user at the keyboard would.
    static void typeKeys (juce::Label& box, const std::string& keys)
    {
        box.showEditor();
        juce::TextEditor* editor = box.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->selectAll();
        for (char c : keys)
        {
            if (c == '\b')
                editor->keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
            else
                editor->keyPressed (juce::KeyPress ((int) c, juce::ModifierKeys(), (juce::juce_wchar) c));
        }
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // The editor reports Return through a posted message.
        ASSERT_TRUE (quarveltest::pumpUntil ([&box] { return box.getCurrentTextEditor() == nullptr; }, 2000));
    }

    void expectConsistent (const std::string& what)
    {
        SCOPED_TRACE (what);
        const Range ranges[] = { { 1, 6 }, { 40, 280 }, { 1, 6 } };
        int values[3] {};
        for (int i = 0; i < 3; ++i)
        {
            const double v = spinner (i)->getValue();
            ASSERT_GE (v, ranges[i].low) << "spinner " << i;
            ASSERT_LE (v, ranges[i].high) << "spinner " << i;
            ASSERT_EQ (v, std::floor (v)) << "spinner " << i << " is not on a whole number";
            values[i] = (int) v;
            EXPECT_EQ (textBoxOf (spinner (i))->getText(), juce::String (values[i])) << "spinner " << i;
        }
        const auto settings = popup->getSettingWidget()->getSettings();
        EXPECT_TRUE (settings == QuarvelSpeakerSettingWidget::Settings (values[0], values[1], values[2]))
            << "knobs at " << settings.q << "/" << settings.frequency << "/" << settings.depth;

        juce::Array<float> freqs;
        const auto expected = QuarvelAudioEngine::getInstance()->getSimulatedEQCurve (values[1], values[0], values[2], freqs);
        EXPECT_TRUE (popup->getGraphView()->getCurveData (GraphView::CurrentCurve) == expected);
    }
};
} // namespace

TEST_F (EQCalculatorSpinnerFaultTest, KeyboardInputEndsInsideTheRange)
{
    // The editor takes three digits at most and drops everything else.
    struct Case
    {
        const char* keys;
        double q, freq, depth;   // what each spinner shows afterwards
    };
    const Case cases[] = {
        { "999", 6, 280, 6 },
        { "abc", 1, 40, 1 },       // nothing left to read: the lowest value
        { "1234", 6, 123, 6 },     // the fourth digit is not taken
        { "0", 1, 40, 1 },
        { "4x2", 6, 42, 6 },
        { "\b", 1, 40, 1 },        // emptied
        { "77", 6, 77, 6 },
        { "", 6, 77, 6 },          // Return on the unchanged value keeps it
    };
    for (const auto& c : cases)
    {
        for (int i = 0; i < 3; ++i)
        {
            typeKeys (*textBoxOf (spinner (i)), c.keys);
            const double expected[] = { c.q, c.freq, c.depth };
            EXPECT_EQ (spinner (i)->getValue(), expected[i]) << "keys '" << c.keys << "' into spinner " << i;
        }
        expectConsistent (std::string ("keys '") + c.keys + "'");
    }
}

TEST_F (EQCalculatorSpinnerFaultTest, RawTextEndsInsideTheRange)
{
    // Text that reaches the box without the editor's filter (set programmatically or pasted).
    struct Case
    {
        const char* text;
        double q, freq, depth;
    };
    const Case cases[] = {
        { "999", 6, 280, 6 },
        { "letters", 1, 40, 1 },
        { "12345", 6, 280, 6 },
        { "", 1, 40, 1 },
        { "0", 1, 40, 1 },
        { "-25", 1, 40, 1 },
        { "2.6", 3, 40, 3 },       // snapped to the step
        { "100abc", 6, 100, 6 },
        { "99999999999999999999999999999999999999999999", 6, 280, 6 },
        { "1e400", 1, 40, 1 },      // only the leading "1" is a number
        { "nan", 1, 40, 1 },
        { "inf", 1, 40, 1 },
    };
    for (const auto& c : cases)
    {
        for (int i = 0; i < 3; ++i)
        {
            textBoxOf (spinner (i))->setText (c.text, juce::sendNotificationSync);
            const double expected[] = { c.q, c.freq, c.depth };
            EXPECT_EQ (spinner (i)->getValue(), expected[i]) << "text '" << c.text << "' into spinner " << i;
        }
        expectConsistent (std::string ("text '") + c.text + "'");
    }
}
