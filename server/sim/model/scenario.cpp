// Scenario files: reading a plant's description from JSON, the checks every description passes,
// and writing it back.
#include "scenario.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <set>

#include "morvane/sim/scenario_error.h"

namespace Morvane::sim::scenario {

namespace {
using nlohmann::json;
using nlohmann::ordered_json;

// What one plant may hold in all, so that a scenario cannot ask for more memory than a test
// machine has.
constexpr uint64_t maxCellsPerDevice = 1U << 20;
// This cap covers all CPUs together, default device sizes included. Sixteen devices of the largest
// permitted size, 16 x 1048576 cells, reach it exactly.
constexpr uint64_t maxCellsPerPlant = 1U << 24;

// --- Reading values of the tree, each error at the value's place ------------------------------

class Object;

// A node of the JSON tree together with its path from the root, such as /cpus/0/units/2. Every
// typed read first tests the node's type and fails at that path, so the readers below need no
// error handling of their own.
class Value {
 public:
  // The node and the locator are held by reference, so the parsed document must outlive every
  // Value made from it. Only the path is owned.
  Value(const json& value, std::string path, const Locator& at)
      : value_(value), path_(std::move(path)), at_(at) {}

  // Being noreturn, this ends the reader at the first error. Functions such as integer and choice
  // rely on that and have no return after it.
  [[noreturn]] void fail(const std::string& what) const { at_.fail(path_, what); }
  const std::string& path() const { return path_; }

  std::string text() const {
    if (!value_.is_string()) fail("expected a string");
    return value_.get<std::string>();
  }
  bool boolean() const {
    if (!value_.is_boolean()) fail("expected true or false");
    return value_.get<bool>();
  }
  // Without arguments the bounds are the full range of Int, so integer<uint16_t>() accepts 0 to
  // 65535 and the final cast cannot lose bits.
  template <typename Int>
  Int integer(Int min = std::numeric_limits<Int>::min(),
              Int max = std::numeric_limits<Int>::max()) const {
    const std::string expected =
        "expected an integer from " + std::to_string(min) + " to " + std::to_string(max);
    // Every integer type read here fits in 64 signed bits.
    if (value_.is_number_unsigned()) {
      // The parser stores a number without a minus sign as unsigned. Only the upper bound is
      // tested here, because the value is at least 0 and each min used in this file is 0 or lower.
      const auto v = value_.get<json::number_unsigned_t>();
      if (v > static_cast<uint64_t>(max)) fail(expected);
      return static_cast<Int>(v);
    }
    if (value_.is_number_integer()) {
      // Negative numbers arrive here. With a min of -65535, -70000 fails, and with an unsigned Int
      // even -1 does, since its min is 0.
      const auto v = value_.get<json::number_integer_t>();
      if (v < static_cast<int64_t>(min) || v > static_cast<int64_t>(max)) fail(expected);
      return static_cast<Int>(v);
    }
    // Strings, null and floating-point numbers end here, so 1.0 is refused as well as 1.5.
    fail(expected);
  }
  std::vector<Value> items() const {
    if (!value_.is_array()) fail("expected an array");
    std::vector<Value> items;
    for (std::size_t i = 0; i < value_.size(); ++i) {
      // The new Value refers to the element inside the tree, not to a copy, so it stays usable
      // after this parent Value is gone.
      items.emplace_back(value_[i], path_ + "/" + std::to_string(i), at_);
    }
    return items;
  }
  // Only declared here, because Object is still an incomplete type at this point and holds a Value
  // itself.
  Object object(std::vector<std::string_view> keys) const;
  // The members of an object whose keys are data (device names, CPU ids).
  std::vector<std::pair<std::string, Value>> members() const {
    if (!value_.is_object()) fail("expected an object");
    std::vector<std::pair<std::string, Value>> members;
    for (const auto& [key, member] : value_.items()) {
      members.emplace_back(key, Value(member, path_ + "/" + pathElement(key), at_));
    }
    return members;
  }
  // For a key that is itself wrong, such as an unknown device in deviceSizes. The path is extended
  // by the key, as no Value for that member need exist.
  [[noreturn]] void failKey(const std::string& key, const std::string& what) const {
    at_.fail(path_ + "/" + pathElement(key), what, true);
  }

 private:
  const json& value_;
  std::string path_;
  const Locator& at_;
};

// An object with a fixed set of keys: any other key is an error.
class Object {
 public:
  // The key check runs in the constructor, so a misspelt optional key is reported instead of being
  // silently ignored. The key list is used only here and is not kept.
  Object(const json& value, Value self, const std::vector<std::string_view>& keys,
         const Locator& at)
      : value_(value), self_(std::move(self)), at_(at) {
    if (!value_.is_object()) self_.fail("expected an object");
    for (const auto& [key, member] : value_.items()) {
      if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
      std::string expected;
      for (const auto known : keys) expected += (expected.empty() ? "" : ", ") + std::string(known);
      self_.failKey(key, "unexpected key \"" + key + "\"; expected one of " + expected);
    }
  }
  // Absent and null differ: a key whose value is null is found and returned, and the typed read
  // that follows then refuses it.
  std::optional<Value> optional(std::string_view key) const {
    const auto found = value_.find(key);
    if (found == value_.end()) return std::nullopt;
    return Value(*found, self_.path() + "/" + pathElement(key), at_);
  }
  Value required(std::string_view key) const {
    auto value = optional(key);
    // A missing member has no place of its own, so the error is put at the object that should hold
    // it.
    if (!value) self_.fail("missing key \"" + std::string(key) + "\"");
    return *value;
  }

 private:
  const json& value_;
  Value self_;
  const Locator& at_;
};

Object Value::object(std::vector<std::string_view> keys) const {
  return Object(value_, *this, keys, at_);
}

// Looks a text up in a name table. The list of names grows during the search, so when nothing
// matches it is already complete for the message, for example "IQR, Q, L".
template <typename Enum, std::size_t size>
Enum choice(const Value& value, const std::array<std::pair<std::string_view, Enum>, size>& names) {
  const std::string text = value.text();
  std::string expected;
  for (const auto& [name, e] : names) {
    if (name == text) return e;
    expected += (expected.empty() ? "" : ", ") + std::string(name);
  }
  value.fail("expected one of " + expected);
}

// Used in both directions, by choice when reading and by seriesName when writing, so a series that
// is written can be read back.
constexpr std::array<std::pair<std::string_view, Series>, 3> seriesNames{
    {{"IQR", Series::IQR}, {"Q", Series::Q}, {"L", Series::L}}};

std::string_view seriesName(Series series) {
  for (const auto& [name, s] : seriesNames) {
    if (s == series) return name;
  }
  // Reached only by a value that has no row in seriesNames.
  return "IQR";
}

// "192.168.3.39": four decimal numbers 0 to 255.
std::optional<std::array<uint8_t, 4>> parseIp(std::string_view text) {
  std::array<uint8_t, 4> address{};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) {
      // A dot must stand before each number but the first, so "192.168" stops here at the end of
      // the text when the third number is due.
      if (p == end || *p != '.') return std::nullopt;
      ++p;
    }
    unsigned value = 0;
    const auto [next, error] = std::from_chars(p, end, value);
    // from_chars takes as many digits as it finds, so length and value are limited here: "256" and
    // "0001" are refused, while "001" is accepted as 1. An empty number, as in "1..2.3", fails
    // too.
    if (error != std::errc() || value > 255 || next == p || next - p > 3) return std::nullopt;
    address[i] = static_cast<uint8_t>(value);
    p = next;
  }
  // Anything after the fourth number, be it a space or a fifth part, makes the whole text invalid.
  if (p != end) return std::nullopt;
  return address;
}

// "00:1A:2B:3C:4D:5E": six hexadecimal byte pairs.
std::optional<std::array<uint8_t, 6>> parseMac(std::string_view text) {
  std::array<uint8_t, 6> address{};
  // Six pairs and five colons make 17 characters. With the length fixed first, the indexes below
  // cannot leave the text.
  if (text.size() != 17) return std::nullopt;
  for (std::size_t i = 0; i < 6; ++i) {
    // Pair i starts at 3 * i, so its colon is one before: pair 2 starts at 6 and its colon is at
    // 5.
    if (i > 0 && text[3 * i - 1] != ':') return std::nullopt;
    unsigned value = 0;
    const char* first = text.data() + 3 * i;
    const auto [next, error] = std::from_chars(first, first + 2, value, 16);
    // from_chars stops at the first character that is no hexadecimal digit, so "1G" would give 1.
    // Requiring both characters to be used refuses it.
    if (error != std::errc() || next != first + 2) return std::nullopt;
    address[i] = static_cast<uint8_t>(value);
  }
  return address;
}

std::string formatMac(const std::array<uint8_t, 6>& address) {
  // 17 characters and the terminating zero.
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", address[0], address[1],
                address[2], address[3], address[4], address[5]);
  return text;
}

std::array<uint8_t, 4> ipOf(const Value& value) {
  const auto address = parseIp(value.text());
  if (!address) value.fail("expected a dotted IPv4 address such as 192.168.3.39");
  return *address;
}

// --- The scenario form -----------------------------------------------------------------------

UnitDescription readUnit(const Value& value) {
  // Members that are absent keep the defaults of UnitDescription. Slot range and text lengths are
  // left to checkUnits, which can also compare the units with each other.
  const Object o =
      value.object({"slot", "model", "startIo", "productNumber", "serialNumber", "active"});
  UnitDescription unit;
  unit.slot = o.required("slot").integer<int32_t>();
  unit.model = o.required("model").text();
  unit.startIo = o.required("startIo").integer<uint16_t>();
  if (auto v = o.optional("productNumber")) unit.productNumber = v->text();
  if (auto v = o.optional("serialNumber")) unit.serialNumber = v->text();
  if (auto v = o.optional("active")) unit.active = v->boolean();
  return unit;
}

// The form of a rule follows from which of counter, ramp or copy is present, tried in that order.
// Device names are only stored here; checkRule tests them once the device sizes are known.
TickRule readRule(const Value& value) {
  const Object o = value.object({"counter", "step", "ramp", "from", "to", "copy", "invert"});
  // The object above admits the keys of all three forms together, so each branch must use this to
  // refuse those that belong to the others. Without it, a counter with a "from" would pass
  // unnoticed.
  const auto unexpected = [&](std::initializer_list<std::string_view> keys) {
    for (const auto key : keys) {
      if (auto v = o.optional(key)) v->fail("unexpected key \"" + std::string(key) + "\" here");
    }
  };
  if (auto counter = o.optional("counter")) {
    unexpected({"ramp", "copy", "from", "to", "invert"});
    CounterRule rule{counter->text()};
    // A counter may step down, so the range is signed here, unlike the step of a ramp.
    if (auto v = o.optional("step")) rule.step = v->integer<int32_t>(-65535, 65535);
    return rule;
  }
  if (auto ramp = o.optional("ramp")) {
    // "counter" needs no mention, since the branch above has already taken any rule that has it.
    unexpected({"copy", "invert"});
    RampRule rule{ramp->text()};
    if (auto v = o.optional("from")) rule.from = v->integer<uint16_t>();
    if (auto v = o.optional("to")) rule.to = v->integer<uint16_t>();
    if (auto v = o.optional("step")) rule.step = v->integer<uint16_t>();
    return rule;
  }
  if (auto copy = o.optional("copy")) {
    unexpected({"step", "from"});
    // In this form "to" is the name of the target device and is required. In a ramp the same key
    // is an optional number.
    FollowRule rule{copy->text(), o.required("to").text()};
    if (auto v = o.optional("invert")) rule.invert = v->boolean();
    return rule;
  }
  value.fail("expected a rule with \"counter\", \"ramp\" or \"copy\"");
}

// Reads runs of values, each keyed by the device name where it starts. Only the 16-bit range is
// tested here; whether the name exists, the run fits and a point is 0 or 1 needs the CPU's sizes
// and is left to checkMemory.
MemoryImage readImage(const Value& value) {
  MemoryImage image;
  for (const auto& [name, run] : value.members()) {
    std::vector<uint16_t> values;
    for (const Value& item : run.items()) values.push_back(item.integer<uint16_t>());
    image[name] = std::move(values);
  }
  return image;
}

CpuDescription readCpu(const Value& value) {
  const Object o =
      value.object({"id", "series", "model", "cpuType", "ip", "mask", "mac", "usb", "label",
                    "comment", "productNumber", "units", "deviceSizes", "memory", "rules"});
  CpuDescription cpu;
  cpu.id = o.required("id").text();
  cpu.series = choice(o.required("series"), seriesNames);
  cpu.model = o.required("model").text();
  // The default depends on the series, so the series must be read first. An explicit cpuType then
  // replaces it.
  cpu.cpuType = seriesDefaultCpuType(cpu.series);
  if (auto v = o.optional("cpuType")) cpu.cpuType = v->integer<int32_t>();
  if (auto v = o.optional("ip")) cpu.ipAddress = ipOf(*v);
  if (auto v = o.optional("mask")) cpu.subnetMask = ipOf(*v);
  if (auto v = o.optional("mac")) {
    const auto mac = parseMac(v->text());
    if (!mac) v->fail("expected a MAC address such as 02:00:00:00:00:01");
    cpu.macAddress = *mac;
  }
  if (auto v = o.optional("usb")) cpu.usb = v->boolean();
  if (auto v = o.optional("label")) cpu.label = v->text();
  if (auto v = o.optional("comment")) cpu.comment = v->text();
  if (auto v = o.optional("productNumber")) cpu.productNumber = v->text();
  if (auto v = o.optional("units")) {
    for (const Value& unit : v->items()) cpu.units.push_back(readUnit(unit));
  }
  if (auto v = o.optional("deviceSizes")) {
    for (const auto& [name, size] : v->members()) {
      const auto code = deviceByName(name);
      if (!code) v->failKey(name, "expected the letters of a device, such as D or ZR");
      // Only the sizes named in the scenario are stored. The other devices get theirs in
      // deviceSizes().
      cpu.deviceSizes[*code] = size.integer<uint32_t>();
    }
  }
  if (auto v = o.optional("memory")) cpu.memory = readImage(*v);
  if (auto v = o.optional("rules")) {
    for (const Value& rule : v->items()) cpu.tickRules.push_back(readRule(rule));
  }
  return cpu;
}

// Reads one fault rule. That exactly one of result and malformed is given is not tested here but
// in checkFaults.
Fault readFault(const Value& value) {
  const Object o = value.object({"operation", "result", "malformed", "fromCall", "times"});
  Fault fault;
  const Value operation = o.required("operation");
  const auto op = operationByName(operation.text());
  if (!op) {
    std::string expected;
    // Walks the operations by casting 0 to operationCount - 1, so the enumerators must stay
    // consecutive from 0 for this list to be right.
    for (std::size_t i = 0; i < operationCount; ++i) {
      expected += (i == 0 ? "" : ", ") + std::string(operationName(static_cast<Operation>(i)));
    }
    operation.fail("expected one of " + expected);
  }
  fault.operation = *op;
  if (auto v = o.optional("result")) fault.result = v->integer<int32_t>();
  if (auto v = o.optional("malformed")) {
    const auto malformation = malformationByName(v->text());
    // These names are written out by hand, so a new malformation must be added to this message
    // too.
    if (!malformation) v->fail("expected one of blockCount, cutShort, tableHeader");
    fault.malformation = *malformation;
  }
  if (auto v = o.optional("fromCall")) fault.fromCall = v->integer<uint32_t>();
  if (auto v = o.optional("times")) fault.times = v->integer<uint32_t>();
  return fault;
}

FaultSettings readFaults(const Value& value) {
  const Object o = value.object({"busyReplies", "delayMs", "dropAfterCalls", "rules"});
  FaultSettings faults;
  if (auto v = o.optional("busyReplies")) faults.busyReplies = v->integer<uint32_t>();
  if (auto v = o.optional("delayMs")) {
    // The bound keeps one call from being delayed by more than a minute.
    faults.callDelay = std::chrono::milliseconds(v->integer<uint32_t>(0, 60000));
  }
  if (auto v = o.optional("dropAfterCalls")) faults.dropAfterCalls = v->integer<uint32_t>();
  if (auto v = o.optional("rules")) {
    for (const Value& fault : v->items()) faults.faults.push_back(readFault(fault));
  }
  return faults;
}

// --- Checks ----------------------------------------------------------------------------------

bool printableAscii(std::string_view text) {
  // Bytes from 0x80 fail whether char is signed or not: as negative values they are below 0x20,
  // otherwise they are above 0x7E. An empty text passes.
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Code points of a UTF-8 text, or none when it is not UTF-8.
std::optional<std::size_t> characters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The top bits of the lead byte give the length of the sequence. For "é", bytes C3 A9, C3 >> 5
    // is 6, so two bytes count as one character. A continuation byte in the lead position matches
    // no case and gives 0.
    const std::size_t length = lead < 0x80       ? 1
                               : lead >> 5 == 6  ? 2
                               : lead >> 4 == 14 ? 3
                               : lead >> 3 == 30 ? 4
                                                 : 0;
    // The length test also keeps the loop below from reading past the end when the text is cut
    // inside a character.
    if (length == 0 || i + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return std::nullopt;
    }
    i += length;
  }
  return count;
}

void checkAscii(const std::string& text, std::size_t min, std::size_t max, const std::string& path,
                const Locator& at) {
  // The limits count bytes, which equal characters once the text is ASCII. A min of 0 permits an
  // empty text and changes the wording to "at most".
  if (text.size() < min || text.size() > max || !printableAscii(text)) {
    at.fail(path, "expected " + std::string(min > 0 ? "" : "at most ") +
                      (min > 0 ? std::to_string(min) + " to " : "") + std::to_string(max) +
                      " printable ASCII characters");
  }
}

void checkText(const std::optional<std::string>& text, std::size_t max, const std::string& path,
               const Locator& at) {
  if (!text) return;
  const auto length = characters(*text);
  // Length is counted in code points, so ten accented letters fit a limit of 10 although they take
  // twenty bytes. A zero character is refused separately because it is valid UTF-8 and JSON can
  // carry it as an escape.
  if (!length || *length > max || text->find('\0') != std::string::npos) {
    at.fail(path, "expected a UTF-8 text of at most " + std::to_string(max) + " characters");
  }
}

void checkUnits(const CpuDescription& cpu, const std::string& path, const Locator& at) {
  std::set<int32_t> slots;
  for (std::size_t j = 0; j < cpu.units.size(); ++j) {
    const UnitDescription& unit = cpu.units[j];
    const std::string unitPath = path + "/units/" + std::to_string(j);
    if (unit.slot < 0 || unit.slot > 63)
      at.fail(unitPath + "/slot", "expected a slot from 0 to 63");
    // insert reports false when the slot is already in the set, so the error is placed at the
    // later of two units that share one.
    if (!slots.insert(unit.slot).second) {
      at.fail(unitPath + "/slot", "expected a slot that no other unit of the CPU takes");
    }
    checkAscii(unit.model, 1, 17, unitPath + "/model", at);
    checkAscii(unit.productNumber, 0, 16, unitPath + "/productNumber", at);
    checkAscii(unit.serialNumber, 0, 16, unitPath + "/serialNumber", at);
  }
}

// Checks one CPU on its own and adds its cells to the running total of the plant, which the caller
// must carry from CPU to CPU. Sizes are checked before memory and rules, as both are measured
// against them.
void checkCpu(const CpuDescription& cpu, const std::string& path, const Locator& at,
              uint64_t& cells) {
  checkAscii(cpu.id, 1, 32, path + "/id", at);
  checkAscii(cpu.model, 1, 16, path + "/model", at);
  checkAscii(cpu.productNumber, 0, 16, path + "/productNumber", at);
  checkText(cpu.label, 10, path + "/label", at);
  checkText(cpu.comment, 64, path + "/comment", at);
  checkUnits(cpu, path, at);
  for (const auto& [code, size] : cpu.deviceSizes) {
    if (size == 0 || size > maxCellsPerDevice) {
      at.fail(path + "/deviceSizes/" + std::string(deviceInfo(code).name),
              "expected a size from 1 to " + std::to_string(maxCellsPerDevice));
    }
  }
  // From here on the complete map is used, with defaults for the devices that the scenario does
  // not name, so these count towards the plant's limit as well.
  const auto sizes = deviceSizes(cpu);
  for (const auto& [code, size] : sizes) cells += size;
  // Tested after each CPU, so the error is placed at the one whose devices take the total over the
  // limit.
  if (cells > maxCellsPerPlant) {
    at.fail(path + "/deviceSizes", "expected devices of at most " +
                                       std::to_string(maxCellsPerPlant) +
                                       " cells in all the plant");
  }
  checkMemory(cpu.memory, sizes, path + "/memory", at);
  for (std::size_t j = 0; j < cpu.tickRules.size(); ++j) {
    checkRule(cpu.tickRules[j], sizes, path + "/rules/" + std::to_string(j), at);
  }
}

void checkFaults(const FaultSettings& faults, const Locator& at) {
  for (std::size_t j = 0; j < faults.faults.size(); ++j) {
    const Fault& fault = faults.faults[j];
    const std::string path = "/faults/rules/" + std::to_string(j);
    // The two sides are equal when neither effect is set (true, true) and when both are (false,
    // false). Only a rule with exactly one effect passes.
    if ((fault.result == 0) == (fault.malformation == Malformation::None)) {
      at.fail(path, "expected either a non-zero \"result\" or \"malformed\"");
    }
    // A malformation fits a single operation, so naming it with another one is an error.
    if (fault.malformation != Malformation::None &&
        malformedOperation(fault.malformation) != fault.operation) {
      at.fail(path + "/malformed",
              "expected the operation " +
                  std::string(operationName(malformedOperation(fault.malformation))) +
                  " for this malformation");
    }
    if (fault.fromCall == 0) at.fail(path + "/fromCall", "expected a call number from 1");
  }
}
}  // namespace

namespace {
// The range that a rule touches, checked against the CPU's devices.
void checkRuleDevice(const std::string& name, bool wholeWord,
                     const std::map<DeviceCode, uint32_t>& sizes, const std::string& path,
                     const Locator& at) {
  // wholeWord tells whether the rule handles 16 bits at once. It matters only for bit devices,
  // where those are 16 consecutive points; a word device needs one cell either way.
  const ParsedDevice parsed = parseDeviceName(name);
  if (parsed.result != 0) at.fail(path, "expected a device name such as D100 or X1F");
  const bool bit = deviceInfo(parsed.address.code).kind == DeviceKind::Bit;
  const uint64_t count = bit && wholeWord ? 16 : 1;
  // With 8192 points, a whole word may start at 8176 (8176 + 16 = 8192) but not at 8177. The
  // 64-bit count widens the sum, so a very high start cannot wrap round to a small number.
  if (parsed.address.start + count > sizes.at(parsed.address.code)) {
    at.fail(path, "expected a device inside the CPU's " +
                      std::string(deviceInfo(parsed.address.code).name) + " (" +
                      std::to_string(sizes.at(parsed.address.code)) + " " +
                      (bit ? "points" : "words") + ")");
  }
}

}  // namespace

// Each error path ends in the key that the form uses in JSON, so it leads to the right member.
// Counters and ramps work on whole words, a copy on a single point or word.
void checkRule(const TickRule& rule, const std::map<DeviceCode, uint32_t>& sizes,
               const std::string& path, const Locator& at) {
  if (const auto* counter = std::get_if<CounterRule>(&rule)) {
    checkRuleDevice(counter->device, true, sizes, path + "/counter", at);
  } else if (const auto* ramp = std::get_if<RampRule>(&rule)) {
    checkRuleDevice(ramp->device, true, sizes, path + "/ramp", at);
    // Equal bounds are accepted.
    if (ramp->from > ramp->to) at.fail(path + "/to", "expected a value not below \"from\"");
    if (ramp->step == 0) at.fail(path + "/step", "expected a step of at least 1");
  } else if (const auto* follow = std::get_if<FollowRule>(&rule)) {
    checkRuleDevice(follow->source, false, sizes, path + "/copy", at);
    checkRuleDevice(follow->target, false, sizes, path + "/to", at);
  }
}

int32_t seriesDefaultCpuType(Series series) {
  switch (series) {
    case Series::Q:
      return 34;
    case Series::L:
      return 161;
    case Series::IQR:
      // Breaks out to the return below, which thus also serves as the result for a value outside
      // the enumeration.
      break;
  }
  return 4097;
}

// Gives every device of the table a size, the CPU's own where it has one and the default
// otherwise. The checks depend on this completeness when they call at(), which throws for a
// missing code.
std::map<DeviceCode, uint32_t> deviceSizes(const CpuDescription& cpu) {
  std::map<DeviceCode, uint32_t> sizes;
  for (const DeviceInfo& info : deviceTable()) {
    const auto size = cpu.deviceSizes.find(info.code);
    sizes[info.code] = size == cpu.deviceSizes.end() ? info.defaultSize : size->second;
  }
  return sizes;
}

std::string formatIp(const std::array<uint8_t, 4>& address) {
  return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." +
         std::to_string(address[2]) + "." + std::to_string(address[3]);
}

void checkMemory(const MemoryImage& image, const std::map<DeviceCode, uint32_t>& sizes,
                 const std::string& path, const Locator& at) {
  for (const auto& [name, run] : image) {
    const std::string runPath = path + "/" + pathElement(name);
    const ParsedDevice parsed = parseDeviceName(name);
    if (parsed.result != 0) {
      at.fail(runPath, "unknown device name \"" + name + "\"; expected a name such as D100 or X1F",
              true);
    }
    const DeviceInfo& info = deviceInfo(parsed.address.code);
    const uint32_t size = sizes.at(parsed.address.code);
    // A run of three values at D100 covers D100 to D102 and needs a size of at least 103. The sum
    // is made in 64 bits so that it cannot wrap.
    if (uint64_t{parsed.address.start} + run.size() > size) {
      at.fail(runPath, "expected values inside the CPU's " + std::string(info.name) + " (" +
                           std::to_string(size) +
                           (info.kind == DeviceKind::Bit ? " points)" : " words)"));
    }
    // For a bit device each value of the run stands for one point, not for a packed word, so 2 is
    // already wrong.
    if (info.kind == DeviceKind::Bit) {
      for (std::size_t i = 0; i < run.size(); ++i) {
        if (run[i] > 1)
          at.fail(runPath + "/" + std::to_string(i), "expected a point value, 0 or 1");
      }
    }
  }
}

// Checks a whole description, with the rules that span CPUs: ids, IP addresses and the single USB
// connection. It stops at the first error, which is placed by the paths built here, so these must
// match the layout of the JSON form.
void check(const PlantDescription& description, const Locator& at) {
  if (description.cpus.empty()) at.fail("/cpus", "expected at least one CPU");
  std::set<std::string> ids;
  std::set<std::array<uint8_t, 4>> addresses;
  bool usb = false;
  uint64_t cells = 0;
  for (std::size_t i = 0; i < description.cpus.size(); ++i) {
    const CpuDescription& cpu = description.cpus[i];
    const std::string path = "/cpus/" + std::to_string(i);
    checkCpu(cpu, path, at, cells);
    if (!ids.insert(cpu.id).second) at.fail(path + "/id", "expected an id that no other CPU has");
    // CPUs without an address are skipped, so several of them may be left without one.
    if (cpu.ipAddress && !addresses.insert(*cpu.ipAddress).second) {
      at.fail(path + "/ip", "expected an address that no other CPU has");
    }
    // Tested before the flag is updated, so the first CPU on USB passes and the second fails.
    if (cpu.usb && usb) at.fail(path + "/usb", "expected at most one CPU on USB");
    usb = usb || cpu.usb;
  }
  checkFaults(description.faults, at);
  // read() has already limited the period. This test covers a description that was built in
  // another way, where the signed count may even be negative.
  if (description.clockPeriod.count() < 0 || description.clockPeriod.count() > 60000) {
    at.fail("/clock/periodMs", "expected an integer from 0 to 60000");
  }
}

PlantDescription read(std::string_view text, std::string_view origin) {
  // The document must stay alive until the end of the function, because all Values refer to its
  // tree and its locator. The description copies what it needs and does not depend on it.
  const JsonDocument document = readJson(text, origin);
  const Value root(document.root, "", document.locator);
  const Object o = root.object({"cpus", "faults", "clock"});
  PlantDescription description;
  // The temporary Value from required() is gone before the loop runs. That is harmless, because
  // the items refer to the tree and not to it.
  for (const Value& cpu : o.required("cpus").items()) description.cpus.push_back(readCpu(cpu));
  if (auto v = o.optional("faults")) description.faults = readFaults(*v);
  if (auto v = o.optional("clock")) {
    const Object clock = v->object({"periodMs"});
    if (auto period = clock.optional("periodMs")) {
      description.clockPeriod = std::chrono::milliseconds(period->integer<uint32_t>(0, 60000));
    }
  }
  // Comes last, since it needs all CPUs to be read, and while the document still exists to place
  // errors.
  check(description, document.locator);
  return description;
}

namespace {
ordered_json imageJson(const MemoryImage& image) {
  // Starts as an object so that an empty image is written as {}. A default-constructed value would
  // be written as null, which members() refuses on reading.
  ordered_json runs = ordered_json::object();
  for (const auto& [name, values] : image) runs[name] = values;
  return runs;
}

// Writes the keys that readRule takes for the same form, and no others, as it would refuse them.
// Values equal to the defaults are written too.
ordered_json ruleJson(const TickRule& rule) {
  ordered_json o;
  if (const auto* counter = std::get_if<CounterRule>(&rule)) {
    o["counter"] = counter->device;
    o["step"] = counter->step;
  } else if (const auto* ramp = std::get_if<RampRule>(&rule)) {
    o["ramp"] = ramp->device;
    o["from"] = ramp->from;
    o["to"] = ramp->to;
    o["step"] = ramp->step;
  } else if (const auto* follow = std::get_if<FollowRule>(&rule)) {
    o["copy"] = follow->source;
    o["to"] = follow->target;
    o["invert"] = follow->invert;
  }
  return o;
}

// ordered_json keeps the order of insertion, so the order of these statements is the order in the
// output. Optional members that are not set are left out and so read back as not set.
ordered_json cpuJson(const CpuDescription& cpu) {
  ordered_json o;
  o["id"] = cpu.id;
  o["series"] = seriesName(cpu.series);
  o["model"] = cpu.model;
  o["cpuType"] = cpu.cpuType;
  if (cpu.ipAddress) o["ip"] = formatIp(*cpu.ipAddress);
  o["mask"] = formatIp(cpu.subnetMask);
  o["mac"] = formatMac(cpu.macAddress);
  o["usb"] = cpu.usb;
  if (cpu.label) o["label"] = *cpu.label;
  if (cpu.comment) o["comment"] = *cpu.comment;
  o["productNumber"] = cpu.productNumber;
  o["units"] = ordered_json::array();
  for (const UnitDescription& unit : cpu.units) {
    // A braced list whose elements are all pairs starting with a string becomes a JSON object, so
    // this appends one object per unit.
    o["units"].push_back({{"slot", unit.slot},
                          {"model", unit.model},
                          {"startIo", unit.startIo},
                          {"productNumber", unit.productNumber},
                          {"serialNumber", unit.serialNumber},
                          {"active", unit.active}});
  }
  // Only sizes set for this CPU are written, so devices on their default size stay on the default
  // after reading.
  if (!cpu.deviceSizes.empty()) {
    o["deviceSizes"] = ordered_json::object();
    for (const auto& [code, size] : cpu.deviceSizes) {
      o["deviceSizes"][std::string(deviceInfo(code).name)] = size;
    }
  }
  o["memory"] = imageJson(cpu.memory);
  o["rules"] = ordered_json::array();
  for (const TickRule& rule : cpu.tickRules) o["rules"].push_back(ruleJson(rule));
  return o;
}
}  // namespace

std::string write(const PlantDescription& description) {
  ordered_json root;
  root["cpus"] = ordered_json::array();
  for (const CpuDescription& cpu : description.cpus) root["cpus"].push_back(cpuJson(cpu));
  ordered_json faults;
  faults["busyReplies"] = description.faults.busyReplies;
  faults["delayMs"] = description.faults.callDelay.count();
  // Tested for presence and not for zero, so a limit of 0 is written and stays different from no
  // limit.
  if (description.faults.dropAfterCalls)
    faults["dropAfterCalls"] = *description.faults.dropAfterCalls;
  faults["rules"] = ordered_json::array();
  for (const Fault& fault : description.faults.faults) {
    ordered_json rule;
    rule["operation"] = operationName(fault.operation);
    // Only the effect that is set is written. checkFaults wants exactly one, and an absent key
    // leaves the other at its default.
    if (fault.result != 0) rule["result"] = fault.result;
    if (fault.malformation != Malformation::None) {
      rule["malformed"] = malformationName(fault.malformation);
    }
    rule["fromCall"] = fault.fromCall;
    rule["times"] = fault.times;
    faults["rules"].push_back(rule);
  }
  root["faults"] = faults;
  // The outer braces make an object with the single member periodMs; with one pair of braces it
  // would be an array of two elements.
  root["clock"] = {{"periodMs", description.clockPeriod.count()}};
  return root.dump(2) + "\n";
}

MemoryFile readMemory(std::string_view text, std::string_view origin) {
  // The document is placed in the result first and read from there, so the Values below refer to
  // the tree that is returned. It is kept so that a caller who knows the device sizes can still
  // place the errors of checkMemory.
  MemoryFile file{{}, readJson(text, origin)};
  const Value root(file.document.root, "", file.document.locator);
  // The ids are taken as they stand, without testing whether such a CPU exists.
  for (const auto& [id, image] : root.members()) file.cpus.emplace_back(id, readImage(image));
  return file;
}

std::string writeMemory(const std::vector<std::pair<std::string, MemoryImage>>& cpus) {
  ordered_json root = ordered_json::object();
  // If an id occurs twice, the later image replaces the earlier one. An empty list is written as
  // {}.
  for (const auto& [id, image] : cpus) root[id] = imageJson(image);
  return root.dump(2) + "\n";
}

}  // namespace Morvane::sim::scenario
