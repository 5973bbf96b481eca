// The walk behind wholeCharactersLength, over the lead bytes of one code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Morvane::platform {

// From the first byte, a lead byte and its trail byte at a time, since a trail byte can have
// the value of a lead byte; stops before a lead byte that has no byte after it.
template <class IsLeadByte>
std::size_t lengthOfWholeCharacters(std::string_view text, IsLeadByte isLeadByte) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = isLeadByte(static_cast<uint8_t>(text[at])) ? 2 : 1;
    if (at + length > text.size()) break;
    at += length;
  }
  return at;
}

}  // namespace Morvane::platform
