// Text between callers and the server. AnsiText and UnicodeText are the two text kinds, with
// what differs between them; OutgoingText is an outgoing text converted for the server and kept
// for the call, and the incoming readers turn server text into strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <morvane/records.h>

#include "foundation/host.h"
#include "foundation/operation.h"
#include "platform/code_page.h"

namespace Morvane::foundation {

// 8-bit text in the calling thread's ANSI code page.
// encode and decode convert into the caller's string and return false when the code page
// refuses the text.
struct AnsiText {
  using Unit = char;
  // Inline, so that a text costs one call, the platform's conversion.
  static bool encode(std::u16string_view text, std::string& out) {
    return host::utf16ToAnsi(text, out);
  }
  static bool decode(std::string_view text, String& out) { return host::ansiToUtf16(text, out); }
  // The same as values; nullopt when refused.
  static std::optional<std::string> encode(std::u16string_view text) {
    std::string out;
    if (!encode(text, out)) return std::nullopt;
    return out;
  }
  static std::optional<String> decode(std::string_view text) {
    String out;
    if (!decode(text, out)) return std::nullopt;
    return out;
  }
  // The length of the start of `text` that holds whole characters: without a lead byte at its
  // end whose trail byte is missing.
  static std::size_t wholeLength(std::string_view text) {
    return platform::wholeCharactersLength(text);
  }
};

// UTF-16 text, copied unit for unit.
struct UnicodeText {
  using Unit = char16_t;
  static bool encode(std::u16string_view text, std::u16string& out) {
    out.assign(text);
    return true;
  }
  static bool decode(std::u16string_view text, String& out) {
    out.assign(text);
    return true;
  }
  // Without a high surrogate at the end, whose low surrogate is missing.
  static std::size_t wholeLength(std::u16string_view text) {
    const bool pairCut = !text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF;
    return text.size() - (pairCut ? 1 : 0);
  }
};

// The text up to the first NUL, or all of it when it has none.
template <class Unit>
std::basic_string_view<Unit> untilNul(std::basic_string_view<Unit> text) {
  return text.substr(0, text.find(Unit{}));
}

// Converts server text into a string. Throws std::invalid_argument, naming `argument`, when
// the code page cannot convert it; empty text gives an empty string.
template <class Kind>
inline String incoming(std::basic_string_view<typename Kind::Unit> text, Operation operation,
                       const char* argument);

// A text that the server handed back by address, up to its NUL; null gives an absent string.
// The text stays the server's.
template <class Kind>
OptString incomingAt(const typename Kind::Unit* address, Operation operation,
                     const char* argument) {
  if (address == nullptr) return std::nullopt;
  return incoming<Kind>(std::basic_string_view<typename Kind::Unit>(address), operation, argument);
}

// A text that fills its field, with no NUL in it: it has been cut at its end, and a character
// that the cut left incomplete is dropped, not turned into a replacement character.
template <class Kind>
inline String incomingCut(std::basic_string_view<typename Kind::Unit> text, Operation operation,
                          const char* argument) {
  return incoming<Kind>(text.substr(0, Kind::wholeLength(text)), operation, argument);
}

// A text in a field of fixed size: up to its first NUL. A text that fills the field is taken
// as incomingCut takes it; a text that ends before the field does is converted as it is.
template <class Kind>
inline String incomingFixed(std::basic_string_view<typename Kind::Unit> field, Operation operation,
                            const char* argument) {
  const auto text = untilNul(field);
  if (text.size() == field.size()) return incomingCut<Kind>(text, operation, argument);
  return incoming<Kind>(text, operation, argument);
}

// A text stored in a field of server bytes, as incomingFixed takes it: never past the field.
// UTF-16 units are read little-endian; an odd last byte is not half a unit.
template <class Kind>
String incomingField(std::span<const uint8_t> field, Operation operation, const char* argument);
template <>
inline String incomingField<AnsiText>(std::span<const uint8_t> field, Operation operation,
                                      const char* argument) {
  const std::string_view bytes(reinterpret_cast<const char*>(field.data()), field.size());
  return incomingFixed<AnsiText>(bytes, operation, argument);
}
template <>
String incomingField<UnicodeText>(std::span<const uint8_t> field, Operation operation,
                                  const char* argument);

[[noreturn]] void throwUnconvertible(Operation operation, const char* argument);

// `text` converted into `out`, an empty string, for the server. Throws std::invalid_argument,
// naming `argument`, when the code page refuses a non-empty text.
template <class Kind>
void convertOutgoing(std::u16string_view text, std::basic_string<typename Kind::Unit>& out,
                     Operation operation, const char* argument) {
  if (!text.empty() && !Kind::encode(text, out)) throwUnconvertible(operation, argument);
}

// An outgoing text: converted for the server when it is made, and kept, in place, for as long
// as the server may read it (the call). The one way an operation hands a text to the server.
template <class Kind>
class OutgoingText {
 public:
  using Unit = typename Kind::Unit;

  // Throws std::invalid_argument, naming `argument`, when the code page refuses a non-empty
  // text; an empty text needs no conversion.
  OutgoingText(std::u16string_view text, Operation operation, const char* argument) {
    convertOutgoing<Kind>(text, text_, operation, argument);
  }
  // As above; an absent string gives a null text pointer.
  static OutgoingText orNull(const OptString& text, Operation operation, const char* argument) {
    if (!text) return OutgoingText(Absent{});
    return OutgoingText(std::u16string_view(*text), operation, argument);
  }
  OutgoingText(const OutgoingText&) = delete;
  OutgoingText& operator=(const OutgoingText&) = delete;

  // NUL-terminated (null for an absent string), valid as long as this object.
  const Unit* c_str() const noexcept { return absent_ ? nullptr : text_.c_str(); }

 private:
  struct Absent {};
  explicit OutgoingText(Absent /*absent*/) noexcept : absent_(true) {}

  std::basic_string<Unit> text_;
  bool absent_ = false;
};

// UTF-16 goes as it is: the copy is made in one step.
template <>
inline OutgoingText<UnicodeText>::OutgoingText(std::u16string_view text, Operation /*operation*/,
                                               const char* /*argument*/)
    : text_(text) {}

template <class Kind>
inline String incoming(std::basic_string_view<typename Kind::Unit> text, Operation operation,
                       const char* argument) {
  String converted;
  if (!text.empty() && !Kind::decode(text, converted)) throwUnconvertible(operation, argument);
  return converted;
}

// UTF-16 is copied, which nothing can refuse: the string is made in one step.
template <>
inline String incoming<UnicodeText>(std::u16string_view text, Operation /*operation*/,
                                    const char* /*argument*/) {
  return String(text);
}

}  // namespace Morvane::foundation
