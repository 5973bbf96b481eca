// Code page 932 for the stand-in: the single bytes by rule, the two-byte characters through
// the C library's CP932 converter, with the few bytes where Windows differs from that
// converter handled here.
#include "platform/shift_jis_standin.h"

#include <iconv.h>

#include <array>
#include <cstdint>

namespace Morvane::platform::shift_jis {
namespace {

constexpr char16_t kReplacement = u'\u30FB';
constexpr char kDefaultCharacter = '?';

// The single bytes, by range. The C library's converter rejects 0x80, 0xA0 and 0xFD to 0xFF,
// which Windows maps to characters of their own.
struct SingleByteRange {
  uint8_t first;
  uint8_t last;
  char16_t firstCharacter;
};
constexpr std::array<SingleByteRange, 5> kSingleBytes = {{
    {0x00, 0x7F, u'\u0000'},  // ASCII
    {0x80, 0x80, u'\u0080'},
    {0xA0, 0xA0, u'\uF8F0'},
    {0xA1, 0xDF, u'\uFF61'},  // half-width katakana
    {0xFD, 0xFF, u'\uF8F1'},
}};

// iconv_open's failure value, (iconv_t)-1.
// NOLINTNEXTLINE(performance-no-int-to-ptr)
const iconv_t kNotOpen = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));

// One direction of the C library's converter, open for the length of one text.
class Converter {
 public:
  Converter(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {}
  ~Converter() {
    if (isOpen()) iconv_close(descriptor_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool isOpen() const { return descriptor_ != kNotOpen; }

  // The converted bytes of exactly one character, or nothing when it has no mapping.
  std::optional<std::string> convert(std::string_view character) {
    std::array<char, 8> out{};
    // iconv takes its input through a pointer to non-const but does not write it.
    char* in =
        const_cast<char*>(character.data());  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    std::size_t inLeft = character.size();
    char* at = out.data();
    std::size_t outLeft = out.size();
    iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(descriptor_, &in, &inLeft, &at, &outLeft) == static_cast<std::size_t>(-1) ||
        inLeft != 0) {
      return std::nullopt;
    }
    return std::string(out.data(), out.size() - outLeft);
  }

 private:
  iconv_t descriptor_;
};

// The C library's converters, UTF-16 units little-endian.
Converter toUtf16() { return {"UTF-16LE", "CP932"}; }
Converter fromUtf16() { return {"CP932", "UTF-16LE"}; }

std::optional<char16_t> singleByteCharacter(uint8_t byte) {
  for (const auto& range : kSingleBytes) {
    if (byte >= range.first && byte <= range.last) {
      return static_cast<char16_t>(range.firstCharacter + (byte - range.first));
    }
  }
  return std::nullopt;
}

std::optional<char> singleByteOf(char16_t character) {
  for (const auto& range : kSingleBytes) {
    const auto offset = static_cast<unsigned>(character - range.firstCharacter);
    if (character >= range.firstCharacter && offset <= unsigned{range.last} - range.first) {
      return static_cast<char>(range.first + offset);
    }
  }
  return std::nullopt;
}

char16_t pairCharacter(Converter& converter, std::string_view pair) {
  const auto converted = converter.convert(pair);
  if (!converted || converted->size() != 2) return kReplacement;
  return static_cast<char16_t>(static_cast<uint8_t>((*converted)[0]) |
                               (static_cast<uint8_t>((*converted)[1]) << 8));
}

// The one character that `bytes` (one or two of them) decode to.
char16_t characterOf(Converter& converter, std::string_view bytes) {
  if (bytes.size() == 1) {
    return singleByteCharacter(static_cast<uint8_t>(bytes[0])).value_or(kReplacement);
  }
  return pairCharacter(converter, bytes);
}

// The bytes of `character`, when code page 932 has it and it comes back as itself.
std::optional<std::string> bytesOf(Converter& encoder, Converter& decoder, char16_t character) {
  if (character >= 0xD800 && character <= 0xDFFF) return std::nullopt;
  if (const auto byte = singleByteOf(character)) return std::string(1, *byte);
  const std::array<char, 2> unit = {static_cast<char>(character & 0xFF),
                                    static_cast<char>(character >> 8)};
  auto bytes = encoder.convert(std::string_view(unit.data(), unit.size()));
  // A character that the converter maps one way only (a best fit) does not come back as itself.
  if (!bytes || bytes->size() != 2 || characterOf(decoder, *bytes) != character) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

bool available() { return toUtf16().isOpen() && fromUtf16().isOpen(); }

std::optional<std::string> encode(std::u16string_view text) {
  auto encoder = fromUtf16();
  auto decoder = toUtf16();
  if (!encoder.isOpen() || !decoder.isOpen()) return std::nullopt;
  std::string out;
  out.reserve(2 * text.size());
  for (char16_t character : text) {
    out += bytesOf(encoder, decoder, character).value_or(std::string(1, kDefaultCharacter));
  }
  return out;
}

std::optional<std::u16string> decode(std::string_view text) {
  auto decoder = toUtf16();
  if (!decoder.isOpen()) return std::nullopt;
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const bool pair = isLeadByte(static_cast<uint8_t>(text[at])) && at + 1 < text.size();
    const std::size_t length = pair ? 2 : 1;
    out.push_back(characterOf(decoder, text.substr(at, length)));
    at += length;
  }
  return out;
}

}  // namespace Morvane::platform::shift_jis
