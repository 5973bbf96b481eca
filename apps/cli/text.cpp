// UTF-16 and UTF-8 conversion for what the user types and reads.
#include "text.h"

#include <optional>

#include "failure.h"

namespace Morvane::cli {
namespace {

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool isHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool isLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// The length of the UTF-8 sequence that starts with `lead`, or 0 if no sequence starts so.
size_t sequenceLength(unsigned char lead) {
  return lead < 0x80           ? 1
         : (lead >> 5) == 0x6  ? 2
         : (lead >> 4) == 0xE  ? 3
         : (lead >> 3) == 0x1E ? 4
                               : 0;
}

// The character of one whole UTF-8 sequence; none for a bad continuation, an overlong form, a
// surrogate or a value past U+10FFFF.
std::optional<char32_t> decodeUtf8(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  char32_t c = sequence.size() == 1 ? lead : lead & (0x7FU >> sequence.size());
  for (size_t k = 1; k < sequence.size(); ++k) {
    const auto next = static_cast<unsigned char>(sequence[k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < least[sequence.size()] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
    return std::nullopt;
  return c;
}

void appendUtf16(Morvane::String& out, char32_t c) {
  if (c >= 0x10000) {
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

}  // namespace

std::string utf8(const Morvane::String& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (isHigh(c) && i + 1 < text.size() && isLow(text[i + 1])) {
      appendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                          (static_cast<char32_t>(text[i + 1]) - 0xDC00));
      ++i;
    } else {
      appendUtf8(out, isHigh(c) || isLow(c) ? char32_t{0xFFFD} : char32_t{c});
    }
  }
  return out;
}

Morvane::String utf16(std::string_view text) {
  Morvane::String out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t length = sequenceLength(static_cast<unsigned char>(text[i]));
    const std::optional<char32_t> c =
        length == 0 || i + length > text.size() ? std::nullopt : decodeUtf8(text.substr(i, length));
    if (!c) throw UsageError("not UTF-8 text: '" + std::string(text) + "'");
    appendUtf16(out, *c);
    i += length;
  }
  return out;
}

}  // namespace Morvane::cli
