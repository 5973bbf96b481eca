// Conversion between UTF-16 and the calling thread's ANSI code page.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Morvane::platform {

// UTF-16 to ANSI, without best-fit mapping: a character the code page lacks becomes the code
// page's default character. nullopt when the code page refuses the text.
std::optional<std::string> utf16ToAnsi(std::u16string_view text);

// ANSI to UTF-16. nullopt when the bytes cannot be converted.
std::optional<std::u16string> ansiToUtf16(std::string_view text);

// The length of the longest start of `text` that ends after a whole character of the code
// page: all of it, unless its last byte is a lead byte whose trail byte was cut off. Found by
// walking from the first byte, since a trail byte of a double-byte code page can have the
// value of a lead byte.
std::size_t wholeCharactersLength(std::string_view text);

#ifndef _WIN32
// Where the platform has no thread locale, the calling thread's ANSI code page is chosen
// here, as a thread locale chooses it on Windows. Known: 1252 (Windows-1252, every thread's
// default) and 932 (Shift-JIS as Windows extends it). Returns false, and changes nothing, for
// any other code page.
bool setThreadCodePage(unsigned codePage);
unsigned threadCodePage();
#endif

}  // namespace Morvane::platform
