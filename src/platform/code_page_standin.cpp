// ANSI conversion where the platform has no ANSI code page: each thread has one of the code
// pages known here, Windows-1252 unless it chose 932. In 1252, '?' is the default character,
// and the five bytes that 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the
// control characters of the same value, as Windows maps them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "platform/code_page.h"
#include "platform/shift_jis_standin.h"
#include "platform/whole_characters.h"

namespace Morvane::platform {
namespace {

constexpr unsigned kWindows1252 = 1252;
constexpr unsigned kShiftJis = 932;

// The code page is per thread, as a thread locale makes it on Windows.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
thread_local unsigned tCodePage = kWindows1252;

// Characters of the bytes 0x80 to 0x9F; every other byte is the character of its own value.
constexpr std::array<char16_t, 32> kHighControlRow = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

constexpr char kDefaultCharacter = '?';

char16_t characterOf(uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControlRow[byte - 0x80U];
  return byte;
}

char byteOf(char16_t character) {
  const bool direct = character < 0x80 || (character >= 0xA0 && character <= 0xFF);
  if (direct) return static_cast<char>(static_cast<uint8_t>(character));
  for (std::size_t index = 0; index < kHighControlRow.size(); ++index) {
    if (kHighControlRow[index] == character) return static_cast<char>(0x80 + index);
  }
  return kDefaultCharacter;
}

}  // namespace

// In 1252 one character per byte either way: `out` is sized once and filled in place.
bool utf16ToAnsi(std::u16string_view text, std::string& out) {
  if (tCodePage == kShiftJis) {
    auto converted = shift_jis::encode(text);
    if (!converted) return false;
    out = std::move(*converted);
    return true;
  }
  out.resize(text.size());
  std::transform(text.begin(), text.end(), out.begin(), byteOf);
  return true;
}

bool ansiToUtf16(std::string_view text, std::u16string& out) {
  if (tCodePage == kShiftJis) {
    auto converted = shift_jis::decode(text);
    if (!converted) return false;
    out = std::move(*converted);
    return true;
  }
  out.resize(text.size());
  std::transform(text.begin(), text.end(), out.begin(),
                 [](char byte) { return characterOf(static_cast<uint8_t>(byte)); });
  return true;
}

std::size_t walkedWholeCharactersLength(std::string_view text) {
  if (tCodePage != kShiftJis) return text.size();
  return lengthOfWholeCharacters(text, shift_jis::isLeadByte);
}

bool setThreadCodePage(unsigned codePage) {
  if (codePage != kWindows1252 && !(codePage == kShiftJis && shift_jis::available())) {
    return false;
  }
  tCodePage = codePage;
  return true;
}

unsigned threadCodePage() { return tCodePage; }

}  // namespace Morvane::platform
