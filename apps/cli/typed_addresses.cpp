// Reading typed addresses block by block, and showing their values.
#include "typed_addresses.h"

#include <algorithm>
#include <span>

#include "failure.h"

namespace Morvane::cli {

std::vector<tags::Address> parseAddresses(const std::vector<std::string>& texts) {
  std::vector<tags::Address> addresses;
  addresses.reserve(texts.size());
  for (const std::string& text : texts) {
    try {
      addresses.push_back(tags::parseAddress(text));
    } catch (const tags::AddressError& error) {
      throw UsageError(error.what());
    }
  }
  return addresses;
}

std::vector<Value> readAddress(Plc& plc, const tags::Address& address) {
  const std::string first = tags::deviceName(*address.family, address.number);
  std::vector<Value> values;
  if (address.bit) {
    // The bit of a word: the word, then its bit.
    const auto word = plc.read(first, 1, BlockForm{});
    values.emplace_back(static_cast<uint64_t>((word.at(0) >> *address.bit) & 1U));
    return values;
  }
  if (address.onBitDevice()) {
    // Points, as a block read of a bit device lays them: 16 to an element, the first in bit 0.
    const uint32_t points = address.extent();
    const auto elements = plc.read(first, points, BlockForm{});
    const std::span<const uint64_t> words(elements.data(), (points + 15) / 16);
    if (address.type == tags::ValueType::Bit) {
      for (uint32_t i = 0; i < points; ++i)
        values.emplace_back(static_cast<uint64_t>((words[i / 16] >> (i % 16)) & 1U));
      return values;
    }
    const uint32_t step = address.wordsPerItem();
    for (uint32_t i = 0; i < address.count; ++i)
      values.push_back(tags::decodeValue(address.type, words.subspan(size_t{i} * step, step)));
    return values;
  }
  const auto elements = plc.read(first, address.extent(), BlockForm{});
  if (address.type == tags::ValueType::Text) {
    values.emplace_back(tags::decodeText(elements, address.textBytes));
    return values;
  }
  const uint32_t step = address.wordsPerItem();
  const std::span<const uint64_t> all(elements);
  for (uint32_t i = 0; i < address.count; ++i)
    values.push_back(tags::decodeValue(address.type, all.subspan(size_t{i} * step, step)));
  return values;
}

std::vector<uint64_t> elementsToWrite(const tags::Address& address,
                                      const std::vector<std::string>& values, uint64_t maxRaw) {
  const std::string where = address.text() + ": ";
  if (address.type == tags::ValueType::Text) {
    std::string text;
    for (const std::string& value : values) text += (text.empty() ? "" : " ") + value;
    try {
      return tags::encodeText(text, address.textBytes);
    } catch (const tags::ValueError& error) {
      throw UsageError(where + error.what());
    }
  }
  if (values.size() != address.count)
    throw UsageError(where + "takes " + std::to_string(address.count) + " value" +
                     (address.count == 1 ? "" : "s") + ", not " + std::to_string(values.size()));
  std::vector<uint64_t> words = elementsFromValues(address.type, values, maxRaw);
  if (!address.onBitDevice() || address.bit) return words;
  std::vector<uint64_t> points(address.extent(), 0);
  if (address.type == tags::ValueType::Bit) {
    for (size_t i = 0; i < words.size(); ++i) points[i / 16] |= (words[i] & 1U) << (i % 16);
  } else {
    std::copy(words.begin(), words.end(), points.begin());
  }
  return points;
}

void writeAddress(Plc& plc, const tags::Address& address, const std::vector<uint64_t>& elements) {
  const std::string first = tags::deviceName(*address.family, address.number);
  if (address.bit) {
    uint64_t word = plc.read(first, 1, BlockForm{}).at(0);
    const uint64_t mask = uint64_t{1} << *address.bit;
    word = elements.at(0) != 0 ? word | mask : word & ~mask;
    plc.write(first, {word}, BlockForm{});
    return;
  }
  plc.write(first, elements, BlockForm{});
}

std::string shownValues(const std::vector<Value>& values, tags::ValueType type, bool hex) {
  std::string shown;
  for (const Value& value : values)
    shown += (shown.empty() ? "" : " ") + formatValue(value, type, hex);
  return shown;
}

nlohmann::ordered_json jsonValues(const std::vector<Value>& values, bool array) {
  auto json = [](const Value& value) {
    return std::visit([](const auto& v) { return nlohmann::ordered_json(v); }, value);
  };
  if (!array && values.size() == 1) return json(values.front());
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Value& value : values) list.push_back(json(value));
  return list;
}

}  // namespace Morvane::cli
