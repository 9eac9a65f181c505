#include "look/Wording.h"

#include "TamselEqKnobMaps.h"

#include <cmath>

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// One decimal, '.' whatever the locale (JUCE formats numbers itself), and no "-0.0".
juce::String decimal (float value)
{
    const juce::String text (value, 1);
    return text == "-0.0" ? juce::String ("0.0") : text;
}

juce::String plainDb (float db)
{
    return decimal (db) + " dB";
}

float depthDbOf (const SKnobSetting& setting)
{
    return TamselEqKnobMaps().MapFromGainKnob (setting.depthPosition);
}
} // namespace

juce::String Wording::middleDot()   { return utf8 ("\xc2\xb7"); }
juce::String Wording::minusSign()   { return utf8 ("\xe2\x88\x92"); }
juce::String Wording::plusMinus()   { return utf8 ("\xc2\xb1"); }
juce::String Wording::emDash()      { return utf8 ("\xe2\x80\x94"); }
juce::String Wording::rightArrow()  { return utf8 ("\xe2\x86\x92"); }
juce::String Wording::ellipsis()    { return utf8 ("\xe2\x80\xa6"); }

juce::String Wording::quoted (const juce::String& name)
{
    return utf8 ("\xe2\x80\x9c") + name + utf8 ("\xe2\x80\x9d");
}

juce::String Wording::speakerWord (int speaker)
{
    switch (speaker)
    {
        case 1:  return "right";
        case 2:  return "both";
        default: return "left";
    }
}

juce::String Wording::speakerPhrase (int speaker)
{
    return speaker == 2 ? juce::String ("both speakers") : "the " + speakerWord (speaker) + " speaker";
}

juce::String Wording::signedDb (float db)
{
    const juce::String magnitude = decimal (std::abs (db)) + " dB";
    return decimal (db).startsWithChar ('-') ? minusSign() + magnitude : magnitude;
}

juce::String Wording::settingOnScreen (const SKnobSetting& setting)
{
    return juce::String (setting.frequencyHz) + " Hz " + middleDot() + " Q " + juce::String (setting.qPosition) + " "
           + middleDot() + " depth " + juce::String (setting.depthPosition);
}

juce::String Wording::settingInFile (const SKnobSetting& setting)
{
    return juce::String (setting.frequencyHz) + " Hz, Q " + juce::String (setting.qPosition) + ", depth "
           + juce::String (setting.depthPosition);
}

juce::String Wording::settingInLog (const SKnobSetting& setting)
{
    return "frequency " + juce::String (setting.frequencyHz) + " Hz, Q position " + juce::String (setting.qPosition)
           + ", depth position " + juce::String (setting.depthPosition);
}

Wording::ScreenSentence Wording::suggestionOnScreen (const SSuggestion& s, int speaker)
{
    const auto flatness = [] (float db) { return plusMinus() + decimal (db) + " dB"; };
    if (! s.setting.IsCut())
        return { {}, "No cut needed", " (flatness " + flatness (s.flatnessNowDb) + ")" };
    return { "Suggested for " + speakerPhrase (speaker) + ": ",
             settingOnScreen (s.setting),
             " (" + signedDb (depthDbOf (s.setting)) + ") " + emDash() + " flatness " + flatness (s.flatnessNowDb) + " "
                 + rightArrow() + " " + flatness (s.flatnessPredictedDb) };
}

juce::String Wording::suggestionInFile (const SSuggestion& s)
{
    if (! s.setting.IsCut())
        return "no cut needed (flatness " + plainDb (s.flatnessNowDb) + ")";
    return settingInFile (s.setting) + " (" + plainDb (depthDbOf (s.setting)) + "); flatness " + plainDb (s.flatnessNowDb)
           + " -> " + plainDb (s.flatnessPredictedDb);
}

juce::String Wording::suggestionInLog (const SSuggestion& s, int speaker)
{
    const juce::String line = "Suggested setting for the " + speakerWord (speaker) + " speaker: ";
    if (! s.setting.IsCut())
        return line + "no cut (flatness " + plainDb (s.flatnessNowDb) + ")";
    return line + settingInLog (s.setting) + " (flatness " + plainDb (s.flatnessNowDb) + " -> "
           + plainDb (s.flatnessPredictedDb) + ")";
}
