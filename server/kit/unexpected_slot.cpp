// The loud end of a call to a slot that a server object does not implement.
#include <cstdio>
#include <cstdlib>

#include "kit/method_table.h"

namespace Morvane::kit {

void unexpectedSlot(const char* interfaceName, std::size_t slot) {
  std::fprintf(stderr, "\n*** %s: slot %zu was called, but this server does not implement it\n",
               interfaceName, slot);
  std::fflush(stderr);
  std::abort();
}

}  // namespace Morvane::kit
