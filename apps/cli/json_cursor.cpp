// Reading a JSON text a character at a time, with the places of its tokens.
#include "json_cursor.h"

namespace Morvane::cli {
namespace {

bool isBlankOrSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ':';
}
bool isBracket(char c) { return c == '{' || c == '}' || c == '[' || c == ']'; }

}  // namespace

void JsonCursor::startToken(const TextPlace& at, bool value) {
  previousStart_ = tokenStart_;
  tokenStart_ = at;
  if (value) {
    stretchStart_ = at;
    stretch_ = 0;
  }
}

void JsonCursor::take() {
  const char c = peek();
  source_.sbumpc();
  lastCharacter_ = c;
  last_ = next_;
  if (c == '\n') {
    ++next_.line;
    next_.column = 1;
  } else {
    ++next_.column;
  }
  lastWasBracket_ = false;
  if (inString_) {
    if (escaped_) {
      escaped_ = false;
    } else if (c == '\\') {
      escaped_ = true;
    } else if (c == '"') {
      inString_ = false;
    }
  } else if (c == '"') {
    startToken(last_, true);
    inString_ = true;
    inWord_ = false;
  } else if (isBlankOrSeparator(c)) {
    inWord_ = false;
  } else if (isBracket(c)) {
    startToken(last_, false);
    inWord_ = false;
    lastWasBracket_ = true;
  } else if (!inWord_) {
    startToken(last_, true);
    inWord_ = true;
  }
  if (++stretch_ > kMaxStretch) throw StretchTooLong(stretchStart_);
}

}  // namespace Morvane::cli
