// Conversions between the model's UTF-8, UTF-16 and the ANSI code page, and the bounded reads
// and field writes of server texts.
#include "com/texts.h"

#include <algorithm>
#include <cstring>

#include "platform/code_page.h"

namespace Morvane::sim::com {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';

// The code point that starts at `at`, advancing `at`; a malformed sequence gives U+FFFD.
char32_t nextCodePoint(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  const std::size_t more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (more == 0 || lead > 0xF4) return kReplacement;
  char32_t point = lead & (0x3F >> more);
  for (std::size_t i = 0; i < more; ++i) {
    if (at >= text.size()) return kReplacement;
    const auto next = static_cast<unsigned char>(text[at]);
    if ((next & 0xC0) != 0x80) return kReplacement;
    point = (point << 6) | (next & 0x3F);
    ++at;
  }
  return point > 0x10FFFF || (point >= 0xD800 && point < 0xE000) ? kReplacement : point;
}

void appendUtf8(std::string& out, char32_t point) {
  const auto put = [&out](uint32_t byte) { out.push_back(static_cast<char>(byte)); };
  if (point < 0x80) {
    put(point);
  } else if (point < 0x800) {
    put(0xC0 | (point >> 6));
    put(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    put(0xE0 | (point >> 12));
    put(0x80 | ((point >> 6) & 0x3F));
    put(0x80 | (point & 0x3F));
  } else {
    put(0xF0 | (point >> 18));
    put(0x80 | ((point >> 12) & 0x3F));
    put(0x80 | ((point >> 6) & 0x3F));
    put(0x80 | (point & 0x3F));
  }
}

template <class Unit>
std::basic_string_view<Unit> boundedView(const Unit* address, std::size_t mostUnits) {
  std::size_t length = 0;
  while (length < mostUnits && address[length] != Unit{}) ++length;
  return {address, length};
}

}  // namespace

std::u16string utf16FromUtf8(std::string_view text) {
  std::u16string out;
  for (std::size_t at = 0; at < text.size();) {
    const char32_t point = nextCodePoint(text, at);
    if (point < 0x10000) {
      out.push_back(static_cast<char16_t>(point));
    } else {
      out.push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

std::string utf8FromUtf16(std::u16string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    char32_t point = text[at];
    if (point >= 0xD800 && point < 0xDC00 && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
        text[at + 1] < 0xE000) {
      point = 0x10000 + ((point - 0xD800) << 10) + (text[++at] - 0xDC00);
    } else if (point >= 0xD800 && point < 0xE000) {
      point = kReplacement;
    }
    appendUtf8(out, point);
  }
  return out;
}

template <>
std::optional<std::string> textAt<AnsiText>(const char* address, std::size_t mostUnits) {
  if (address == nullptr) return std::nullopt;
  const auto bytes = boundedView(address, mostUnits);
  if (bytes.empty()) return std::string();
  const auto text = platform::ansiToUtf16(bytes);
  return text ? utf8FromUtf16(*text) : std::string();
}

template <>
std::optional<std::string> textAt<UnicodeText>(const char16_t* address, std::size_t mostUnits) {
  if (address == nullptr) return std::nullopt;
  return utf8FromUtf16(boundedView(address, mostUnits));
}

namespace {

// One character (one code point's UTF-16 units) in the kind's units; false when the code page
// refuses it.
bool encodeCharacter(std::u16string_view character, std::string& out) {
  return platform::utf16ToAnsi(character, out);
}
bool encodeCharacter(std::u16string_view character, std::u16string& out) {
  out.assign(character);
  return true;
}

// The UTF-16 units of the code point that starts at `at`, advancing `at`.
std::u16string_view nextCharacter(std::u16string_view text, std::size_t& at) {
  const bool pair = at + 1 < text.size() && text[at] >= 0xD800 && text[at] < 0xDC00 &&
                    text[at + 1] >= 0xDC00 && text[at + 1] < 0xE000;
  const std::size_t units = pair ? 2 : 1;
  const auto character = text.substr(at, units);
  at += units;
  return character;
}

// Whole characters of `text` while they fit into `mostUnits` units: each character is encoded
// on its own, so a cut never falls inside one, whatever the code page's lead bytes.
template <class Unit>
std::optional<std::basic_string<Unit>> wholeCharactersWithin(std::u16string_view text,
                                                             std::size_t mostUnits) {
  std::basic_string<Unit> out;
  std::basic_string<Unit> character;
  for (std::size_t at = 0; at < text.size();) {
    if (!encodeCharacter(nextCharacter(text, at), character)) return std::nullopt;
    if (out.size() + character.size() > mostUnits) break;
    out += character;
  }
  return out;
}

}  // namespace

template <class Kind>
std::basic_string<typename Kind::Unit> fieldText(std::string_view utf8, std::size_t fieldUnits) {
  using Unit = typename Kind::Unit;
  if (fieldUnits == 0) return {};
  return wholeCharactersWithin<Unit>(utf16FromUtf8(utf8), fieldUnits - 1)
      .value_or(std::basic_string<Unit>());
}

template std::string fieldText<AnsiText>(std::string_view, std::size_t);
template std::u16string fieldText<UnicodeText>(std::string_view, std::size_t);

template <>
void putText<AnsiText>(std::span<uint8_t> field, std::string_view utf8) {
  std::fill(field.begin(), field.end(), uint8_t{0});
  const auto text = fieldText<AnsiText>(utf8, field.size());
  std::memcpy(field.data(), text.data(), text.size());
}

template <>
void putText<UnicodeText>(std::span<uint8_t> field, std::string_view utf8) {
  std::fill(field.begin(), field.end(), uint8_t{0});
  const auto text = fieldText<UnicodeText>(utf8, field.size() / 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    field[2 * i] = static_cast<uint8_t>(text[i]);
    field[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
}

}  // namespace Morvane::sim::com
