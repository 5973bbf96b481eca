// Bytes written and shown in hexadecimal: a request the user types, an answer's dump.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Morvane::cli {

// Two hexadecimal digits a byte; spaces, tabs, ':' and '-' may stand between bytes, not inside
// one. Throws UsageError naming the first character that is wrong.
std::vector<uint8_t> parseHexBytes(std::string_view text);

// Sixteen bytes a line: the offset, the bytes in two groups of eight, the printable ASCII
// characters (others as '.'). No line for no bytes.
std::string hexDump(const std::vector<uint8_t>& bytes);

// The bytes as one string of hexadecimal digit pairs, upper case, no separators.
std::string hexString(const std::vector<uint8_t>& bytes);

}  // namespace Morvane::cli
