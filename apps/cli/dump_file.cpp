// Writing the dump file, and reading it back as the parser goes, refusing at the first value
// that is wrong or past a limit.
#include "dump_file.h"

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>

#include "failure.h"
#include "json_cursor.h"

namespace Morvane::cli {
namespace {

using nlohmann::json;

constexpr const char* kFormat = "morvane-dump";
constexpr int kVersion = 1;
constexpr uint64_t kLargestElement = 0xFFFF;

enum class Key { None, Format, Version, Device, BitDevice, Elements };

struct KeyName {
  const char* name;
  Key key;
};
constexpr std::array<KeyName, 5> kKeys{{{"format", Key::Format},
                                        {"version", Key::Version},
                                        {"device", Key::Device},
                                        {"bitDevice", Key::BitDevice},
                                        {"elements", Key::Elements}}};

// The parser's events for one dump file. Each refusal throws UsageError at the place of the
// value (or key) that is wrong, so nothing past it is read.
class DumpReader {
 public:
  DumpReader(const JsonCursor& cursor, const std::string& origin, DumpFile& dump)
      : cursor_(cursor), origin_(origin), dump_(dump) {}

  bool null() { return value("null"); }
  bool boolean(bool v) {
    if (key_ == Key::BitDevice && depth_ == 1) {
      dump_.bitDevice = v;
      return true;
    }
    return value(v ? "true" : "false");
  }
  bool number_integer(json::number_integer_t v) {
    if (v >= 0) return number_unsigned(static_cast<json::number_unsigned_t>(v));
    return number(std::to_string(v));
  }
  bool number_unsigned(json::number_unsigned_t v) {
    if (inElements()) {
      if (dump_.elements.size() == DumpFile::kMaxElements)
        fail(true, "more than " + std::to_string(DumpFile::kMaxElements) + " elements");
      if (v > kLargestElement)
        fail(true, "\"elements\" holds " + std::to_string(v) + ", past a 16-bit word (0 to 65535)");
      dump_.elements.push_back(v);
      return true;
    }
    if (key_ == Key::Version && depth_ == 1) {
      if (v != kVersion) fail(true, "dump file version " + std::to_string(v) + " is not 1");
      version_ = true;
      return true;
    }
    return number(std::to_string(v));
  }
  bool number_float(json::number_float_t /*v*/, const json::string_t& text) { return number(text); }
  bool string(json::string_t& text) {
    if (depth_ == 1 && key_ == Key::Format) {
      if (text != kFormat) notADumpFile(false);
      format_ = true;
      return true;
    }
    if (depth_ == 1 && key_ == Key::Device) {
      if (text.empty() || text.size() > DumpFile::kMaxDeviceName) deviceMustBeAName(false);
      dump_.device = text;
      return true;
    }
    return value("a text");
  }
  bool binary(json::binary_t& /*bytes*/) { return value("bytes"); }

  bool start_object(std::size_t /*elements*/) {
    if (depth_ != 0) return value("an object");
    depth_ = 1;
    return true;
  }
  bool end_object() {
    const TextPlace end = cursor_.valueStart(false);
    if (!format_) fail(end, R"(not a dump file (no "format": "morvane-dump"))");
    if (!version_) fail(end, R"(not a dump file (no "version": 1))");
    if (dump_.device.empty()) deviceMustBeAName(end);
    if (dump_.elements.empty()) elementsMustBeNumbers(end);
    depth_ = 0;
    return true;
  }
  bool start_array(std::size_t /*elements*/) {
    if (depth_ != 1 || key_ != Key::Elements) return value("a list");
    depth_ = 2;
    return true;
  }
  bool end_array() {
    if (dump_.elements.empty()) elementsMustBeNumbers(cursor_.valueStart(false));
    depth_ = 1;
    return true;
  }

  bool key(json::string_t& name) {
    key_ = Key::None;
    for (const KeyName& known : kKeys)
      if (name == known.name) key_ = known.key;
    if (key_ == Key::None)
      fail(false, "unknown key \"" + name +
                      "\" (a dump file holds format, version, device, bitDevice and elements)");
    const auto bit = static_cast<unsigned>(key_);
    if ((seen_ & (1U << bit)) != 0) fail(false, "duplicate key \"" + name + "\"");
    seen_ |= 1U << bit;
    return true;
  }

  // The parser stops at the character that no JSON text can have there, or at the end.
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const json::exception& error) {
    if (std::string_view(error.what()).find("unexpected end of input") != std::string_view::npos)
      fail(cursor_.nextPlace(), "not JSON: the file ends before the document does");
    const auto c = static_cast<unsigned char>(cursor_.lastCharacter());
    char shown[8];
    std::snprintf(shown, sizeof shown, c < 0x20 || c >= 0x7F ? "\\x%02X" : "%c", c);
    fail(cursor_.lastRead(), std::string("not JSON: unexpected '") + shown + "'");
  }

 private:
  bool inElements() const { return depth_ == 2; }

  [[noreturn]] void fail(const TextPlace& at, const std::string& what) const {
    throw UsageError(origin_ + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                     ": " + what);
  }
  [[noreturn]] void fail(bool number, const std::string& what) const {
    fail(cursor_.valueStart(number), what);
  }
  [[noreturn]] void notADumpFile(bool number) const {
    fail(number, R"(not a dump file (no "format": "morvane-dump"))");
  }
  template <class Where>
  [[noreturn]] void deviceMustBeAName(const Where& at) const {
    fail(at, "\"device\" must be a device name of 1 to " +
                 std::to_string(DumpFile::kMaxDeviceName) + " characters");
  }
  template <class Where>
  [[noreturn]] void elementsMustBeNumbers(const Where& at) const {
    fail(at, "\"elements\" must be a list of at least one number from 0 to 65535");
  }

  // A number where none belongs, or one that is not a whole number from 0 up.
  bool number(const std::string& text) {
    if (inElements()) fail(true, "\"elements\" holds " + text + ", not a number from 0 to 65535");
    return misplaced(true);
  }
  // Any other value: `kind` names it.
  bool value(const std::string& kind) {
    if (inElements()) fail(false, "\"elements\" holds " + kind + ", not a number from 0 to 65535");
    return misplaced(false);
  }
  // A value that is not what its key takes, or a document that is not an object.
  bool misplaced(bool number) {
    switch (depth_ == 0 ? Key::None : key_) {
      case Key::None:
      case Key::Format:
        notADumpFile(number);
      case Key::Version:
        fail(number, R"(not a dump file ("version" must be 1))");
      case Key::Device:
        deviceMustBeAName(number);
      case Key::BitDevice:
        fail(number, "\"bitDevice\" must be true or false");
      case Key::Elements:
        elementsMustBeNumbers(number);
    }
    return false;
  }

  const JsonCursor& cursor_;
  const std::string& origin_;
  DumpFile& dump_;
  int depth_ = 0;  // 1 in the document, 2 in its elements
  Key key_ = Key::None;
  unsigned seen_ = 0;  // a bit per key
  bool format_ = false;
  bool version_ = false;
};

}  // namespace

std::string DumpFile::toJson() const {
  nlohmann::ordered_json document;
  document["format"] = kFormat;
  document["version"] = kVersion;
  document["device"] = device;
  document["bitDevice"] = bitDevice;
  document["elements"] = elements;
  return document.dump(2) + "\n";
}

DumpFile DumpFile::read(std::streambuf& source, const std::string& origin) {
  DumpFile dump;
  JsonCursor cursor(source);
  DumpReader reader(cursor, origin, dump);
  try {
    json::sax_parse(JsonCursor::Iterator(cursor), JsonCursor::Iterator(), &reader,
                    json::input_format_t::json, true, false);
  } catch (const JsonCursor::StretchTooLong& tooLong) {
    throw UsageError(origin + ":" + std::to_string(tooLong.at.line) + ":" +
                     std::to_string(tooLong.at.column) + ": a value, or the space after it, " +
                     "longer than " + std::to_string(JsonCursor::kMaxStretch) + " characters");
  }
  return dump;
}

DumpFile DumpFile::fromJson(const std::string& text, const std::string& origin) {
  std::stringbuf source(text, std::ios::in);
  return read(source, origin);
}

}  // namespace Morvane::cli
