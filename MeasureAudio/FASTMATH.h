#pragma once

#include <atomic>
#include <cmath>

// Table trigonometry with one-degree resolution. The tables are shared by the whole
// process and built by the first FASTMATH object.
class FASTMATH
{
public:
    FASTMATH();
    ~FASTMATH() {}

    static float PI() { return 3.1415927f; }
    static float TWOPI() { return 6.2831855f; }

    // Radians to whole degrees, truncated toward zero. A value outside the int range
    // saturates and NaN gives 0, so no caller can turn a bad angle into undefined behaviour.
    static int R2D(float radians)
    {
        const float degrees = radians * 180.0f / PI();
        if (!(degrees > -2147483648.0f))
            return degrees != degrees ? 0 : -2147483647 - 1;
        if (!(degrees < 2147483648.0f))
            return 2147483647;
        return static_cast<int>(degrees);
    }

    static float D2R(int degrees) { return static_cast<float>(degrees) * PI() / 180.0f; }

    // The angle brought into [0, 2*pi).
    static float Reduce(float radians)
    {
        const double q = static_cast<double>(radians / TWOPI());
        double whole = 0.0;
        double r = std::modf(q, &whole) * static_cast<double>(TWOPI());
        if (r < 0.0)
            r = r + static_cast<double>(TWOPI());
        return static_cast<float>(r);
    }

    static void BuildTables();

    static float Sine(float radians) { return s_sine[TableIndex(radians)]; }
    static float Cosine(float radians) { return s_cosine[TableIndex(radians)]; }

    static float s_sine[360];
    static float s_cosine[360];
    static std::atomic<bool> s_TablesBuilt;

    // Whole degrees of the reduced angle: the entry Sine and Cosine read. An angle just below
    // zero can reduce to exactly 2*pi after narrowing, i.e. 360 degrees: that is the same
    // direction as 0.
    static int TableIndex(float radians)
    {
        int degrees = R2D(Reduce(radians));
        if (degrees >= 360 || degrees < 0)
            degrees = 0;
        return degrees;
    }
};
