/*
 * Owns an array of spectral lines and offers a cursor to walk them along with operations on the
 * whole set. Initialize creates the array and the other methods work on it, reporting false or
 * nullptr while there is none. Scaling, normalizing and adding use their own indices, so they
 * leave the cursor where it is.
 */
#include "RTAData.h"

#include <new>

CRTAData::CRTAData() : m_points(nullptr), m_size(0), m_cursor(0)
{
}

CRTAData::~CRTAData()
{
    Release();
}

void CRTAData::Release()
{
    delete[] m_points;
    m_points = nullptr;
    m_size = 0;
    m_cursor = 0;
}

bool CRTAData::Initialize(int count)
{
    // The old lines go first, so a failed call leaves the object empty rather than with its former
    // contents.
    Release();
    if (count < 0)
        return false;
    // The nothrow form reports lack of memory as nullptr, which the next check relies on. A count
    // of 0 succeeds with no lines.
    m_points = new (std::nothrow) CFFTPoint[static_cast<unsigned>(count)];
    if (m_points == nullptr)
        return false;
    m_size = count;
    m_cursor = 0;
    return CleanRTA();
}

bool CRTAData::CleanRTA()
{
    if (m_points == nullptr)
        return false;
    for (int i = 0; i < m_size; ++i)
        m_points[i].NullPoint();
    return true;
}

CFFTPoint* CRTAData::Current()
{
    if (m_points == nullptr || m_cursor < 0 || m_cursor >= m_size)
        return nullptr;
    return &m_points[m_cursor];
}

CFFTPoint* CRTAData::GetPoint(int index)
{
    // An index out of range leaves the cursor alone, so the caller gets the line it already stood
    // on, not nullptr.
    if (m_points != nullptr && index >= 0 && index < m_size)
        m_cursor = index;
    return Current();
}

CFFTPoint* CRTAData::GoToFirstPoint()
{
    if (m_points != nullptr)
        m_cursor = 0;
    return Current();
}

CFFTPoint* CRTAData::Next()
{
    // The cursor stops at m_size, so further calls at the end keep answering nullptr.
    if (m_points != nullptr && m_cursor < m_size)
        ++m_cursor;
    return Current();
}

bool CRTAData::AtEnd() const
{
    return m_cursor >= m_size;
}

CFFTPoint* CRTAData::SetPoint(CFFTPoint point)
{
    CFFTPoint* current = Current();
    if (current != nullptr)
        *current = point;
    return current;
}

bool CRTAData::ScaleRTA(float factor)
{
    if (m_points == nullptr)
        return false;
    if (factor == 1.0f)
        return true;
    for (int i = 0; i < m_size; ++i)
        m_points[i].ScalePoint(factor);
    return true;
}

bool CRTAData::NormalizeRTA(int maxFrequency)
{
    if (m_points == nullptr)
        return false;
    float largest = 0.0f;
    for (int i = 0; i < m_size; ++i)
    {
        // The amplitude is looked at before the frequency, so the first line above maxFrequency
        // still counts towards the largest.
        if (m_points[i].Amplitude() > largest)
            largest = m_points[i].Amplitude();
        if (m_points[i].Frequency() > static_cast<float>(maxFrequency))
            break;
    }
    // Without a positive amplitude there is nothing to refer to; scaling by 1/0 would
    // turn every line into NaN.
    if (!(largest > 0.0f))
        return false;
    // All lines are scaled, so those beyond the searched range can end up above 1.
    return ScaleRTA(1.0f / largest);
}

bool CRTAData::AddRTA(CRTAData& other)
{
    if (m_points == nullptr || m_size != other.m_size)
        return false;
    // Comparing the first three frequencies stands in for comparing the whole grid. Null lines of
    // this object are skipped, which lets a freshly cleaned one take its first sum.
    for (int i = 0; i < 3 && i < m_size; ++i)
    {
        if (!m_points[i].IsNull() && !(m_points[i].Frequency() == other.m_points[i].Frequency()))
            return false;
    }
    // Only the lower half is added; with 16384 lines, those from 8192 on keep their values.
    for (int i = 0; i < m_size / 2; ++i)
        m_points[i].AddPoint(other.m_points[i]);
    return true;
}
