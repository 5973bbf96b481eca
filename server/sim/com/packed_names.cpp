// Reading the packed name lists of the random read.
#include "com/packed_names.h"

#include <string_view>

#include "com/texts.h"

namespace Morvane::sim::com {

std::optional<std::vector<std::string>> readPackedNames(uint32_t count, const char16_t* list) {
  if (count == 0) return std::vector<std::string>{};
  if (list == nullptr) return std::nullopt;
  const std::u16string_view units(list, kUnitsPerPackedName * count);
  std::vector<std::string> names;
  names.reserve(count);
  std::size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const auto nul = units.find(u'\0', at);
    if (nul == std::u16string_view::npos) return std::nullopt;
    names.push_back(utf8FromUtf16(units.substr(at, nul - at)));
    at = nul + 1;
  }
  return names;
}

}  // namespace Morvane::sim::com
