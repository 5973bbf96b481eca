// Whole numbers and durations as users type them.
#include "arguments.h"

#include <charconv>

namespace Morvane::cli {

std::optional<int64_t> parseWhole(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  std::string_view digits = negative ? text.substr(1) : text;
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  uint64_t magnitude = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (digits.empty() || error == std::errc::invalid_argument ||
      end != digits.data() + digits.size())
    return std::nullopt;
  // A number past the range of every option stays out of range, rather than "not a number".
  constexpr uint64_t kLargest = uint64_t{1} << 62;
  if (error == std::errc::result_out_of_range || magnitude > kLargest) magnitude = kLargest;
  const auto value = static_cast<int64_t>(magnitude);
  return negative ? -value : value;
}

std::string wholeProblem(std::string_view text, int64_t min, int64_t max) {
  const std::optional<int64_t> value = parseWhole(text);
  const std::string shown = "'" + std::string(text) + "'";
  if (!value) return shown + " is not a whole number";
  if (*value < min || *value > max)
    return shown + " is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")";
  return {};
}

std::optional<std::chrono::milliseconds> parseDuration(std::string_view text) {
  int64_t scale = 1;
  if (text.ends_with("ms")) {
    text.remove_suffix(2);
  } else if (text.ends_with("s")) {
    text.remove_suffix(1);
    scale = 1000;
  }
  if (text.empty() || text[0] == '-') return std::nullopt;
  const std::optional<int64_t> count = parseWhole(text);
  if (!count || *count > INT64_MAX / 1000) return std::nullopt;
  return std::chrono::milliseconds(*count * scale);
}

}  // namespace Morvane::cli
