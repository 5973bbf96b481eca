// Code page 932 for the stand-in code page: Shift-JIS as Windows extends it, converted as
// Windows converts it, through the C library's CP932 converter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Morvane::platform::shift_jis {

// Whether the C library can convert code page 932 at all (its converter module is there).
bool available();

// A first byte of a two-byte character: 0x81 to 0x9F and 0xE0 to 0xFC.
constexpr bool isLeadByte(uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// UTF-16 to code page 932, without best-fit mapping: a character that does not come back as
// itself becomes '?', each unit of a surrogate pair too. nullopt when no converter opens.
std::optional<std::string> encode(std::u16string_view text);

// Code page 932 to UTF-16. A lead byte with a trail byte that maps to nothing, and a lead byte
// with no byte after it, become U+30FB, one for the pair or for the lone byte. nullopt when no
// converter opens.
std::optional<std::u16string> decode(std::string_view text);

}  // namespace Morvane::platform::shift_jis
