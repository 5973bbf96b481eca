// The packed name lists of the random read: `count` names one after another, each ending in a
// NUL unit, in a buffer of 16 units per name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Morvane::sim::com {

inline constexpr std::size_t kUnitsPerPackedName = 16;

// The `count` names of the list at `list`, read no further than 16 x count units; nothing when
// the names do not all end inside that bound, or the list is null while names are announced.
// A list that holds fewer names than `count` ends in empty names.
std::optional<std::vector<std::string>> readPackedNames(uint32_t count, const char16_t* list);

}  // namespace Morvane::sim::com
