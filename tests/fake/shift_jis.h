// Texts for tests under code page 932 (Shift-JIS as Windows extends it), the cases of a text
// cut at the end of its field, and the scope that selects the code page on the test thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <morvane/records.h>

namespace Morvane::fake {

// Selects the calling thread's ANSI code page while it lives: through the thread locale on
// Windows, as an application selects it, and through the stand-in's own choice elsewhere.
class ScopedThreadCodePage {
 public:
  explicit ScopedThreadCodePage(unsigned codePage);
  ~ScopedThreadCodePage();
  ScopedThreadCodePage(const ScopedThreadCodePage&) = delete;
  ScopedThreadCodePage& operator=(const ScopedThreadCodePage&) = delete;

 private:
  uint32_t previous_;
};

// The characters the cases are made of, in code page 932 and in UTF-16.
namespace sjis {
inline const std::string kBook = "\x96\x7B";    // U+672C; its trail byte is ASCII '{'
inline const std::string kEquals = "\x81\x81";  // U+FF1D; its trail byte is a lead byte
inline const std::string kKanaA = "\xB1";       // U+FF71, half-width: one byte, no lead byte
inline const std::string kLoneLead = "\x96";
// Characters that single-byte code pages lack: "～①髙\ー", half-width "ｶﾞ".
inline const std::string kMixed = "\x81\x60\x87\x40\xFB\xFC\x5C\x81\x5B\xB6\xDE";
inline const String kMixedText = u"\uFF5E\u2460\u9AD9\\\u30FC\uFF76\uFF9E";
}  // namespace sjis

// What the server writes into a field (without a NUL when the text fills it) and what the
// caller receives.
struct AnsiFieldCase {
  const char* what;
  std::string written;
  String expected;
};
struct UnicodeFieldCase {
  const char* what;
  std::u16string written;
  String expected;
};

inline String repeated(const String& text, std::size_t times) {
  String out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}
inline std::string repeated(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Shift-JIS texts for an ANSI field of `width` bytes (at least 12): filling it with the cut
// inside a character and after one, with trail bytes that look like lead bytes, with single
// bytes of the upper half; and texts that end before the field does, converted as they are
// (a lone lead byte there is the code page's replacement character, not a cut).
inline std::vector<AnsiFieldCase> shiftJisFieldCases(std::size_t width) {
  const std::string odd = "R";    // a start that leaves an odd number of bytes after it
  const std::string even = "R0";  // and one that leaves an even number
  const std::string& beforeCut = (width % 2 == 0) ? odd : even;
  const std::string& beforeEnd = (width % 2 == 0) ? even : odd;
  const std::size_t cutPairs = (width - beforeCut.size()) / 2;
  const std::size_t wholePairs = (width - beforeEnd.size()) / 2;
  const String cutStart(beforeCut.begin(), beforeCut.end());
  const String wholeStart(beforeEnd.begin(), beforeEnd.end());
  const std::string equalsStart = (width % 2 == 0) ? "" : "R";
  const String equalsText = (width % 2 == 0) ? u"" : u"R";
  return {
      {"cut inside a character", beforeCut + repeated(sjis::kBook, cutPairs) + sjis::kLoneLead,
       cutStart + repeated(String(u"\u672C"), cutPairs)},
      {"cut after a character", beforeEnd + repeated(sjis::kBook, wholePairs),
       wholeStart + repeated(String(u"\u672C"), wholePairs)},
      {"trail bytes with the value of lead bytes", equalsStart + repeated(sjis::kEquals, width / 2),
       equalsText + repeated(String(u"\uFF1D"), width / 2)},
      {"half-width kana", repeated(sjis::kKanaA, width), repeated(String(u"\uFF71"), width)},
      {"a lone lead byte before the NUL", std::string("R") + sjis::kBook + sjis::kLoneLead,
       u"R\u672C\u30FB"},
      {"characters outside single-byte code pages", sjis::kMixed, sjis::kMixedText},
  };
}

// UTF-16 texts for a field of `width` units (at least 6): filling it with the cut inside a
// surrogate pair and after one, and one that ends before the field in a lone high surrogate,
// copied as it is.
inline std::vector<UnicodeFieldCase> surrogateFieldCases(std::size_t width) {
  const String pair = u"\U0001F600";
  const String beforeCut = (width % 2 == 0) ? u"R" : u"R0";
  const String beforeEnd = (width % 2 == 0) ? u"R0" : u"R";
  const std::size_t cutPairs = (width - beforeCut.size()) / 2;
  const std::size_t wholePairs = (width - beforeEnd.size()) / 2;
  return {
      {"cut inside a surrogate pair", beforeCut + repeated(pair, cutPairs) + u"\xD83D",
       beforeCut + repeated(pair, cutPairs)},
      {"cut after a surrogate pair", beforeEnd + repeated(pair, wholePairs),
       beforeEnd + repeated(pair, wholePairs)},
      {"a lone high surrogate before the NUL", u"R\xD83D", u"R\xD83D"},
  };
}

}  // namespace Morvane::fake
