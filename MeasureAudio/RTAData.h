#pragma once

#include "FFTPoint.h"

// One captured two-channel sample frame.
struct SFrame
{
    SFrame() : left(0.0f), right(0.0f) {}
    float Sum() const { return left + right; }

    float left;
    float right;
};

// An analyser frame: a fixed number of spectral lines and a cursor that walks them.
// The cursor runs from 0 to Size(); at Size() it stands behind the last line and
// Current() answers nullptr, so a walk must stop at AtEnd().
class CRTAData
{
public:
    CRTAData();
    ~CRTAData();
    CRTAData(const CRTAData&) = delete;
    CRTAData& operator=(const CRTAData&) = delete;

    // Replaces the lines with `count` null ones; false when they cannot be created.
    bool Initialize(int count);
    bool CleanRTA();

    int Size() const { return m_size; }
    int CurrentIndex() const { return m_cursor; }

    // The line at the cursor, or nullptr when there is none (no lines, or the cursor at the end).
    CFFTPoint* Current();
    CFFTPoint* GetPoint(int index);
    CFFTPoint* GoToFirstPoint();
    CFFTPoint* Next();
    bool AtEnd() const;
    CFFTPoint* SetPoint(CFFTPoint point);

    bool ScaleRTA(float factor);
    bool NormalizeRTA(int maxFrequency);
    bool AddRTA(CRTAData& other);

private:
    void Release();

    CFFTPoint* m_points;
    int m_size;
    int m_cursor;
};
