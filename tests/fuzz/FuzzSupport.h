// What the fuzz targets share: a broken promise of the code under test is a finding, reported
// like a crash so that libFuzzer keeps the input.
#pragma once
#include <cstdio>
#include <cstdlib>

#define FUZZ_EXPECT(condition)                                                                 \
    do                                                                                         \
    {                                                                                          \
        if (! (condition))                                                                     \
        {                                                                                      \
            std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)
