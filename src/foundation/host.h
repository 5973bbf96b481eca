// The platform calls of the library that a test build can replace: the ANSI code page, the
// 1 ms sleep, and whether a buffer may be allocated. The shipped library calls the platform
// directly and holds no seam. The test build compiles the same sources a second time with
// MORVANE_TEST_SEAMS, which sends these calls to the seams of the tests instead, the way a
// test build of a library links its calls of the operating system to mocks.
#pragma once

#if defined(MORVANE_TEST_SEAMS)
#include <optional>
#include <string>
#include <string_view>

namespace Morvane::seams {
// Each does what the platform function of the same name does unless a test installed a seam.
bool utf16ToAnsi(std::u16string_view text, std::string& out);
bool ansiToUtf16(std::string_view text, std::u16string& out);
void sleepOneMillisecond();
// Counts one buffer allocation; true when the test wants it to fail.
bool allocationFails();
}  // namespace Morvane::seams

namespace Morvane::foundation {
namespace host = ::Morvane::seams;
}  // namespace Morvane::foundation
#else
#include "platform/code_page.h"
#include "platform/sleep.h"

namespace Morvane::foundation {
namespace host = ::Morvane::platform;
}  // namespace Morvane::foundation
#endif
