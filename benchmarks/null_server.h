// A server that answers every slot with 0 and records nothing, so a benchmark measures the
// library's own work around each call.
#pragma once

#include "answering_server.h"

namespace Morvane::bench {

// The answer of no slot.
struct NoAnswer {};

template <class Interface>
using NullServer = AnsweringServer<Interface, NoAnswer>;

}  // namespace Morvane::bench
