// How device elements are shown and entered: the element as the server gives it, or words read
// as signed or unsigned 16 or 32 bits, a 32-bit float over two words, or text over words.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Morvane::cli {

enum class ValueType { Raw, S16, U16, S32, U32, F32, Text };

// The names users type, for the option's choices.
const std::map<std::string, ValueType>& valueTypeNames();
std::string valueTypeName(ValueType type);

// Elements one value of the type takes; 0 for text, which takes the elements it needs.
uint32_t elementsPerValue(ValueType type);

// One value as it is shown: a signed or unsigned number, a float or a text.
using Value = std::variant<int64_t, uint64_t, double, std::string>;

// Reads elements as values of the type. Words are the low 16 bits of each element; a 32-bit
// value has its low word first; text has two characters to a word, the first in the low byte,
// and ends at its first NUL. Throws UsageError when the count does not fit the type.
std::vector<Value> valuesFromElements(ValueType type, const std::vector<uint64_t>& elements);

// Turns the user's values into elements. Numbers are decimal, or hexadecimal after 0x; each
// must fit the type (Raw: maxRaw). Text is the values joined by single spaces, two characters
// to an element, a NUL-padded last one for an odd length. Throws UsageError naming the value that
// does not fit.
std::vector<uint64_t> elementsFromValues(ValueType type, const std::vector<std::string>& values,
                                         uint64_t maxRaw);

// A value for people: decimal, or with hex the number's bits in hexadecimal (0x prefix, the
// width of the type); floats in the shortest form that reads back the same; text unchanged.
std::string formatValue(const Value& value, ValueType type, bool hex);

// A number the user typed: decimal, or hexadecimal after 0x; std::nullopt-like failure is a
// UsageError naming what.
uint64_t parseUnsigned(std::string_view text, uint64_t max, std::string_view what);
int64_t parseSigned(std::string_view text, int64_t min, int64_t max, std::string_view what);

}  // namespace Morvane::cli
