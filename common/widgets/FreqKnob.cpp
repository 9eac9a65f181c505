#include "widgets/FreqKnob.h"

#include <limits>

FreqKnob::FreqKnob (juce::String componentName)
    : ImageKnob (componentName)
{
    setRange (40.0, 280.0, 0.0);
    setSize (1, 1);
}

FreqKnob::~FreqKnob() = default;

void FreqKnob::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    ImageKnob::paint (g);
}

void FreqKnob::resized()
{
    // The picture is the whole control: no text box or buttons to lay out.
}

juce::Image FreqKnob::getImageForValue (double value)
{
    struct Position
    {
        double upperBound; // inclusive, in Hz
        const char* data;
        int size;
    };

    // The switch points follow the panel's markings, not the midpoints between them.
    static const Position positions[numPictures] = {
        {  40.0, freq_40_png, freq_40_pngSize },
        {  43.0, freq_42_png, freq_42_pngSize },
        {  45.0, freq_44_png, freq_44_pngSize },
        {  47.0, freq_46_png, freq_46_pngSize },
        {  49.0, freq_48_png, freq_48_pngSize },
        {  51.0, freq_50_png, freq_50_pngSize },
        {  53.0, freq_52_png, freq_52_pngSize },
        {  55.0, freq_54_png, freq_54_pngSize },
        {  57.0, freq_56_png, freq_56_pngSize },
        {  59.0, freq_58_png, freq_58_pngSize },
        {  62.0, freq_60_png, freq_60_pngSize },
        {  65.0, freq_63_png, freq_63_pngSize },
        {  67.0, freq_66_png, freq_66_pngSize },
        {  69.0, freq_68_png, freq_68_pngSize },
        {  74.0, freq_70_png, freq_70_pngSize },
        {  79.0, freq_75_png, freq_75_pngSize },
        {  84.0, freq_80_png, freq_80_pngSize },
        {  88.0, freq_85_png, freq_85_pngSize },
        {  93.0, freq_90_png, freq_90_pngSize },
        {  98.0, freq_95_png, freq_95_pngSize },
        { 104.0, freq_100_png, freq_100_pngSize },
        { 109.0, freq_105_png, freq_105_pngSize },
        { 118.0, freq_110_png, freq_110_pngSize },
        { 135.0, freq_120_png, freq_120_pngSize },
        { 155.0, freq_140_png, freq_140_pngSize },
        { 170.0, freq_160_png, freq_160_pngSize },
        { 190.0, freq_180_png, freq_180_pngSize },
        { 210.0, freq_200_png, freq_200_pngSize },
        { 230.0, freq_220_png, freq_220_pngSize },
        { 250.0, freq_240_png, freq_240_pngSize },
        { 270.0, freq_260_png, freq_260_pngSize },
        { std::numeric_limits<double>::infinity(), freq_280_png, freq_280_pngSize },
    };

    int index = 0;
    while (index < numPictures - 1 && ! (value <= positions[index].upperBound))
        ++index;

    // Decoded on first use and then kept: the image cache would drop a picture that nobody
    // holds after a few seconds and decode it again at the next paint.
    auto& picture = pictures[(size_t) index];
    if (! picture.isValid())
        picture = juce::ImageCache::getFromMemory (positions[index].data, positions[index].size);
    return picture;
}
