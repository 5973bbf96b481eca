// Parsing typed hexadecimal bytes and dumping bytes for people.
#include "hex.h"

#include <cstdio>

#include "failure.h"

namespace Morvane::cli {
namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ':' || c == '-'; }

std::string badHex(std::string_view text, size_t position, const char* why) {
  return std::string("bad hex request at character ") + std::to_string(position + 1) + " of '" +
         std::string(text) + "': " + why;
}

}  // namespace

std::vector<uint8_t> parseHexBytes(std::string_view text) {
  std::vector<uint8_t> bytes;
  size_t i = 0;
  while (i < text.size()) {
    if (isSeparator(text[i])) {
      ++i;
      continue;
    }
    const int high = digitValue(text[i]);
    if (high < 0) throw UsageError(badHex(text, i, "not a hexadecimal digit"));
    if (i + 1 >= text.size() || isSeparator(text[i + 1]))
      throw UsageError(badHex(text, i, "a byte needs two digits"));
    const int low = digitValue(text[i + 1]);
    if (low < 0) throw UsageError(badHex(text, i + 1, "not a hexadecimal digit"));
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    i += 2;
  }
  if (bytes.empty()) throw UsageError("the hex request holds no bytes");
  return bytes;
}

std::string hexDump(const std::vector<uint8_t>& bytes) {
  std::string out;
  char cell[24];  // a 64-bit offset in hex, a space and the end
  for (size_t line = 0; line < bytes.size(); line += 16) {
    std::snprintf(cell, sizeof cell, "%04zX ", line);
    out += cell;
    std::string ascii;
    for (size_t i = line; i < line + 16; ++i) {
      if (i - line == 8) out += ' ';
      if (i < bytes.size()) {
        std::snprintf(cell, sizeof cell, " %02X", bytes[i]);
        out += cell;
        ascii += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
      } else {
        out += "   ";
      }
    }
    out += "  |" + ascii + "|\n";
  }
  return out;
}

std::string hexString(const std::vector<uint8_t>& bytes) {
  std::string out;
  char cell[4];
  for (uint8_t byte : bytes) {
    std::snprintf(cell, sizeof cell, "%02X", byte);
    out += cell;
  }
  return out;
}

}  // namespace Morvane::cli
