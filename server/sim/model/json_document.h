// A JSON text read into a tree that remembers where each value and key stood, so that a check of
// the tree can report "FILE:LINE:COLUMN: what was expected".
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Morvane::sim {

// Turns a path into the tree ("/cpus/0/model") into a position and raises the scenario error
// there. Without a text (a plant described in code) the path itself names the place.
class Locator {
 public:
  explicit Locator(std::string origin) : origin_(std::move(origin)) {}
  // Over `text`, which must outlive the locator (a text can be as large as a scenario file).
  Locator(std::string origin, std::string_view text) : origin_(std::move(origin)), text_(text) {}

  // Throws ScenarioError at the value (or, with `atKey`, at the key) that `path` names, or at the
  // nearest enclosing value that has a position.
  [[noreturn]] void fail(std::string_view path, const std::string& what, bool atKey = false) const;
  [[noreturn]] void failAtOffset(std::size_t offset, const std::string& what) const;

  void addValue(std::string path, std::size_t offset) { values_[std::move(path)] = offset; }
  void addKey(std::string path, std::size_t offset) { keys_[std::move(path)] = offset; }
  // The positions of the elements of the array at `path`, element i at i: four bytes an
  // element, so that a run of memory costs no path text per cell.
  std::vector<uint32_t>& elementsOf(const std::string& path) { return elements_[path]; }

 private:
  std::optional<std::size_t> positionOf(std::string_view path) const;

  std::string origin_;
  std::string_view text_;
  std::map<std::string, std::size_t, std::less<>> values_;
  std::map<std::string, std::size_t, std::less<>> keys_;
  std::map<std::string, std::vector<uint32_t>, std::less<>> elements_;
};

// One element of a path, escaped as a JSON pointer escapes it.
std::string pathElement(std::string_view key);

struct JsonDocument {
  nlohmann::json root;
  Locator locator;
};

// Reads a JSON text, which must outlive the document's locator; a syntax error, a duplicate key, a
// text nested too deep, an array of more than 1048576 elements (no device holds more cells) or more
// than 16777216 values in arrays in all (no plant holds more cells) throws ScenarioError at its
// place, as soon as the parser reaches it: what a text costs while it is read is bounded by these
// limits, not by the text.
JsonDocument readJson(std::string_view text, std::string_view origin);

}  // namespace Morvane::sim
