// Between the library's UTF-16 strings and the UTF-8 text of the command line and the output.
#pragma once

#include <string>
#include <string_view>

#include <morvane/records.h>

namespace Morvane::cli {

// Unpaired surrogates become U+FFFD.
std::string utf8(const Morvane::String& text);
// Throws UsageError for text that is not UTF-8.
Morvane::String utf16(std::string_view text);

}  // namespace Morvane::cli
