// The loud ends of a server object: a slot that it does not implement, a Release too many.
#include <cstdio>
#include <cstdlib>

#include "kit/object.h"

namespace Morvane::kit {

void unexpectedSlot(const char* interfaceName, std::size_t slot, const char* slotName) {
  if (slotName != nullptr) {
    std::fprintf(stderr, "\n*** %s::%s (slot %zu) was called, but this server does not answer it\n",
                 interfaceName, slotName, slot);
  } else {
    std::fprintf(stderr, "\n*** %s: slot %zu was called, but this server does not implement it\n",
                 interfaceName, slot);
  }
  std::fflush(stderr);
  std::abort();
}

void releasedTooOften(const char* interfaceName) {
  std::fprintf(stderr, "\n*** %s: Release was called on an object with no references\n",
               interfaceName);
  std::fflush(stderr);
  std::abort();
}

}  // namespace Morvane::kit
