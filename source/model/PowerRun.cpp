/*
 * Fills out[k] with base[k] raised to exponent[k]: when built with vector power on an AVX2
 * processor four elements per vector call, otherwise one std::pow per element.
 */
#include "PowerRun.h"

#include <cmath>

#if KOLVEX_VECTOR_POW
#include <immintrin.h>

// glibc's AVX2 vector power (the x86-64 vector function ABI name of pow on four doubles)
extern "C" __m256d _ZGVdN4vv_pow (__m256d, __m256d);

namespace
{
__attribute__ ((target ("avx2"))) void powerRunAvx2 (const double* base, const double* exponent, double* out, int n)
{
    int k = 0;

    for (; k + 4 <= n; k += 4)
        _mm256_storeu_pd (out + k, _ZGVdN4vv_pow (_mm256_loadu_pd (base + k), _mm256_loadu_pd (exponent + k)));

    // The tail left over from the groups of four, e.g. the last 2 of n = 10, goes through
    // std::pow.
    for (; k < n; ++k)
        out[k] = std::pow (base[k], exponent[k]);
}

const bool hasAvx2 = __builtin_cpu_supports ("avx2");
} // namespace
#endif

void powerRun (const double* base, const double* exponent, double* out, int n)
{
#if KOLVEX_VECTOR_POW
    if (hasAvx2)
        return powerRunAvx2 (base, exponent, out, n);
#endif

    for (int k = 0; k < n; ++k)
        out[k] = std::pow (base[k], exponent[k]);
}
