#include "DiscreteFTKernels.h"

#include "FASTMATH.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__) || defined(_M_X64)) && (defined(__SSE2__) || defined(_M_X64))
#define DFT_HAVE_SSE2 1
#include <emmintrin.h>
#else
#define DFT_HAVE_SSE2 0
#endif


#if DFT_HAVE_SSE2 && (defined(__GNUC__) || defined(__clang__))
#define DFT_HAVE_WIDE 1
#include <immintrin.h>
#define DFT_TARGET_AVX2 __attribute__((target("avx2")))
#define DFT_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi")))
// The short loops over registers must be unrolled, or their arrays live on the stack.
#define DFT_UNROLL _Pragma("GCC unroll 16")
#else
#define DFT_HAVE_WIDE 0
#endif

namespace dft
{
// Lanes closer than this (in degrees) to a whole degree take the exact lookup.
constexpr float kNear = 1.0f / 4096.0f;

namespace
{

// Table copies laid out for each variant. Entry 360 repeats entry 0: the estimate reaches 360
// exactly when the fraction is 0.
struct Tables
{
    static constexpr int kEntries = 384;   // three 128-entry pages for the byte permutes

    alignas(64) float cosine[kEntries];
    alignas(64) float sine[kEntries];
    alignas(64) double pair[kEntries];     // the cosine and sine of an entry in one 8-byte load
    alignas(64) uint8_t bytes[8][kEntries]; // bytes 0-3 of the cosines, then of the sines

    Tables()
    {
        for (int d = 0; d < kEntries; ++d)
        {
            const int e = d < 360 ? d : (d == 360 ? 0 : -1);
            cosine[d] = e >= 0 ? FASTMATH::s_cosine[e] : 0.0f;
            sine[d] = e >= 0 ? FASTMATH::s_sine[e] : 0.0f;
            const float both[2] = {cosine[d], sine[d]};
            std::memcpy(&pair[d], both, sizeof pair[d]);
            uint32_t c = 0;
            uint32_t s = 0;
            std::memcpy(&c, &cosine[d], sizeof c);
            std::memcpy(&s, &sine[d], sizeof s);
            for (int b = 0; b < 4; ++b)
            {
                bytes[b][d] = static_cast<uint8_t>(c >> (8 * b));
                bytes[4 + b][d] = static_cast<uint8_t>(s >> (8 * b));
            }
        }
    }
};
} // namespace

int TableEntry(float angle)
{
    const float q = angle / FASTMATH::TWOPI();
    const float f = q - std::trunc(q);
    if (f == 0.0f)
        return 0;
    const float degrees = f * 360.0f + 360.0f;
    const int d = static_cast<int>(degrees);
    const float rest = degrees - static_cast<float>(d);
    if (rest < kNear || rest > 1.0f - kNear)
        return FASTMATH::TableIndex(angle);
    return d;
}

namespace
{
void SumPortable(const Tables& t, const float* x, const float* angle, int n, int first, int count,
                 float* re, float* im)
{
    for (int i = 0; i < count; ++i)
    {
        const float line = static_cast<float>(first + i);
        float r = 0.0f;
        float m = 0.0f;
        for (int j = 0; j < n; ++j)
        {
            const int d = TableEntry(line * angle[j]);
            r = r + t.cosine[d] * x[j];
            m = m + t.sine[d] * x[j];
        }
        re[i] = r;
        im[i] = m;
    }
}

// Runs a kernel over blocks of `width` lines; the last block's surplus lanes compute lines
// past the range, which stay finite and are dropped.
template <int width, typename Kernel>
void ForEachBlock(int first, int count, float* re, float* im, Kernel kernel)
{
    alignas(64) float r[width];
    alignas(64) float m[width];
    for (int done = 0; done < count; done += width)
    {
        kernel(first + done, r, m);
        const int lanes = std::min(width, count - done);
        std::copy(r, r + lanes, re + done);
        std::copy(m, m + lanes, im + done);
    }
}

#if DFT_HAVE_SSE2
void SumSse2(const Tables& t, const float* x, const float* angle, int n, int first, int count, float* re,
             float* im)
{
    ForEachBlock<4>(first, count, re, im, [&](int k0, float* r, float* m) {
        const __m128 line = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(k0), _mm_setr_epi32(0, 1, 2, 3)));
        const __m128 twoPi = _mm_set1_ps(FASTMATH::TWOPI());
        const __m128 full = _mm_set1_ps(360.0f);
        const __m128 nearLow = _mm_set1_ps(kNear);
        const __m128 nearHigh = _mm_set1_ps(1.0f - kNear);
        __m128 sumRe = _mm_setzero_ps();
        __m128 sumIm = _mm_setzero_ps();
        for (int j = 0; j < n; ++j)
        {
            const __m128 theta = _mm_mul_ps(line, _mm_set1_ps(angle[j]));
            const __m128 q = _mm_div_ps(theta, twoPi);
            // |q| stays far below 2^31, so the integer round trip truncates exactly.
            const __m128 f = _mm_sub_ps(q, _mm_cvtepi32_ps(_mm_cvttps_epi32(q)));
            const __m128 degrees = _mm_add_ps(_mm_mul_ps(f, full), full);
            const __m128i whole = _mm_cvttps_epi32(degrees);
            const __m128 rest = _mm_sub_ps(degrees, _mm_cvtepi32_ps(whole));
            const int near = _mm_movemask_ps(_mm_or_ps(_mm_cmplt_ps(rest, nearLow), _mm_cmpgt_ps(rest, nearHigh)));
            alignas(16) int32_t d[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(d), whole);
            if (near != 0)
            {
                alignas(16) float angles[4];
                _mm_store_ps(angles, theta);
                for (int l = 0; l < 4; ++l)
                    if (near & (1 << l))
                        d[l] = FASTMATH::TableIndex(angles[l]);
            }
            const __m128 p01 = _mm_castpd_ps(_mm_loadh_pd(_mm_load_sd(t.pair + d[0]), t.pair + d[1]));
            const __m128 p23 = _mm_castpd_ps(_mm_loadh_pd(_mm_load_sd(t.pair + d[2]), t.pair + d[3]));
            const __m128 c = _mm_shuffle_ps(p01, p23, 0x88);
            const __m128 s = _mm_shuffle_ps(p01, p23, 0xDD);
            const __m128 v = _mm_set1_ps(x[j]);
            sumRe = _mm_add_ps(sumRe, _mm_mul_ps(c, v));
            sumIm = _mm_add_ps(sumIm, _mm_mul_ps(s, v));
        }
        _mm_store_ps(r, sumRe);
        _mm_store_ps(m, sumIm);
    });
}
#endif

#if DFT_HAVE_WIDE
// GCC 12's intrinsics start some results from a deliberately undefined vector, which its
// uninitialised-value warnings take for a fault in every caller.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// FASTMATH::TableIndex for 8 angles at once, step by step as it computes it: the float
// quotient widened to double, its fraction, the turn in double, narrowed, then degrees in
// float. (The fraction's zero may have the other sign than modf's; both give entry 0.) Unlike
// calls into the library, it leaves the loop's registers alone.
DFT_TARGET_AVX2 __m256i ExactEntries(__m256 q)
{
    const __m256d twoPi = _mm256_set1_pd(static_cast<double>(FASTMATH::TWOPI()));
    __m128 turn[2];
    for (int h = 0; h < 2; ++h)
    {
        const __m256d qd = _mm256_cvtps_pd(h == 0 ? _mm256_castps256_ps128(q) : _mm256_extractf128_ps(q, 1));
        const __m256d f = _mm256_sub_pd(qd, _mm256_round_pd(qd, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
        const __m256d r = _mm256_mul_pd(f, twoPi);
        const __m256d below = _mm256_cmp_pd(r, _mm256_setzero_pd(), _CMP_LT_OQ);
        turn[h] = _mm256_cvtpd_ps(_mm256_blendv_pd(r, _mm256_add_pd(r, twoPi), below));
    }
    const __m256 radians = _mm256_insertf128_ps(_mm256_castps128_ps256(turn[0]), turn[1], 1);
    const __m256 degrees =
        _mm256_div_ps(_mm256_mul_ps(radians, _mm256_set1_ps(180.0f)), _mm256_set1_ps(FASTMATH::PI()));
    const __m256i whole = _mm256_cvttps_epi32(degrees);
    const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(whole, _mm256_set1_epi32(359)),
                                            _mm256_cmpgt_epi32(_mm256_setzero_si256(), whole));
    return _mm256_andnot_si256(outside, whole);
}

DFT_TARGET_AVX2 void SumAvx2(const Tables& t, const float* x, const float* angle, int n, int first, int count,
                             float* re, float* im)
{
    ForEachBlock<8>(first, count, re, im, [&](int k0, float* r, float* m) DFT_TARGET_AVX2 {
        // Lines in the order 0 1 4 5 2 3 6 7: the pair loads below and their shuffle put the
        // table values back in the order 0 .. 7.
        const __m256 line = _mm256_cvtepi32_ps(
            _mm256_add_epi32(_mm256_set1_epi32(k0), _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7)));
        const __m256 twoPi = _mm256_set1_ps(FASTMATH::TWOPI());
        const __m256 full = _mm256_set1_ps(360.0f);
        const __m256 nearLow = _mm256_set1_ps(kNear);
        const __m256 nearHigh = _mm256_set1_ps(1.0f - kNear);
        const double* pairs = t.pair;
        __m256 sumRe = _mm256_setzero_ps();
        __m256 sumIm = _mm256_setzero_ps();
        for (int j = 0; j < n; ++j)
        {
            const __m256 theta = _mm256_mul_ps(line, _mm256_set1_ps(angle[j]));
            const __m256 q = _mm256_div_ps(theta, twoPi);
            const __m256 f = _mm256_sub_ps(q, _mm256_round_ps(q, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
            const __m256 degrees = _mm256_add_ps(_mm256_mul_ps(f, full), full);
            __m256i whole = _mm256_cvttps_epi32(degrees);
            const __m256 rest = _mm256_sub_ps(degrees, _mm256_cvtepi32_ps(whole));
            const int near = _mm256_movemask_ps(
                _mm256_or_ps(_mm256_cmp_ps(rest, nearLow, _CMP_LT_OQ), _mm256_cmp_ps(rest, nearHigh, _CMP_GT_OQ)));
            if (near != 0)
                whole = ExactEntries(q);
            alignas(32) int32_t d[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(d), whole);
            // Eight single loads beat the gather instruction on processors where it is slow
            // and match it elsewhere.
            const __m128d p01 = _mm_loadh_pd(_mm_load_sd(pairs + d[0]), pairs + d[1]);
            const __m128d p23 = _mm_loadh_pd(_mm_load_sd(pairs + d[2]), pairs + d[3]);
            const __m128d p45 = _mm_loadh_pd(_mm_load_sd(pairs + d[4]), pairs + d[5]);
            const __m128d p67 = _mm_loadh_pd(_mm_load_sd(pairs + d[6]), pairs + d[7]);
            const __m256 low = _mm256_castpd_ps(_mm256_insertf128_pd(_mm256_castpd128_pd256(p01), p23, 1));
            const __m256 high = _mm256_castpd_ps(_mm256_insertf128_pd(_mm256_castpd128_pd256(p45), p67, 1));
            const __m256 c = _mm256_shuffle_ps(low, high, 0x88);
            const __m256 s = _mm256_shuffle_ps(low, high, 0xDD);
            const __m256 v = _mm256_set1_ps(x[j]);
            sumRe = _mm256_add_ps(sumRe, _mm256_mul_ps(c, v));
            sumIm = _mm256_add_ps(sumIm, _mm256_mul_ps(s, v));
        }
        _mm256_store_ps(r, sumRe);
        _mm256_store_ps(m, sumIm);
    });
}

// The same for 16 angles. (A call into the library here would make the compiler save and
// restore some thirty vector registers around it.)
DFT_TARGET_AVX512 __m512i ExactEntries(__m512 q)
{
    const __m512d twoPi = _mm512_set1_pd(static_cast<double>(FASTMATH::TWOPI()));
    __m256 turn[2];
    for (int h = 0; h < 2; ++h)
    {
        const __m512d qd = _mm512_cvtps_pd(h == 0 ? _mm512_castps512_ps256(q) : _mm512_extractf32x8_ps(q, 1));
        const __m512d f = _mm512_sub_pd(qd, _mm512_roundscale_pd(qd, _MM_FROUND_TO_ZERO));
        __m512d r = _mm512_mul_pd(f, twoPi);
        r = _mm512_mask_add_pd(r, _mm512_cmp_pd_mask(r, _mm512_setzero_pd(), _CMP_LT_OQ), r, twoPi);
        turn[h] = _mm512_cvtpd_ps(r);
    }
    const __m512 radians = _mm512_insertf32x8(_mm512_castps256_ps512(turn[0]), turn[1], 1);
    const __m512 degrees =
        _mm512_div_ps(_mm512_mul_ps(radians, _mm512_set1_ps(180.0f)), _mm512_set1_ps(FASTMATH::PI()));
    const __m512i whole = _mm512_cvttps_epi32(degrees);
    const __mmask16 outside = _mm512_cmp_epu32_mask(whole, _mm512_set1_epi32(359), _MM_CMPINT_GT);
    return _mm512_mask_mov_epi32(whole, outside, _mm512_setzero_si512());
}

// 64 lines at a time. The 361 entries are too many for a gather to be cheap, so each byte of
// the table values is looked up with byte permutes over three 128-entry pages, and the four
// bytes are interleaved back into floats.
DFT_TARGET_AVX512 void SumAvx512(const Tables& t, const float* x, const float* angle, int n, int first,
                                 int count, float* re, float* im)
{
    ForEachBlock<64>(first, count, re, im, [&](int k0, float* r, float* m) DFT_TARGET_AVX512 {
        const __m512i iota = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        __m512 line[4];
        __m512 sumRe[4];
        __m512 sumIm[4];
        DFT_UNROLL
        for (int v = 0; v < 4; ++v)
        {
            line[v] = _mm512_cvtepi32_ps(_mm512_add_epi32(_mm512_set1_epi32(k0 + 16 * v), iota));
            sumRe[v] = _mm512_setzero_ps();
            sumIm[v] = _mm512_setzero_ps();
        }
        __m512i page[8][6];
        DFT_UNROLL
        for (int p = 0; p < 8; ++p)
            DFT_UNROLL
            for (int h = 0; h < 6; ++h)
                page[p][h] = _mm512_load_si512(t.bytes[p] + 64 * h);
        const __m512 twoPi = _mm512_set1_ps(FASTMATH::TWOPI());
        const __m512 full = _mm512_set1_ps(360.0f);
        const __m512 nearBy = _mm512_set1_ps(kNear);
        const __m512i lowByte = _mm512_set1_epi16(0xFF);

        for (int j = 0; j < n; ++j)
        {
            const __m512 a = _mm512_set1_ps(angle[j]);
            __m512i whole[4];
            DFT_UNROLL
            for (int v = 0; v < 4; ++v)
            {
                const __m512 theta = _mm512_mul_ps(line[v], a);
                const __m512 q = _mm512_div_ps(theta, twoPi);
                const __m512 f = _mm512_reduce_ps(q, _MM_FROUND_TO_ZERO);   // q - trunc(q), exact
                // One rounding instead of two: the estimate only gets closer.
                const __m512 degrees = _mm512_fmadd_ps(f, full, full);
                whole[v] = _mm512_cvttps_epi32(degrees);
                const __m512 off = _mm512_reduce_ps(degrees, _MM_FROUND_TO_NEAREST_INT);
                const __mmask16 near = _mm512_cmp_ps_mask(_mm512_abs_ps(off), nearBy, _CMP_LT_OQ);
                if (__builtin_expect(near != 0, 0))
                    whole[v] = ExactEntries(q);
            }
            // Entry numbers as bytes (low 8 bits) plus which 128-entry page holds them. The
            // packs interleave by 128-bit chunks; the unpacks below undo exactly that.
            const __m512i w01 = _mm512_packus_epi32(whole[0], whole[1]);
            const __m512i w23 = _mm512_packus_epi32(whole[2], whole[3]);
            const __m512i low =
                _mm512_packus_epi16(_mm512_and_si512(w01, lowByte), _mm512_and_si512(w23, lowByte));
            const __m512i high = _mm512_packus_epi16(_mm512_srli_epi16(w01, 8), _mm512_srli_epi16(w23, 8));
            const __mmask64 inSecond = _mm512_movepi8_mask(low);
            const __mmask64 inThird = _mm512_test_epi8_mask(high, high);
            const __mmask64 inFirst = ~(inSecond | inThird);

            __m512i plane[8];
            DFT_UNROLL
            for (int p = 0; p < 8; ++p)
            {
                // Lanes outside a page keep their entry number for the next page's lookup.
                __m512i b = _mm512_mask2_permutex2var_epi8(page[p][0], low, inFirst, page[p][1]);
                b = _mm512_mask2_permutex2var_epi8(page[p][2], b, inSecond, page[p][3]);
                plane[p] = _mm512_mask2_permutex2var_epi8(page[p][4], b, inThird, page[p][5]);
            }
            const __m512 v = _mm512_set1_ps(x[j]);
            DFT_UNROLL
            for (int half = 0; half < 2; ++half)
            {
                const __m512i* b = plane + 4 * half;
                const __m512i lo01 = _mm512_unpacklo_epi8(b[0], b[1]);
                const __m512i hi01 = _mm512_unpackhi_epi8(b[0], b[1]);
                const __m512i lo23 = _mm512_unpacklo_epi8(b[2], b[3]);
                const __m512i hi23 = _mm512_unpackhi_epi8(b[2], b[3]);
                const __m512 value[4] = {_mm512_castsi512_ps(_mm512_unpacklo_epi16(lo01, lo23)),
                                         _mm512_castsi512_ps(_mm512_unpackhi_epi16(lo01, lo23)),
                                         _mm512_castsi512_ps(_mm512_unpacklo_epi16(hi01, hi23)),
                                         _mm512_castsi512_ps(_mm512_unpackhi_epi16(hi01, hi23))};
                __m512* sum = half == 0 ? sumRe : sumIm;
                DFT_UNROLL
                for (int w = 0; w < 4; ++w)
                    sum[w] = _mm512_add_ps(sum[w], _mm512_mul_ps(value[w], v));
            }
        }
        DFT_UNROLL
        for (int w = 0; w < 4; ++w)
        {
            _mm512_store_ps(r + 16 * w, sumRe[w]);
            _mm512_store_ps(m + 16 * w, sumIm[w]);
        }
    });
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif
} // namespace

const char* IsaName(Isa isa)
{
    switch (isa)
    {
    case Isa::Portable:
        return "portable";
    case Isa::Sse2:
        return "sse2";
    case Isa::Avx2:
        return "avx2";
    case Isa::Avx512Vbmi:
        return "avx512vbmi";
    }
    return "?";
}

bool IsaAvailable(Isa isa)
{
    switch (isa)
    {
    case Isa::Portable:
        return true;
    case Isa::Sse2:
        return DFT_HAVE_SSE2 != 0;
#if DFT_HAVE_WIDE
    case Isa::Avx2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
    case Isa::Avx512Vbmi:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vbmi");
#else
    case Isa::Avx2:
    case Isa::Avx512Vbmi:
        return false;
#endif
    }
    return false;
}

Isa BestIsa()
{
    static const Isa best = [] {
        for (Isa isa : {Isa::Avx512Vbmi, Isa::Avx2, Isa::Sse2})
            if (IsaAvailable(isa))
                return isa;
        return Isa::Portable;
    }();
    return best;
}

void SumLines(Isa isa, const float* samples, const float* angle, int n, int first, int count, float* re,
              float* im)
{
    if (count <= 0)
        return;
    if (!IsaAvailable(isa))
        isa = Isa::Portable;
    FASTMATH::BuildTables();
    const Tables tables;
    switch (isa)
    {
#if DFT_HAVE_WIDE
    case Isa::Avx512Vbmi:
        SumAvx512(tables, samples, angle, n, first, count, re, im);
        return;
    case Isa::Avx2:
        SumAvx2(tables, samples, angle, n, first, count, re, im);
        return;
#endif
#if DFT_HAVE_SSE2
    case Isa::Sse2:
        SumSse2(tables, samples, angle, n, first, count, re, im);
        return;
#endif
    default:
        SumPortable(tables, samples, angle, n, first, count, re, im);
        return;
    }
}
} // namespace dft
