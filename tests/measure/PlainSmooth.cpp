#include "PlainSmooth.h"

namespace plain
{
void Smooth(CMeasureAudio::Smooth width, CRTAData& source, CRTAData& target)
{
    // A width outside the switch keeps both factors at 0.
    float lower = 0.0f;
    float upper = 0.0f;
    switch (width)
    {
    case CMeasureAudio::SmoothSixthOctave:
        lower = 0.94406086f;
        upper = 1.0592537f;
        break;
    case CMeasureAudio::SmoothThirdOctave:
        lower = 0.89125091f;
        upper = 1.1220185f;
        break;
    case CMeasureAudio::SmoothTwoThirdsOctave:
        lower = 0.79432821f;
        upper = 1.2589254f;
        break;
    }
    const int size = source.Size();
    target.Initialize(size);
    for (int i = 1; i < size; ++i)
    {
        const float f = source.GetPoint(i)->Frequency();
        const float lowEdge = f * lower;
        const float highEdge = f * upper;
        float sum = 0.0f;
        int n = 0;
        for (int j = i; j > 0; --j)
        {
            const CFFTPoint* point = source.GetPoint(j);
            if (!(point->Frequency() > lowEdge))
                break;
            sum = sum + point->Amplitude();
            ++n;
        }
        for (int j = i; j < size; ++j)
        {
            const CFFTPoint* point = source.GetPoint(j);
            if (!(point->Frequency() < highEdge))
                break;
            sum = sum + point->Amplitude();
            ++n;
        }
        // A line at 0 Hz fails both strict comparisons at once, so n stays 0 and the division must
        // be skipped.
        target.GetPoint(i)->SetPoint(n > 0 ? sum / static_cast<float>(n) : 0.0f, 0.0f, f);
    }
}
} // namespace plain
