// Typed addresses on the command line (D100:f32, M0, ZR0:u32[8], D100.F, D0:text[8]): parsed by
// the tags library, each read as one block through the tool's connection and decoded by the
// tags library; the tool keeps the formatting.
#pragma once

#include <string>
#include <vector>

#include <morvane/tags/address.h>
#include <nlohmann/json.hpp>

#include "plc.h"
#include "values.h"

namespace Morvane::cli {

// The addresses of texts; a UsageError naming the first that is no address.
std::vector<tags::Address> parseAddresses(const std::vector<std::string>& texts);

// An address's values: one, or one per element of an array.
std::vector<Value> readAddress(Plc& plc, const tags::Address& address);

// The elements a write of the typed values takes at the address, in the form writeAddress sends:
// words of a word device; for a bit device, 16 points to an element (then zero elements up to
// one per point, as a block write of points takes them); the bit's 0 or 1 for the bit of a word.
// A UsageError for a count of values other than the address's, or a value its type does not take.
std::vector<uint64_t> elementsToWrite(const tags::Address& address,
                                      const std::vector<std::string>& values, uint64_t maxRaw);
// Writes them; the bit of a word by reading the word and writing it back with the bit set or
// cleared.
void writeAddress(Plc& plc, const tags::Address& address, const std::vector<uint64_t>& elements);

// The values for people: one value as formatValue shows it, several joined by spaces.
std::string shownValues(const std::vector<Value>& values, tags::ValueType type, bool hex);
// The values as JSON: one value, or a list for an array.
nlohmann::ordered_json jsonValues(const std::vector<Value>& values, bool array);

}  // namespace Morvane::cli
