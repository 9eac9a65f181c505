#pragma once

#include <vector>

// The transform as one plain loop per line: the reference the fast transform must match bit for
// bit. Built with the library's floating-point rules (no fused multiply-add).
namespace plain
{
// The angle table of a block of n samples.
std::vector<float> Angles(int n);

// Raw sums of lines first .. first+count-1, in sample order.
void Sums(const float* samples, int n, int first, int count, float* re, float* im);

struct Spectrum
{
    std::vector<float> real, imaginary, amplitude, phase, frequency;
};

// All n/2 lines, finished as the transform finishes them.
Spectrum Transform(const float* samples, int n, int sampleRate);
} // namespace plain
