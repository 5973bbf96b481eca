// Conversion between UTF-16 and the calling thread's ANSI code page.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Morvane::platform {

// UTF-16 to ANSI into `out`, without best-fit mapping: a character the code page lacks becomes
// the code page's default character. False, with `out` unspecified, when the code page refuses
// the text. Into the caller's string, so that a decoder makes each text once, where it stays.
bool utf16ToAnsi(std::u16string_view text, std::string& out);

// ANSI to UTF-16 into `out`. False, with `out` unspecified, when the bytes cannot be converted.
bool ansiToUtf16(std::string_view text, std::u16string& out);

// The same as values; nullopt when refused.
inline std::optional<std::string> utf16ToAnsi(std::u16string_view text) {
  std::string out;
  if (!utf16ToAnsi(text, out)) return std::nullopt;
  return out;
}

inline std::optional<std::u16string> ansiToUtf16(std::string_view text) {
  std::u16string out;
  if (!ansiToUtf16(text, out)) return std::nullopt;
  return out;
}

// The length of the longest start of `text` that ends after a whole character of the code
// page: all of it, unless its last byte is a lead byte whose trail byte was cut off. Found by
// walking from the first byte, since a trail byte of a double-byte code page can have the
// value of a lead byte.
std::size_t walkedWholeCharactersLength(std::string_view text);

// The same, without the walk for a text whose last byte is below 0x80: such a byte is a
// character of its own or the trail byte of a whole pair, since every double-byte ANSI code page
// (932, 936, 949, 950) has its lead bytes from 0x81 up. Most texts end so.
inline std::size_t wholeCharactersLength(std::string_view text) {
  if (text.empty() || static_cast<unsigned char>(text.back()) < 0x80) return text.size();
  return walkedWholeCharactersLength(text);
}

#ifndef _WIN32
// Where the platform has no thread locale, the calling thread's ANSI code page is chosen
// here, as a thread locale chooses it on Windows. Known: 1252 (Windows-1252, every thread's
// default) and 932 (Shift-JIS as Windows extends it). Returns false, and changes nothing, for
// any other code page.
bool setThreadCodePage(unsigned codePage);
unsigned threadCodePage();
#endif

}  // namespace Morvane::platform
