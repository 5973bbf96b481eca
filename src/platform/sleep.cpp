// A 1 ms sleep: Sleep(1) on Windows, the standard library elsewhere.
#include "platform/sleep.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <chrono>
#include <thread>
#endif

namespace Morvane::platform {

void sleepOneMillisecond() {
#if defined(_WIN32)
  Sleep(1);
#else
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
#endif
}

}  // namespace Morvane::platform
