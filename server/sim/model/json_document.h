// A JSON text read into a tree that remembers where each value and key stood, so that a check of
// the tree can report "FILE:LINE:COLUMN: what was expected".
#pragma once

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace Morvane::sim {

// Turns a path into the tree ("/cpus/0/model") into a position and raises the scenario error
// there. Without a text (a plant described in code) the path itself names the place.
class Locator {
 public:
  explicit Locator(std::string origin) : origin_(std::move(origin)) {}
  Locator(std::string origin, std::string text)
      : origin_(std::move(origin)), text_(std::move(text)) {}

  // Throws ScenarioError at the value (or, with `atKey`, at the key) that `path` names, or at the
  // nearest enclosing value that has a position.
  [[noreturn]] void fail(std::string_view path, const std::string& what, bool atKey = false) const;
  [[noreturn]] void failAtOffset(std::size_t offset, const std::string& what) const;

  void addValue(std::string path, std::size_t offset) { values_[std::move(path)] = offset; }
  void addKey(std::string path, std::size_t offset) { keys_[std::move(path)] = offset; }

 private:
  std::string origin_;
  std::string text_;
  std::map<std::string, std::size_t, std::less<>> values_;
  std::map<std::string, std::size_t, std::less<>> keys_;
};

// One element of a path, escaped as a JSON pointer escapes it.
std::string pathElement(std::string_view key);

struct JsonDocument {
  nlohmann::json root;
  Locator locator;
};

// Reads a JSON text; a syntax error, a duplicate key or a text nested too deep throws
// ScenarioError at its place.
JsonDocument readJson(std::string_view text, std::string_view origin);

}  // namespace Morvane::sim
