// Parsing and writing typed addresses.
#include <morvane/tags/address.h>

#include <limits>

namespace Morvane::tags {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The value of one digit in `radix`, or radix itself for a character that is no such digit.
uint32_t digitValue(char c, uint32_t radix) {
  uint32_t value = radix;
  if (c >= '0' && c <= '9') value = static_cast<uint32_t>(c - '0');
  const char l = lower(c);
  if (l >= 'a' && l <= 'f') value = static_cast<uint32_t>(l - 'a') + 10;
  return value < radix ? value : radix;
}

// A cursor over the text that reports faults at its position.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool atEnd() const { return at_ == text_.size(); }
  char peek() const { return atEnd() ? '\0' : text_[at_]; }
  std::size_t at() const { return at_; }
  bool take(char c) {
    if (peek() != c || atEnd()) return false;
    ++at_;
    return true;
  }
  std::string_view rest() const { return text_.substr(at_); }
  void skip(std::size_t n) { at_ += n; }

  [[noreturn]] void fail(const std::string& expected) const { failAt(at_, expected); }
  [[noreturn]] void failAt(std::size_t at, const std::string& expected) const {
    throw AddressError(text_, at + 1, expected);
  }

  // A number of at least one digit in radix; at most `max`.
  uint32_t number(uint32_t radix, uint64_t max, const std::string& what) {
    const std::size_t start = at_;
    uint64_t value = 0;
    while (!atEnd() && digitValue(peek(), radix) < radix) {
      value = value * radix + digitValue(peek(), radix);
      if (value > max) failAt(start, what + " of at most " + std::to_string(max));
      ++at_;
    }
    if (at_ == start) fail(what);
    return static_cast<uint32_t>(value);
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

std::string familyList() {
  std::string list;
  for (const DeviceFamily& family : deviceFamilies())
    list += (list.empty() ? "" : ", ") + std::string(family.name);
  return list;
}

// The family's letters at the start: two-letter families first, so that SM4 is SM and not S; no
// one-letter family and a hexadecimal digit spell a two-letter one, so the order decides nothing
// else.
const DeviceFamily* readFamily(Reader& reader) {
  for (const std::size_t letters : {std::size_t{2}, std::size_t{1}}) {
    if (reader.rest().size() < letters) continue;
    if (const DeviceFamily* family = findDeviceFamily(reader.rest().substr(0, letters))) {
      reader.skip(letters);
      return family;
    }
  }
  reader.fail("a device (" + familyList() + ")");
}

ValueType readType(Reader& reader) {
  const std::size_t start = reader.at();
  std::string name;
  while (!reader.atEnd() && reader.peek() != '[') {
    name += lower(reader.peek());
    reader.skip(1);
  }
  const auto type = findValueType(name);
  if (!type) reader.failAt(start, "a type (" + valueTypeList() + ")");
  return *type;
}

std::string numberText(uint32_t value) { return std::to_string(value); }

// What an address covers, computed wide so that no count wraps.
uint64_t wideExtent(const Address& address) {
  if (address.onBitDevice() && address.type == ValueType::Bit) return address.count;
  const uint64_t words = uint64_t{address.count} * address.wordsPerItem();
  return address.onBitDevice() ? words * 16 : words;
}

// ".F" after a word device: the bit of the word, one hexadecimal digit, and nothing after it.
void readBitOfWord(Reader& reader, Address& address) {
  if (address.onBitDevice())
    reader.fail("':' or the end: " + std::string(address.family->name) +
                " is a bit device, whose points need no '.'");
  reader.skip(1);
  const uint32_t bit = digitValue(reader.peek(), 16);
  if (reader.atEnd() || bit == 16) reader.fail("a bit number 0 to F");
  reader.skip(1);
  address.bit = static_cast<uint8_t>(bit);
  address.type = ValueType::Bit;
  if (!reader.atEnd()) reader.fail("the end after the bit of a word");
}

// "[N]" after a type: the values of an array, or the bytes of a text.
void readCount(Reader& reader, Address& address) {
  const bool isText = address.type == ValueType::Text;
  const std::size_t countAt = reader.at();
  const uint32_t count = reader.number(10, std::numeric_limits<uint32_t>::max(),
                                       isText ? "the text's bytes" : "a count");
  if (count == 0)
    reader.failAt(countAt, isText ? "a text of at least 1 byte" : "a count of at least 1");
  if (!reader.take(']')) reader.fail("']'");
  if (isText) {
    address.textBytes = count;
  } else {
    address.count = count;
    address.array = true;
  }
}

// The type after ':' and its count; returns where the count stands (or would stand).
std::size_t readTypeAndCount(Reader& reader, Address& address) {
  const std::string_view family = address.family->name;
  const std::size_t typeAt = reader.at();
  address.type = readType(reader);
  if (address.type == ValueType::Bit && !address.onBitDevice())
    reader.failAt(typeAt, "a word type: " + std::string(family) +
                              " is a word device, whose bits are written " + std::string(family) +
                              "100.F");
  const std::size_t countAt = reader.at();
  if (reader.take('[')) {
    readCount(reader, address);
  } else if (address.type == ValueType::Text) {
    reader.fail("'[' and the text's bytes: text[N]");
  }
  if (!reader.atEnd()) reader.fail("the end of the address");
  return countAt;
}

}  // namespace

AddressError::AddressError(std::string_view text, std::size_t position, const std::string& expected)
    : std::invalid_argument("'" + std::string(text) + "' at character " + std::to_string(position) +
                            ": expected " + expected),
      position_(position),
      expected_(expected) {}

uint32_t Address::wordsPerItem() const {
  if (type == ValueType::Text) return (textBytes + 1) / 2;
  if (bit) return 1;
  if (type == ValueType::Bit) return 0;
  return wordsPerValue(type);
}

uint32_t Address::extent() const { return static_cast<uint32_t>(wideExtent(*this)); }

std::string Address::text() const {
  std::string out = deviceName(*family, number);
  if (bit) return out + "." + "0123456789ABCDEF"[*bit];
  const ValueType implicit = onBitDevice() ? ValueType::Bit : ValueType::U16;
  if (type == ValueType::Text) return out + ":text[" + numberText(textBytes) + "]";
  if (type != implicit || array) out += ":" + std::string(valueTypeName(type));
  if (array) out += "[" + numberText(count) + "]";
  return out;
}

Address parseAddress(std::string_view text) {
  Reader reader(text);
  Address address;
  address.family = readFamily(reader);
  const DeviceFamily& family = *address.family;
  const std::string numbering = family.radix == 16 ? "a hexadecimal number" : "a decimal number";
  address.number = reader.number(family.radix, std::numeric_limits<uint32_t>::max(),
                                 numbering + " after " + std::string(family.name));
  address.type = address.onBitDevice() ? ValueType::Bit : ValueType::U16;
  std::size_t placeOfSize = 0;
  if (reader.peek() == '.') {
    readBitOfWord(reader, address);
  } else if (reader.take(':')) {
    placeOfSize = readTypeAndCount(reader, address);
  } else if (!reader.atEnd()) {
    reader.fail("'.', ':' or the end after the device number");
  }
  if (uint64_t{address.number} + wideExtent(address) > family.size)
    reader.failAt(placeOfSize, "an address within " + std::string(family.name) + " (" +
                                   deviceName(family, 0) + " to " +
                                   deviceName(family, family.size - 1) + ")");
  return address;
}

}  // namespace Morvane::tags
