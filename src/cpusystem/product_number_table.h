// The product-number table that ESCpuSystem.GetProductNumberInformation writes, and its
// decoding into ProductNumInfo records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <morvane/records.h>

#include "foundation/operation.h"

namespace Morvane::cpusystem {

// The size of the buffer that the server fills.
inline constexpr std::size_t kProductTableSize = 2048;

// The entries of `table` in their order, into `entries`. False, with `entries` unchanged, when
// the header fails one of the checks (word count 3 to 653, at most 65 entries, 10 words per
// entry). A product number that the code page cannot convert throws std::invalid_argument
// naming `operation`.
bool decodeProductNumberTable(std::span<const uint8_t> table, foundation::Operation operation,
                              std::vector<ProductNumInfo>& entries);

}  // namespace Morvane::cpusystem
