// A JSON text read from a stream one character at a time for the JSON library's event parser,
// knowing the line and column of each token, and refusing a stretch of text so long that the
// parser would have to hold it (its buffers keep a token and the blank space before it).
#pragma once

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <streambuf>

namespace Morvane::cli {

// A place in the text, counted from 1; the column counts bytes.
struct TextPlace {
  std::size_t line = 1;
  std::size_t column = 1;
};

class JsonCursor {
 public:
  // The longest stretch from the start of one value or key to the next: a longer value, or a
  // longer run of blank space and punctuation, is refused while it is read.
  static constexpr std::size_t kMaxStretch = 4096;

  // Thrown by take() at the first character past kMaxStretch; `at` is where the stretch began.
  class StretchTooLong : public std::runtime_error {
   public:
    explicit StretchTooLong(const TextPlace& place)
        : std::runtime_error("a stretch of JSON text too long"), at(place) {}
    TextPlace at;
  };

  explicit JsonCursor(std::streambuf& source) : source_(source) {}

  bool atEnd() const { return source_.sgetc() == std::char_traits<char>::eof(); }
  char peek() const { return std::char_traits<char>::to_char_type(source_.sgetc()); }
  void take();

  // Where the value that the parser has just given began. A number is known only once the
  // character after it has been read, which may itself begin a token (a bracket).
  TextPlace valueStart(bool number) const {
    return number && lastWasBracket_ ? previousStart_ : tokenStart_;
  }
  // The last character read and its place, and the place after it.
  char lastCharacter() const { return lastCharacter_; }
  TextPlace lastRead() const { return last_; }
  TextPlace nextPlace() const { return next_; }

  // The iterator the parser reads with; a default-made one is the end.
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    Iterator() = default;
    explicit Iterator(JsonCursor& cursor) : cursor_(&cursor) {}
    char operator*() const { return cursor_->peek(); }
    Iterator& operator++() {
      cursor_->take();
      return *this;
    }
    bool operator==(const Iterator& other) const { return ended() == other.ended(); }
    bool operator!=(const Iterator& other) const { return !(*this == other); }

   private:
    bool ended() const { return cursor_ == nullptr || cursor_->atEnd(); }
    JsonCursor* cursor_ = nullptr;
  };

 private:
  void startToken(const TextPlace& at, bool value);

  std::streambuf& source_;
  TextPlace next_;  // of the character to be read
  TextPlace last_;  // of the character read last
  TextPlace tokenStart_, previousStart_, stretchStart_;
  std::size_t stretch_ = 0;
  bool inString_ = false;
  bool escaped_ = false;
  bool inWord_ = false;  // inside a number or a literal (true, false, null)
  bool lastWasBracket_ = false;
  char lastCharacter_ = '\0';
};

}  // namespace Morvane::cli
