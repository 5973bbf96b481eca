// The product-number table that ESCpuSystem.GetProductNumberInformation writes, and its
// decoding into ProductNumInfo records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <morvane/records.h>

namespace Morvane::cpusystem {

// The size of the buffer that the server fills.
inline constexpr std::size_t kProductTableSize = 2048;

// The entries of `table` in their order, or nothing when its header fails one of the checks
// (word count 3 to 653, at most 65 entries, 10 words per entry).
std::optional<std::vector<ProductNumInfo>> decodeProductNumberTable(std::span<const uint8_t> table);

}  // namespace Morvane::cpusystem
