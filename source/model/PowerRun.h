#pragma once

// out[k] = base[k] raised to exponent[k], for k in 0..n. On x86-64 processors with
// AVX2 four at a time through glibc's vector maths library, whose results lie
// within a few units in the last place of std::pow's; elsewhere std::pow itself.
void powerRun (const double* base, const double* exponent, double* out, int n);
