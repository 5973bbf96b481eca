// System information of MRVCpuSystemW: the 16-byte request records, the three-block answer
// that the slot table is decoded from, and the whole slot-table read with its access wait.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <morvane/records.h>

#include "cpusystem/slot_table.h"
#include "foundation/allocation.h"
#include "foundation/operation.h"

namespace Morvane::cpusystem {

// The server's records for `requests`, 16 bytes each, in order, in a buffer sized as `sizing`
// names.
std::vector<uint8_t> requestRecords(std::span<const SYSTEMINFORMATION> requests,
                                    foundation::Sizing sizing);

// Decodes a slot-table answer into `slotInfo`. Returns false, with the table unchanged, when
// the answer does not hold three blocks or is too short for what its lengths announce. A text
// that the code page cannot convert throws std::invalid_argument naming `operation`.
bool decodeSlotAnswer(std::span<const uint8_t> answer, foundation::Operation operation,
                      IqrSlotInfo& slotInfo);

// Reads the slot table through the ESCpuSystemW object `server` for `operation`: the three
// requests, the access wait, the size and the answer. Returns 0, the server's code, or -1 for
// an access wait that ran out or a malformed answer; the table is changed only on 0. A
// negative answer size throws AllocationError, named for `operation`.
int32_t readSlotInformation(void* server, foundation::Operation operation, IqrSlotInfo& slotInfo);

}  // namespace Morvane::cpusystem
