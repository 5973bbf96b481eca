// A JSON text read into a tree that remembers where each value and key stood.
#include "json_document.h"

#include <iterator>
#include <vector>

#include "morvane/sim/scenario_error.h"

namespace Morvane::sim {

namespace {
using nlohmann::json;

// No scenario nests deeper than this; a deeper text is refused before it costs anything.
constexpr std::size_t maxDepth = 64;
// No array is longer than the largest device (a run of memory), and the arrays of a text hold no
// more values than the largest plant has cells; both are refused at the first value past them.
constexpr std::size_t maxArrayElements = std::size_t{1} << 20;
constexpr std::size_t maxArrayValues = std::size_t{1} << 24;

// An iterator over the text that counts the characters the parser has taken. The parser takes
// at most one character past a token (after a number), which is always blank space or a
// separator, so the next token starts at the first character after the count that is neither.
class CountingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator() = default;
  CountingIterator(const char* position, std::size_t* taken) : position_(position), taken_(taken) {}
  reference operator*() const { return *position_; }
  CountingIterator& operator++() {
    ++position_;
    ++*taken_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return position_ == other.position_; }

 private:
  const char* position_ = nullptr;
  std::size_t* taken_ = nullptr;
};

std::string withoutParserPrefix(const std::string& message) {
  // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..."
  const auto column = message.find("column ");
  if (column != std::string::npos) {
    const auto colon = message.find(": ", column);
    if (colon != std::string::npos) return message.substr(colon + 2);
  }
  const auto bracket = message.find("] ");
  return bracket == std::string::npos ? message : message.substr(bracket + 2);
}

class TreeBuilder {
 public:
  TreeBuilder(std::string_view text, const std::size_t& taken, JsonDocument& document)
      : text_(text), taken_(taken), document_(document) {}

  bool null() { return value(nullptr); }
  bool boolean(bool v) { return value(v); }
  bool number_integer(json::number_integer_t v) { return value(v); }
  bool number_unsigned(json::number_unsigned_t v) { return value(v); }
  bool number_float(json::number_float_t v, const json::string_t& /*text*/) { return value(v); }
  bool string(json::string_t& v) { return value(std::move(v)); }
  bool binary(json::binary_t& /*bytes*/) { return value(nullptr); }
  bool start_object(std::size_t /*elements*/) { return open(json::object()); }
  bool start_array(std::size_t /*elements*/) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(json::string_t& key) {
    const std::size_t start = tokenStart();
    Frame& frame = frames_.back();
    if (frame.node->contains(key)) {
      error_ = start;
      message_ = "duplicate key \"" + key + "\"";
      return false;
    }
    frame.key = std::move(key);
    document_.locator.addKey(frame.path + "/" + pathElement(frame.key), start);
    return true;
  }

  bool parse_error(std::size_t position, const std::string& /*token*/, const json::exception& e) {
    error_ = position == 0 ? 0 : position - 1;
    message_ = withoutParserPrefix(e.what());
    return false;
  }

  // Throws the error that stopped the parse, if any.
  void check() const {
    if (message_.empty()) return;
    document_.locator.failAtOffset(error_, message_);
  }

 private:
  struct Frame {
    json* node;
    std::string path;
    std::size_t index = 0;
    std::string key;
    std::vector<uint32_t>* elements = nullptr;  // the positions of an array's elements
  };

  std::size_t tokenStart() {
    std::size_t at = consumed_;
    while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\n' ||
                                 text_[at] == '\r' || text_[at] == ',' || text_[at] == ':')) {
      ++at;
    }
    consumed_ = taken_;
    return at;
  }

  // Places a new value in the tree and gives it its path and position; false, with the error
  // set, for a value past an array's limits.
  json* place(json v) {
    const std::size_t start = tokenStart();
    std::string path;
    json* node = nullptr;
    if (frames_.empty()) {
      document_.root = std::move(v);
      node = &document_.root;
      document_.locator.addValue(path, start);
    } else if (Frame& frame = frames_.back(); frame.node->is_array()) {
      if (frame.index == maxArrayElements) {
        return refuse(start, "expected at most " + std::to_string(maxArrayElements) +
                                 " elements in an array (no device holds more)");
      }
      if (!v.is_structured() && arrayValues_++ == maxArrayValues) {
        return refuse(start, "expected at most " + std::to_string(maxArrayValues) +
                                 " values in arrays in all (no plant holds more cells)");
      }
      // Only a container needs its path (its members' paths start with it); an element's
      // position is all the locator keeps of it.
      if (v.is_structured()) path = frame.path + "/" + std::to_string(frame.index);
      ++frame.index;
      frame.node->push_back(std::move(v));
      node = &frame.node->back();
      frame.elements->push_back(static_cast<uint32_t>(start));
    } else {
      path = frame.path + "/" + pathElement(frame.key);
      node = &((*frame.node)[frame.key] = std::move(v));
      document_.locator.addValue(path, start);
    }
    lastPath_ = std::move(path);
    return node;
  }

  json* refuse(std::size_t at, std::string what) {
    error_ = at;
    message_ = std::move(what);
    return nullptr;
  }

  bool value(json v) { return place(std::move(v)) != nullptr; }

  bool open(json container) {
    if (frames_.size() == maxDepth) {
      error_ = tokenStart();
      message_ = "nested more than " + std::to_string(maxDepth) + " deep";
      return false;
    }
    const bool array = container.is_array();
    json* node = place(std::move(container));
    if (node == nullptr) return false;
    frames_.push_back({node, lastPath_, 0, {}, nullptr});
    if (array) frames_.back().elements = &document_.locator.elementsOf(lastPath_);
    return true;
  }

  bool close() {
    tokenStart();
    frames_.pop_back();
    return true;
  }

  std::string_view text_;
  const std::size_t& taken_;
  JsonDocument& document_;
  std::vector<Frame> frames_;
  std::string lastPath_;
  std::size_t consumed_ = 0;
  std::size_t arrayValues_ = 0;
  std::size_t error_ = 0;
  std::string message_;
};
}  // namespace

ScenarioError::ScenarioError(std::string origin, std::size_t line, std::size_t column,
                             const std::string& what)
    : std::runtime_error(origin + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                         what),
      origin_(std::move(origin)),
      line_(line),
      column_(column) {}

std::string pathElement(std::string_view key) {
  std::string element;
  for (const char c : key) {
    if (c == '~') {
      element += "~0";
    } else if (c == '/') {
      element += "~1";
    } else {
      element += c;
    }
  }
  return element;
}

void Locator::failAtOffset(std::size_t offset, const std::string& what) const {
  std::size_t line = 1;
  std::size_t lineStart = 0;
  const std::size_t end = std::min(offset, text_.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (text_[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  throw ScenarioError(origin_, line, offset - lineStart + 1, what);
}

std::optional<std::size_t> Locator::positionOf(std::string_view path) const {
  if (const auto value = values_.find(path); value != values_.end()) return value->second;
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto array = elements_.find(path.substr(0, slash));
  if (array == elements_.end()) return std::nullopt;
  std::size_t index = 0;
  for (const char digit : path.substr(slash + 1)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    index = index * 10 + static_cast<std::size_t>(digit - '0');
    if (index >= array->second.size()) return std::nullopt;
  }
  if (slash + 1 == path.size()) return std::nullopt;
  return array->second[index];
}

void Locator::fail(std::string_view path, const std::string& what, bool atKey) const {
  if (text_.empty() && values_.empty() && elements_.empty()) {
    throw ScenarioError(origin_, 0, 0, std::string(path.empty() ? "/" : path) + ": " + what);
  }
  if (atKey) {
    if (const auto key = keys_.find(path); key != keys_.end()) failAtOffset(key->second, what);
  }
  std::string_view place = path;
  for (;;) {
    if (const auto position = positionOf(place)) failAtOffset(*position, what);
    if (place.empty()) failAtOffset(0, what);
    place = place.substr(0, place.rfind('/'));
  }
}

JsonDocument readJson(std::string_view text, std::string_view origin) {
  JsonDocument document{nullptr, Locator(std::string(origin), text)};
  std::size_t taken = 0;
  TreeBuilder builder(text, taken, document);
  const CountingIterator first(text.data(), &taken);
  const CountingIterator last(text.data() + text.size(), &taken);
  json::sax_parse(first, last, &builder, nlohmann::detail::input_format_t::json, true, false);
  builder.check();
  return document;
}

}  // namespace Morvane::sim
