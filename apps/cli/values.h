// How the tool shows and takes device values: the types and their encoding are the tags
// library's (<morvane/tags/values.h>); the tool keeps its option names, its messages and the
// formatting of values for people.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <morvane/tags/values.h>

namespace Morvane::cli {

using ValueType = tags::ValueType;
using Value = tags::Value;

// The names users type for --type.
const std::map<std::string, ValueType>& valueTypeNames();
std::string typeName(ValueType type);

// Elements one value of the type takes; 0 for text, which takes the elements it needs.
uint32_t elementsPerValue(ValueType type);

// Reads elements as values of the type (the word order and text rules of tags/values.h; text
// ends at its first NUL). Throws UsageError when the count does not fit the type.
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

}  // namespace Morvane::cli
