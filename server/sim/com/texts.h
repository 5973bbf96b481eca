// Texts at the server's edge: what the library hands over by address (ANSI or UTF-16, read up
// to a bound), and what the server writes back into fields or hands out by address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Morvane::sim::com {

// The two text kinds of the server's interfaces: 8-bit text in the calling thread's ANSI code
// page (the classes without W), and UTF-16 (the W classes).
struct AnsiText {
  using Unit = char;
};
struct UnicodeText {
  using Unit = char16_t;
};

// The model keeps its texts as UTF-8; the library's texts are UTF-16 or ANSI.
std::u16string utf16FromUtf8(std::string_view text);
std::string utf8FromUtf16(std::u16string_view text);

// The text at `address` up to its NUL, read no further than `mostUnits` units; null gives
// nothing. A text without a NUL within the bound is taken as its first `mostUnits` units.
template <class Kind>
std::optional<std::string> textAt(const typename Kind::Unit* address, std::size_t mostUnits);

// `text` in the kind's units, cut so that it and its NUL fit into `fieldUnits` units. The cut
// falls between characters: never inside a two-byte character of the code page nor between
// the halves of a UTF-16 surrogate pair. An ANSI text that the code page cannot hold comes out
// empty.
template <class Kind>
std::basic_string<typename Kind::Unit> fieldText(std::string_view utf8, std::size_t fieldUnits);

// Writes `utf8` NUL-terminated into the field (cut to fit; the rest of the field is zeroed).
// UTF-16 units are written little-endian.
template <class Kind>
void putText(std::span<uint8_t> field, std::string_view utf8);

}  // namespace Morvane::sim::com
