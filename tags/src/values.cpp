// Typed values: the type table, decoding words into values, encoding values into words, and
// parsing values typed as text.
#include <morvane/tags/values.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace Morvane::tags {
namespace {

using enum ValueType;
constexpr std::array<ValueTypeInfo, 9> kTypes{{
    {Raw, "raw", 1},
    {Bit, "bit", 0},
    {S16, "s16", 1},
    {U16, "u16", 1},
    {S32, "s32", 2},
    {U32, "u32", 2},
    {F32, "f32", 2},
    {F64, "f64", 4},
    {Text, "text", 0},
}};

// The integer range of a number type; raw is bounded by the caller's maxRaw.
struct IntegerRange {
  int64_t low;
  uint64_t high;
};

IntegerRange integerRange(ValueType type, uint64_t maxRaw) {
  switch (type) {
    case Bit:
      return {0, 1};
    case S16:
      return {INT16_MIN, INT16_MAX};
    case U16:
      return {0, UINT16_MAX};
    case S32:
      return {INT32_MIN, INT32_MAX};
    case U32:
      return {0, UINT32_MAX};
    default:
      return {0, maxRaw};
  }
}

bool isFloat(ValueType type) { return type == F32 || type == F64; }

template <typename Real>
std::string shortest(Real value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return {buffer, result.ptr};
}

std::string rangeText(ValueType type, uint64_t maxRaw) {
  if (type == F32) {
    const float max = std::numeric_limits<float>::max();
    return shortest(-max) + " to " + shortest(max);
  }
  if (type == F64) {
    const double max = std::numeric_limits<double>::max();
    return shortest(-max) + " to " + shortest(max);
  }
  const IntegerRange range = integerRange(type, maxRaw);
  return std::to_string(range.low) + " to " + std::to_string(range.high);
}

[[noreturn]] void notANumber(ValueType type, std::string_view text) {
  throw ValueError(
      ValueError::Kind::NotANumber, type, std::string(text),
      "'" + std::string(text) + "' is not a number of type " + std::string(valueTypeName(type)));
}

[[noreturn]] void outOfRange(ValueType type, const std::string& text, uint64_t maxRaw) {
  throw ValueError(ValueError::Kind::OutOfRange, type, text,
                   text + " is out of range for " + std::string(valueTypeName(type)) + " (" +
                       rangeText(type, maxRaw) + ")");
}

[[noreturn]] void wrongKind(ValueType type, const std::string& text, std::string_view why) {
  throw ValueError(ValueError::Kind::WrongKind, type, text,
                   text + " is " + std::string(why) + ", not a value of type " +
                       std::string(valueTypeName(type)));
}

uint16_t word(uint64_t element) { return static_cast<uint16_t>(element & 0xFFFFU); }

// The words of `elements` as one number, the first word lowest.
uint64_t joinWords(std::span<const uint64_t> elements) {
  uint64_t bits = 0;
  for (std::size_t i = elements.size(); i-- > 0;) bits = (bits << 16) | word(elements[i]);
  return bits;
}

std::vector<uint64_t> splitWords(uint64_t bits, uint32_t words) {
  std::vector<uint64_t> elements(words);
  for (uint64_t& element : elements) {
    element = bits & 0xFFFFU;
    bits >>= 16;
  }
  return elements;
}

// An integer checked against its type's range, as the two's complement bits of its words.
uint64_t integerBits(ValueType type, bool negative, uint64_t magnitude, const std::string& text,
                     uint64_t maxRaw) {
  const IntegerRange range = integerRange(type, maxRaw);
  if (negative) {
    const uint64_t most = range.low < 0 ? static_cast<uint64_t>(-(range.low + 1)) + 1 : 0;
    if (magnitude > most) outOfRange(type, text, maxRaw);
    return ~magnitude + 1;  // the two's complement; the type's words keep its low bits
  }
  if (magnitude > range.high) outOfRange(type, text, maxRaw);
  return magnitude;
}

std::vector<uint64_t> encodeInteger(ValueType type, bool negative, uint64_t magnitude,
                                    const std::string& text, uint64_t maxRaw) {
  const uint64_t bits = integerBits(type, negative, magnitude, text, maxRaw);
  if (type == Raw) return {bits};
  return splitWords(bits, type == Bit ? 1 : wordsPerValue(type));
}

std::vector<uint64_t> encodeFloat(ValueType type, double value, const std::string& text) {
  if (type == F64) return splitWords(std::bit_cast<uint64_t>(value), 4);
  // From half a unit above the largest float on, the conversion would round to infinity.
  constexpr double kFirstBeyondFloat = 0x1.ffffffp127;
  if (std::isfinite(value) && std::fabs(value) >= kFirstBeyondFloat) outOfRange(type, text, 0);
  return splitWords(std::bit_cast<uint32_t>(static_cast<float>(value)), 2);
}

// Decimal digits, or hexadecimal ones after 0x; none other, no sign.
bool parseMagnitude(std::string_view digits, uint64_t& magnitude, bool& tooLarge) {
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  if (digits.empty() || digits[0] == '+' || digits[0] == '-') return false;
  auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (error == std::errc::invalid_argument || end != digits.data() + digits.size()) return false;
  tooLarge = error == std::errc::result_out_of_range;
  return true;
}

Value integerValue(ValueType type, uint64_t bits) {
  switch (type) {
    case S16:
      return static_cast<int64_t>(static_cast<int16_t>(bits));
    case S32:
      return static_cast<int64_t>(static_cast<int32_t>(bits));
    default:
      return bits;
  }
}

}  // namespace

ValueError::ValueError(Kind kind, ValueType type, std::string text, const std::string& message)
    : std::invalid_argument(message), kind_(kind), type_(type), text_(std::move(text)) {}

std::span<const ValueTypeInfo> valueTypes() { return kTypes; }

std::optional<ValueType> findValueType(std::string_view name) {
  for (const ValueTypeInfo& info : kTypes)
    if (info.name == name) return info.type;
  return std::nullopt;
}

std::string_view valueTypeName(ValueType type) {
  return kTypes[static_cast<std::size_t>(type)].name;
}

std::string valueTypeList() {
  std::string list;
  for (const ValueTypeInfo& info : kTypes)
    list += (list.empty() ? "" : ", ") + std::string(info.name) + (info.type == Text ? "[N]" : "");
  return list;
}

uint32_t wordsPerValue(ValueType type) { return kTypes[static_cast<std::size_t>(type)].words; }

std::string valueRange(ValueType type) { return type == Text ? "" : rangeText(type, UINT64_MAX); }

Value decodeValue(ValueType type, std::span<const uint64_t> elements) {
  if (type == Text) return decodeText(elements, static_cast<uint32_t>(elements.size() * 2));
  const uint32_t words = std::max<uint32_t>(wordsPerValue(type), 1);
  if (elements.size() != words)
    throw std::invalid_argument("a value of type " + std::string(valueTypeName(type)) + " takes " +
                                std::to_string(words) + " elements, not " +
                                std::to_string(elements.size()));
  switch (type) {
    case Raw:
      return elements[0];
    case Bit:
      return elements[0] & 1U;
    case F32:
      return static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(joinWords(elements))));
    case F64:
      return std::bit_cast<double>(joinWords(elements));
    default:
      return integerValue(type, joinWords(elements));
  }
}

std::string decodeText(std::span<const uint64_t> elements, uint32_t bytes) {
  std::string text;
  for (uint32_t k = 0; k < bytes && k / 2 < elements.size(); ++k) {
    const auto byte = static_cast<char>(static_cast<uint8_t>(word(elements[k / 2]) >> (k % 2 * 8)));
    if (byte == '\0') break;
    text += byte;
  }
  return text;
}

std::vector<uint64_t> encodeValue(ValueType type, const Value& value, uint64_t maxRaw) {
  if (type == Text) {
    if (const auto* text = std::get_if<std::string>(&value)) return encodeText(*text, 0);
  }
  if (const auto* text = std::get_if<std::string>(&value))
    wrongKind(type, "'" + *text + "'", "a text");
  if (type == Text) wrongKind(type, "the number", "a number");
  if (const auto* real = std::get_if<double>(&value)) {
    if (isFloat(type)) return encodeFloat(type, *real, shortest(*real));
    if (!std::isfinite(*real) || std::trunc(*real) != *real)
      wrongKind(type, shortest(*real), "no integer");
    // An integral double: its magnitude, refused when it is beyond every integer type.
    if (std::fabs(*real) >= 18446744073709551616.0) outOfRange(type, shortest(*real), maxRaw);
    return encodeInteger(type, *real < 0, static_cast<uint64_t>(std::fabs(*real)), shortest(*real),
                         maxRaw);
  }
  if (const auto* number = std::get_if<int64_t>(&value)) {
    if (isFloat(type))
      return encodeFloat(type, static_cast<double>(*number), std::to_string(*number));
    const bool negative = *number < 0;
    const uint64_t magnitude =
        negative ? ~static_cast<uint64_t>(*number) + 1 : static_cast<uint64_t>(*number);
    return encodeInteger(type, negative, magnitude, std::to_string(*number), maxRaw);
  }
  const uint64_t number = std::get<uint64_t>(value);
  if (isFloat(type)) return encodeFloat(type, static_cast<double>(number), std::to_string(number));
  return encodeInteger(type, false, number, std::to_string(number), maxRaw);
}

std::vector<uint64_t> encodeText(std::string_view text, uint32_t bytes) {
  if (bytes != 0 && text.size() > bytes)
    throw ValueError(ValueError::Kind::TooLong, Text, std::string(text),
                     "a text of " + std::to_string(text.size()) + " bytes is longer than the " +
                         std::to_string(bytes) + " bytes of its tag");
  const std::size_t size = bytes == 0 ? text.size() : bytes;
  std::vector<uint64_t> elements((size + 1) / 2, 0);
  for (std::size_t k = 0; k < text.size(); ++k)
    elements[k / 2] |= static_cast<uint64_t>(static_cast<uint8_t>(text[k])) << (k % 2 * 8);
  return elements;
}

Value parseValue(ValueType type, std::string_view text, uint64_t maxRaw) {
  if (type == Text) return std::string(text);
  if (isFloat(type)) {
    double value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (!text.empty() && text[0] == '+') notANumber(type, text);
    auto [end, error] = std::from_chars(first, last, value);
    if (text.empty() || error == std::errc::invalid_argument || end != last) notANumber(type, text);
    if (error == std::errc::result_out_of_range) outOfRange(type, std::string(text), maxRaw);
    encodeFloat(type, value, std::string(text));  // the range check of f32
    return type == F32 ? static_cast<double>(static_cast<float>(value)) : value;
  }
  const bool negative = !text.empty() && text[0] == '-';
  uint64_t magnitude = 0;
  bool tooLarge = false;
  if (!parseMagnitude(negative ? text.substr(1) : text, magnitude, tooLarge))
    notANumber(type, text);
  if (tooLarge) outOfRange(type, std::string(text), maxRaw);
  const auto elements = encodeInteger(type, negative, magnitude, std::string(text), maxRaw);
  return type == Raw ? Value{elements[0]} : decodeValue(type, elements);
}

}  // namespace Morvane::tags
