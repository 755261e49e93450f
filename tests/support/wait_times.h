#pragma once

// How long the tests wait for what must come. A wait ends the moment its condition holds, so a long
// bound costs a passing run nothing; it only decides how long a fault takes to show. The bound is
// sized for a machine loaded many times over: CI beside other work, a sanitized build, two cores
// shared with busy loops. A wait that asserts a time of the code itself (a pace, a deadline) keeps
// its own figure; a program whose figures leave little slack runs alone (tests/CMakeLists.txt).

#include <QTest>

namespace testing {

inline constexpr int kComesWithinMs = 20000;

} // namespace testing

// QTest's own forms wait 5 s, which a loaded machine overruns now and then; these wait as long as
// every other wait here. A wait with its own figure (QTRY_*_WITH_TIMEOUT) keeps it.
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT((expr), testing::kComesWithinMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression)                                                                          \
  QTRY_VERIFY2_WITH_TIMEOUT((expr), (messageExpression), testing::kComesWithinMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT((expr), (expected), testing::kComesWithinMs)
