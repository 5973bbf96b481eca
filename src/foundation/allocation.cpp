// The refusal of a buffer whose allocation failed.
#include "foundation/allocation.h"

namespace Morvane::foundation {

void refuseFailedAllocation(Sizing sizing, std::size_t count) {
  try {
    throw;
  } catch (const std::length_error&) {
    refuseAllocation(sizing, count, "more elements than one buffer can hold");
  } catch (const std::bad_array_new_length&) {
    refuseAllocation(sizing, count, "more elements than one buffer can hold");
  } catch (const std::bad_alloc&) {
    // Should even the message find no memory, that std::bad_alloc is what the caller gets.
    refuseAllocation(sizing, count, "the heap refused it");
  }
}

}  // namespace Morvane::foundation
