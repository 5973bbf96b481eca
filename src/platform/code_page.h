// Conversion between UTF-16 and the calling thread's ANSI code page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Morvane::platform {

// UTF-16 to ANSI, without best-fit mapping: a character the code page lacks becomes the code
// page's default character. nullopt when the code page refuses the text.
std::optional<std::string> utf16ToAnsi(std::u16string_view text);

// ANSI to UTF-16. nullopt when the bytes cannot be converted.
std::optional<std::u16string> ansiToUtf16(std::string_view text);

}  // namespace Morvane::platform
