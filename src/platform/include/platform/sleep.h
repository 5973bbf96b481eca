// The one wait of the library: a 1 ms sleep of the calling thread.
#pragma once

namespace Morvane::platform {

void sleepOneMillisecond();

}  // namespace Morvane::platform
