// Text conversions for the baselines: ANSI text to and from the server through the platform's
// conversion in the calling thread's code page, the one call that the work requires (only the
// platform knows the thread's code page when the text is converted); UTF-16 fields read
// little-endian.
#pragma once

#include <morvane/records.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace Morvane::bench {

// The ANSI text of `length` bytes, converted by the platform; a text that the code page refuses
// is an error, as it is for the library.
inline String ansiText(const uint8_t* bytes, std::size_t length) {
  String text;
  const std::string_view view(reinterpret_cast<const char*>(bytes), length);
  if (length > 0 && !platform::ansiToUtf16(view, text)) throw std::invalid_argument("ANSI text");
  return text;
}

// The ANSI text of a field of `width` bytes, up to its first NUL.
inline String ansiField(const uint8_t* field, std::size_t width) {
  const void* nul = std::memchr(field, 0, width);
  const std::size_t length =
      nul == nullptr ? width : static_cast<std::size_t>(static_cast<const uint8_t*>(nul) - field);
  return ansiText(field, length);
}

// The UTF-16 text of a field of `width` bytes, up to its first NUL unit.
inline String unicodeField(const uint8_t* field, std::size_t width) {
  std::size_t length = 0;
  while (2 * length + 1 < width && (field[2 * length] | field[2 * length + 1]) != 0) ++length;
  String text(length, u'\0');
  std::memcpy(text.data(), field, 2 * length);
  return text;
}

// A NUL-terminated copy of `text` in a new string: the outgoing text of one call, in the
// standard owning buffer, which keeps a short text in place. Converted by the platform's
// converter in the calling thread's code page, which only the platform knows when the call is
// made; a text that the code page refuses is an error, as it is for the library.
inline std::string ansiCopy(const String& text) {
  std::string copy;
  if (!text.empty() && !platform::utf16ToAnsi(text, copy)) {
    throw std::invalid_argument("ANSI text");
  }
  return copy;
}

inline String unicodeCopy(const String& text) { return text; }

}  // namespace Morvane::bench
