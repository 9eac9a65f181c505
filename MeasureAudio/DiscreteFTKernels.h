#pragma once

// The inner sums of the direct transform, computed many lines at a time.
//
// Every line k gets exactly the sums of the one-line loop
//     re = re + Cosine(k * angle[j]) * x[j],  im = im + Sine(k * angle[j]) * x[j],  j = 0 .. n-1
// bit for bit: each SIMD lane carries one line and adds its terms in the same order. What is
// faster is finding the table entry. Cosine and Sine reduce the angle through a float division,
// a double fraction and a degree conversion; here the fraction of the same float quotient
// (taken exactly) is turned into degrees with two float operations. That estimate stays within
// 2.2e-4 degree of the library's own value, in any rounding mode, so wherever it lies further
// than 1/4096 degree from a whole degree both truncate to the same entry; the few lanes closer
// than that are looked up through FASTMATH::TableIndex itself. The estimate relies on what the
// angle table guarantees: k * angle[j] is never positive.
namespace dft
{
enum class Isa
{
    Portable,   // plain C++, any processor
    Sse2,       // 4 lines at a time (every x86-64 processor)
    Avx2,       // 8 lines at a time
    Avx512Vbmi  // 64 lines at a time, table reads by byte permutes
};

const char* IsaName(Isa isa);

// Whether this processor and build can run the variant.
bool IsaAvailable(Isa isa);

// The widest available variant.
Isa BestIsa();

// The entry FASTMATH::Cosine and FASTMATH::Sine read for a non-positive angle, found the way
// the kernels find it.
int TableEntry(float angle);

// Raw sums (not divided by n) of lines first .. first+count-1 into re[0 .. count-1] and
// im[0 .. count-1]. angle[j] must be the transform's angle table, (2*pi / n) * (-j) in
// float, and first + count <= n / 2 + 1. The FASTMATH tables must have been built.
void SumLines(Isa isa, const float* samples, const float* angle, int n, int first, int count,
              float* re, float* im);
} // namespace dft
