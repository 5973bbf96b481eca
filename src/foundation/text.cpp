// Conversion errors, the ANSI kind, and texts read out of fields of server bytes.
#include "foundation/text.h"

#include <stdexcept>

#include "foundation/host.h"
#include "platform/code_page.h"

namespace Morvane::foundation {

void throwUnconvertible(Operation operation, const char* argument) {
  throw std::invalid_argument(messageFor(
      operation, std::string(argument) + " cannot be converted through the ANSI code page"));
}

std::optional<std::string> AnsiText::encode(std::u16string_view text) {
  return host::utf16ToAnsi(text);
}

std::optional<String> AnsiText::decode(std::string_view text) { return host::ansiToUtf16(text); }

std::size_t AnsiText::wholeLength(std::string_view text) {
  return platform::wholeCharactersLength(text);
}

template <>
String incomingField<AnsiText>(std::span<const uint8_t> field, Operation operation,
                               const char* argument) {
  const std::string_view bytes(reinterpret_cast<const char*>(field.data()), field.size());
  return incomingFixed<AnsiText>(bytes, operation, argument);
}

template <>
String incomingField<UnicodeText>(std::span<const uint8_t> field, Operation operation,
                                  const char* argument) {
  std::u16string units;
  for (std::size_t at = 0; at + 1 < field.size(); at += 2) {
    units.push_back(static_cast<char16_t>(field[at] | (field[at + 1] << 8)));
  }
  return incomingFixed<UnicodeText>(units, operation, argument);
}

}  // namespace Morvane::foundation
