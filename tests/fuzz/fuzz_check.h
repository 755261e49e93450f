#pragma once

// What a harness holds of every input: a broken expectation stops the fuzzer as a finding.

#include <cstdlib>

inline void check(bool condition)
{
  if (!condition)
    std::abort();
}
