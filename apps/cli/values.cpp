// The tool's side of device values: its option names, its messages, and the formatting.
#include "values.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <span>

#include "failure.h"

namespace Morvane::cli {
namespace {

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
    case ValueType::F64:
      return 16;
    default:
      return 1;
  }
}

// The tool's line for a value the tags library refuses.
UsageError usageError(const tags::ValueError& error, uint64_t maxRaw) {
  const std::string& text = error.text();
  const ValueType type = error.type();
  if (error.kind() == tags::ValueError::Kind::NotANumber) {
    if (type == ValueType::F32 || type == ValueType::F64)
      return UsageError("not a number: '" + text + "'");
    return UsageError("value is not a number: '" + text + "'");
  }
  if (error.kind() == tags::ValueError::Kind::OutOfRange) {
    const std::string range =
        type == ValueType::Raw ? "0 to " + std::to_string(maxRaw) : tags::valueRange(type);
    const bool real = type == ValueType::F32 || type == ValueType::F64;
    return UsageError("value '" + text + "' is out of range" +
                      (real ? " for " + typeName(type) : "") + " (" + range + ")");
  }
  return UsageError(error.what());
}

}  // namespace

const std::map<std::string, ValueType>& valueTypeNames() {
  static const std::map<std::string, ValueType> names{
      {"raw", ValueType::Raw},  {"s16", ValueType::S16}, {"u16", ValueType::U16},
      {"s32", ValueType::S32},  {"u32", ValueType::U32}, {"f32", ValueType::F32},
      {"text", ValueType::Text}};
  return names;
}

std::string typeName(ValueType type) { return std::string(tags::valueTypeName(type)); }

uint32_t elementsPerValue(ValueType type) { return tags::wordsPerValue(type); }

std::vector<Value> valuesFromElements(ValueType type, const std::vector<uint64_t>& elements) {
  std::vector<Value> values;
  if (type == ValueType::Text) {
    values.emplace_back(tags::decodeText(elements, static_cast<uint32_t>(elements.size() * 2)));
    return values;
  }
  const uint32_t step = std::max<uint32_t>(elementsPerValue(type), 1);
  if (elements.size() % step != 0)
    throw UsageError("type " + typeName(type) + " takes " + std::to_string(step) +
                     " elements a value: the count must be a multiple of " + std::to_string(step));
  const std::span<const uint64_t> all(elements);
  for (size_t i = 0; i < elements.size(); i += step)
    values.push_back(tags::decodeValue(type, all.subspan(i, step)));
  return values;
}

std::vector<uint64_t> elementsFromValues(ValueType type, const std::vector<std::string>& values,
                                         uint64_t maxRaw) {
  if (type == ValueType::Text) {
    std::string text;
    for (const std::string& value : values) text += (text.empty() ? "" : " ") + value;
    return tags::encodeText(text, 0);
  }
  std::vector<uint64_t> elements;
  for (const std::string& text : values) {
    try {
      const auto encoded = tags::encodeValue(type, tags::parseValue(type, text, maxRaw), maxRaw);
      elements.insert(elements.end(), encoded.begin(), encoded.end());
    } catch (const tags::ValueError& error) {
      throw usageError(error, maxRaw);
    }
  }
  return elements;
}

std::string formatValue(const Value& value, ValueType type, bool hex) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* real = std::get_if<double>(&value)) {
    char buffer[32];
    if (type == ValueType::F64) {
      if (hex) return hexDigits(std::bit_cast<uint64_t>(*real), 16);
      auto result = std::to_chars(buffer, buffer + sizeof buffer, *real);
      return {buffer, result.ptr};
    }
    const auto single = static_cast<float>(*real);
    if (hex) return hexDigits(std::bit_cast<uint32_t>(single), 8);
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
