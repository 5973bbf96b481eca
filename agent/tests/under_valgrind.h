// Whether the test runs under valgrind, whose memory check is some fifty times slower: the
// requests of 64 MiB at the message limits are left out there, and the smaller cases check the
// same code.
#pragma once

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

namespace Morvane::testing {

inline bool underValgrind() {
#if defined(RUNNING_ON_VALGRIND)
  return RUNNING_ON_VALGRIND != 0;
#else
  return false;
#endif
}

}  // namespace Morvane::testing
