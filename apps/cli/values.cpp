// Reading and entering device values of each type.
#include "values.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <limits>

#include "failure.h"

namespace Morvane::cli {
namespace {

uint16_t word(uint64_t element) { return static_cast<uint16_t>(element & 0xFFFFU); }

uint32_t pair(const std::vector<uint64_t>& elements, size_t index) {
  return static_cast<uint32_t>(word(elements[index])) |
         (static_cast<uint32_t>(word(elements[index + 1])) << 16);
}

std::string textFromWords(const std::vector<uint64_t>& elements) {
  std::string text;
  for (uint64_t element : elements) {
    for (unsigned shift : {0U, 8U}) {
      char c = static_cast<char>((static_cast<unsigned>(word(element)) >> shift) & 0xFFU);
      if (c == '\0') return text;
      text += c;
    }
  }
  return text;
}

std::string hexDigits(uint64_t bits, int width) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "0x%0*llX", width, static_cast<unsigned long long>(bits));
  return buffer;
}

int hexWidth(ValueType type) {
  switch (type) {
    case ValueType::S16:
    case ValueType::U16:
      return 4;
    case ValueType::S32:
    case ValueType::U32:
    case ValueType::F32:
      return 8;
    default:
      return 1;
  }
}

void appendPair(std::vector<uint64_t>& elements, uint32_t bits) {
  elements.push_back(bits & 0xFFFFU);
  elements.push_back(bits >> 16);
}

float parseFloat(const std::string& text) {
  float value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty())
    throw UsageError("not a number: '" + text + "'");
  return value;
}

}  // namespace

const std::map<std::string, ValueType>& valueTypeNames() {
  static const std::map<std::string, ValueType> names{
      {"raw", ValueType::Raw},  {"s16", ValueType::S16}, {"u16", ValueType::U16},
      {"s32", ValueType::S32},  {"u32", ValueType::U32}, {"f32", ValueType::F32},
      {"text", ValueType::Text}};
  return names;
}

std::string valueTypeName(ValueType type) {
  for (const auto& [name, value] : valueTypeNames())
    if (value == type) return name;
  return "?";
}

uint32_t elementsPerValue(ValueType type) {
  switch (type) {
    case ValueType::S32:
    case ValueType::U32:
    case ValueType::F32:
      return 2;
    case ValueType::Text:
      return 0;
    default:
      return 1;
  }
}

std::vector<Value> valuesFromElements(ValueType type, const std::vector<uint64_t>& elements) {
  std::vector<Value> values;
  if (type == ValueType::Text) {
    values.emplace_back(textFromWords(elements));
    return values;
  }
  const uint32_t step = elementsPerValue(type);
  if (elements.size() % step != 0)
    throw UsageError("type " + valueTypeName(type) + " takes " + std::to_string(step) +
                     " elements a value: the count must be a multiple of " + std::to_string(step));
  for (size_t i = 0; i < elements.size(); i += step) {
    switch (type) {
      case ValueType::Raw:
        values.emplace_back(elements[i]);
        break;
      case ValueType::S16:
        values.emplace_back(static_cast<int64_t>(static_cast<int16_t>(word(elements[i]))));
        break;
      case ValueType::U16:
        values.emplace_back(static_cast<uint64_t>(word(elements[i])));
        break;
      case ValueType::S32:
        values.emplace_back(static_cast<int64_t>(static_cast<int32_t>(pair(elements, i))));
        break;
      case ValueType::U32:
        values.emplace_back(static_cast<uint64_t>(pair(elements, i)));
        break;
      case ValueType::F32:
        values.emplace_back(static_cast<double>(std::bit_cast<float>(pair(elements, i))));
        break;
      case ValueType::Text:
        break;
    }
  }
  return values;
}

uint64_t parseUnsigned(std::string_view text, uint64_t max, std::string_view what) {
  std::string_view digits = text;
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  uint64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (digits.empty() || error == std::errc::invalid_argument ||
      end != digits.data() + digits.size())
    throw UsageError(std::string(what) + " is not a number: '" + std::string(text) + "'");
  if (error == std::errc::result_out_of_range || value > max)
    throw UsageError(std::string(what) + " '" + std::string(text) + "' is out of range (0 to " +
                     std::to_string(max) + ")");
  return value;
}

int64_t parseSigned(std::string_view text, int64_t min, int64_t max, std::string_view what) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string_view magnitudeText = negative ? text.substr(1) : text;
  const std::string range = " '" + std::string(text) + "' is out of range (" + std::to_string(min) +
                            " to " + std::to_string(max) + ")";
  uint64_t magnitude = 0;
  try {
    magnitude = parseUnsigned(magnitudeText, std::numeric_limits<uint64_t>::max(), what);
  } catch (const UsageError&) {
    if (magnitudeText.empty() || magnitudeText[0] == '-' || magnitudeText[0] == '+')
      throw UsageError(std::string(what) + " is not a number: '" + std::string(text) + "'");
    throw;
  }
  const uint64_t limit =
      negative ? static_cast<uint64_t>(-(min + 1)) + 1 : static_cast<uint64_t>(max);
  if (magnitude > limit) throw UsageError(std::string(what) + range);
  return negative ? -static_cast<int64_t>(magnitude - 1) - 1 : static_cast<int64_t>(magnitude);
}

std::vector<uint64_t> elementsFromValues(ValueType type, const std::vector<std::string>& values,
                                         uint64_t maxRaw) {
  std::vector<uint64_t> elements;
  if (type == ValueType::Text) {
    std::string text;
    for (const std::string& value : values) text += (text.empty() ? "" : " ") + value;
    for (size_t i = 0; i < text.size(); i += 2) {
      const auto low = static_cast<uint8_t>(text[i]);
      const auto high = i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) : uint8_t{0};
      elements.push_back(static_cast<uint64_t>(low) | (static_cast<uint64_t>(high) << 8));
    }
    return elements;
  }
  for (const std::string& text : values) {
    switch (type) {
      case ValueType::Raw:
        elements.push_back(parseUnsigned(text, maxRaw, "value"));
        break;
      case ValueType::S16:
        elements.push_back(static_cast<uint16_t>(parseSigned(text, INT16_MIN, INT16_MAX, "value")));
        break;
      case ValueType::U16:
        elements.push_back(parseUnsigned(text, UINT16_MAX, "value"));
        break;
      case ValueType::S32:
        appendPair(elements,
                   static_cast<uint32_t>(parseSigned(text, INT32_MIN, INT32_MAX, "value")));
        break;
      case ValueType::U32:
        appendPair(elements, static_cast<uint32_t>(parseUnsigned(text, UINT32_MAX, "value")));
        break;
      case ValueType::F32:
        appendPair(elements, std::bit_cast<uint32_t>(parseFloat(text)));
        break;
      case ValueType::Text:
        break;
    }
  }
  return elements;
}

std::string formatValue(const Value& value, ValueType type, bool hex) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* real = std::get_if<double>(&value)) {
    const auto single = static_cast<float>(*real);
    if (hex) return hexDigits(std::bit_cast<uint32_t>(single), 8);
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, single);
    return {buffer, result.ptr};
  }
  if (const auto* number = std::get_if<int64_t>(&value)) {
    if (!hex) return std::to_string(*number);
    const uint64_t mask = hexWidth(type) == 4 ? 0xFFFFU : 0xFFFFFFFFU;
    return hexDigits(static_cast<uint64_t>(*number) & mask, hexWidth(type));
  }
  const uint64_t number = std::get<uint64_t>(value);
  return hex ? hexDigits(number, hexWidth(type)) : std::to_string(number);
}

}  // namespace Morvane::cli
