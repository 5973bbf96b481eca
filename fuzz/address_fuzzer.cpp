// The tags library's parsers of what people type, and its codings of values into words: an
// address either parses into one that reads back to itself, or is refused with an AddressError
// whose position lies within the text or just past it; a value of each type is parsed, or
// refused with a ValueError that names the text and its type (and the type's range when out of
// range); a parsed integer is the number its digits say; a parsed value encodes into the words of
// its type and is offered to every other type (a conversion gives that type's words or a
// ValueError); the input's bytes as words decode into a value of each type that encodes back into
// the same words; and the input as a text encodes into a tag's bytes and decodes back.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <morvane/tags/address.h>
#include <morvane/tags/values.h>

using namespace Morvane::tags;

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

// The words one value of the type takes: one for raw and bit.
std::size_t wordsOf(const ValueTypeInfo& info) { return info.words == 0 ? 1 : info.words; }

void checkError(const ValueError& error, ValueType type) {
  check(error.type() == type);
  if (error.kind() == ValueError::Kind::OutOfRange && type != ValueType::Raw) {
    check(std::string_view(error.what()).find(valueRange(type)) != std::string_view::npos);
  }
}

void checkAddress(std::string_view text) {
  try {
    const Address address = parseAddress(text);
    check(parseAddress(address.text()) == address);
    check(uint64_t{address.number} + address.extent() <= address.family->size);
  } catch (const AddressError& error) {
    check(error.position() >= 1 && error.position() <= text.size() + 1);
  }
}

// `value` as a value of every type: that type's words, or a ValueError of that type.
void convert(const Value& value) {
  for (const ValueTypeInfo& info : valueTypes()) {
    try {
      const auto words = encodeValue(info.type, value);
      if (info.type != ValueType::Text) check(words.size() == wordsOf(info));
    } catch (const ValueError& error) {
      checkError(error, info.type);
    }
  }
  try {
    (void)encodeValue(ValueType::Raw, value, 0xFFFF);
  } catch (const ValueError& error) {
    checkError(error, ValueType::Raw);
  }
}

// Whether a parsed integer is the number that the text's decimal digits say (a text that is no
// plain decimal number of 64 bits is not checked here).
bool isTheNumber(const Value& value, std::string_view text) {
  const char* const last = text.data() + text.size();
  int64_t number = 0;
  if (const auto [end, error] = std::from_chars(text.data(), last, number);
      error == std::errc() && end == last) {
    if (const auto* got = std::get_if<int64_t>(&value)) return *got == number;
    const auto* got = std::get_if<uint64_t>(&value);
    return got != nullptr && number >= 0 && *got == static_cast<uint64_t>(number);
  }
  uint64_t large = 0;
  if (const auto [end, error] = std::from_chars(text.data(), last, large);
      error == std::errc() && end == last) {
    const auto* got = std::get_if<uint64_t>(&value);
    return got != nullptr && *got == large;
  }
  return true;
}

void checkValues(std::string_view text) {
  for (const ValueTypeInfo& info : valueTypes()) {
    try {
      const Value value = parseValue(info.type, text);
      if (info.type == ValueType::Text) {
        check(std::get<std::string>(value) == text);
      } else {
        check(encodeValue(info.type, value).size() == wordsOf(info));
        if (info.type != ValueType::F32 && info.type != ValueType::F64) {
          check(isTheNumber(value, text));
        }
      }
      convert(value);
    } catch (const ValueError& error) {
      checkError(error, info.type);
      check(error.text() == text);
    }
  }
}

// The input's bytes as words, low byte first; `count` of them from word `first` on, 0 past the
// input's end.
std::vector<uint64_t> wordsAt(std::string_view bytes, std::size_t first, std::size_t count) {
  std::vector<uint64_t> words(count, 0);
  for (std::size_t i = 0; i < 2 * count; ++i) {
    const std::size_t at = 2 * first + i;
    if (at < bytes.size()) words[i / 2] |= uint64_t{static_cast<uint8_t>(bytes[at])} << (i % 2 * 8);
  }
  return words;
}

bool isNan(const Value& value) {
  const auto* real = std::get_if<double>(&value);
  return real != nullptr && std::isnan(*real);
}

void checkWords(std::string_view bytes) {
  for (const ValueTypeInfo& info : valueTypes()) {
    if (info.type == ValueType::Text) continue;
    const auto words = wordsAt(bytes, 0, wordsOf(info));
    const Value value = decodeValue(info.type, words);
    // A NaN's payload may change on its way through the floating-point unit.
    if (isNan(value)) continue;
    auto expected = words;
    if (info.type == ValueType::Bit) expected[0] &= 1U;
    check(encodeValue(info.type, value) == expected);
    try {
      (void)decodeValue(info.type, wordsAt(bytes, 0, wordsOf(info) + 1));
      std::abort();
    } catch (const ValueError&) {
      std::abort();
    } catch (const std::invalid_argument&) {
    }
  }
  // A text read from words and written back into as many bytes gives the same words up to its
  // end (the first NUL), and NUL bytes after it.
  const auto count = static_cast<uint32_t>(bytes.size() / 2);
  const auto words = wordsAt(bytes, 0, count);
  const std::string text = decodeText(words, 2 * count);
  check(text.size() <= 2 * count && text.find('\0') == std::string::npos);
  check(decodeText(encodeText(text, 2 * count), 2 * count) == text);
  check(std::get<std::string>(decodeValue(ValueType::Text, words)) == text);
}

// The input as a text of a tag: into exactly its bytes and back, and refused by a tag one byte
// too short.
void checkText(std::string_view text) {
  const auto bytes = static_cast<uint32_t>(text.size());
  const auto words = encodeText(text, bytes);
  check(words.size() == (text.size() + 1) / 2);
  check(decodeText(words, bytes) == text.substr(0, text.find('\0')));
  if (bytes == 0) return;
  try {
    (void)encodeText(text, bytes - 1);
    check(bytes == 1);  // bytes 0 takes the text's own length
  } catch (const ValueError& error) {
    check(error.kind() == ValueError::Kind::TooLong && error.text() == text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkAddress(text);
  checkValues(text);
  checkWords(text);
  checkText(text);
  return 0;
}
