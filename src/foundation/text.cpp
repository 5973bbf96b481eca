// Conversion errors and UTF-16 texts read out of fields of server bytes.
#include "foundation/text.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace Morvane::foundation {

void throwUnconvertible(Operation operation, const char* argument) {
  throw std::invalid_argument(messageFor(
      operation, std::string(argument) + " cannot be converted through the ANSI code page"));
}

template <>
String incomingField<UnicodeText>(std::span<const uint8_t> field, Operation /*operation*/,
                                  const char* /*argument*/) {
  // incomingFixed for UTF-16, which no conversion can refuse: only the units before the first
  // NUL are read, into a string sized once.
  const std::size_t units = field.size() / 2;
  const auto unitAt = [field](std::size_t at) {
    return static_cast<char16_t>(field[2 * at] | (field[2 * at + 1] << 8));
  };
  std::size_t length = 0;
  while (length < units && unitAt(length) != u'\0') ++length;
  String text(length, u'\0');
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(text.data(), field.data(), 2 * length);
  } else {
    for (std::size_t at = 0; at < length; ++at) text[at] = unitAt(at);
  }
  if (length == units) text.resize(UnicodeText::wholeLength(text));
  return text;
}

}  // namespace Morvane::foundation
