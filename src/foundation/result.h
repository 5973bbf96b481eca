// The one result code that the library answers itself, beside the server's codes.
#pragma once

#include <cstdint>

namespace Morvane::foundation {

// An operation that the library ends without the server's word: a malformed answer, an access
// wait that ran out, a request of no bytes.
inline constexpr int32_t kLibraryFailure = -1;

}  // namespace Morvane::foundation
