// Conversions between the model's UTF-8, UTF-16 and the ANSI code page, and the bounded reads
// and field writes of server texts.
#include "com/texts.h"

#include <algorithm>
#include <cstring>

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
  const auto text = AnsiText::decode(boundedView(address, mostUnits));
  return text ? utf8FromUtf16(*text) : std::string();
}

template <>
std::optional<std::string> textAt<UnicodeText>(const char16_t* address, std::size_t mostUnits) {
  if (address == nullptr) return std::nullopt;
  return utf8FromUtf16(boundedView(address, mostUnits));
}

template <>
std::string fieldText<AnsiText>(std::string_view utf8, std::size_t fieldUnits) {
  auto text = AnsiText::encode(utf16FromUtf8(utf8)).value_or(std::string());
  if (fieldUnits == 0) return {};
  // Cut between characters: never the lead byte of a pair without its trail byte.
  if (text.size() >= fieldUnits) text.resize(AnsiText::wholeLength(text.substr(0, fieldUnits - 1)));
  return text;
}

template <>
std::u16string fieldText<UnicodeText>(std::string_view utf8, std::size_t fieldUnits) {
  auto text = utf16FromUtf8(utf8);
  if (fieldUnits == 0) return {};
  if (text.size() >= fieldUnits) {
    // Cut between characters: never a high surrogate without its low one.
    std::size_t kept = fieldUnits - 1;
    if (kept > 0 && text[kept - 1] >= 0xD800 && text[kept - 1] < 0xDC00) --kept;
    text.resize(kept);
  }
  return text;
}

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
