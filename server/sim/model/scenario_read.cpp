// Scenario files: reading a plant's description from JSON, each error at the value's place.
#include <algorithm>
#include <charconv>
#include <limits>

#include "morvane/sim/scenario_error.h"
#include "scenario.h"

namespace Morvane::sim::scenario {

namespace {
using nlohmann::json;

class Object;

// A JSON value together with its path and the locator. It refers to the document without owning
// it, so the document must outlive every Value and Object made from it. Each reader tests the type
// first, because the library's own exception would not carry the path.
class Value {
 public:
  Value(const json& value, std::string path, const Locator& at)
      : value_(value), path_(std::move(path)), at_(at) {}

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
  template <typename Int>
  Int integer(Int min = std::numeric_limits<Int>::min(),
              Int max = std::numeric_limits<Int>::max()) const {
    const std::string expected =
        "expected an integer from " + std::to_string(min) + " to " + std::to_string(max);
    // Every integer type read here fits in 64 signed bits.
    if (value_.is_number_unsigned()) {
      const auto v = value_.get<json::number_unsigned_t>();
      if (v > static_cast<uint64_t>(max)) fail(expected);
      return static_cast<Int>(v);
    }
    if (value_.is_number_integer()) {
      const auto v = value_.get<json::number_integer_t>();
      if (v < static_cast<int64_t>(min) || v > static_cast<int64_t>(max)) fail(expected);
      return static_cast<Int>(v);
    }
    fail(expected);
  }
  std::vector<Value> items() const {
    if (!value_.is_array()) fail("expected an array");
    std::vector<Value> items;
    for (std::size_t i = 0; i < value_.size(); ++i) {
      items.emplace_back(value_[i], path_ + "/" + std::to_string(i), at_);
    }
    return items;
  }
  // An array of 16-bit cells (a run of memory), read without a Value for each cell: a run can
  // hold a million of them.
  std::vector<uint16_t> cells() const {
    if (!value_.is_array()) fail("expected an array");
    std::vector<uint16_t> cells;
    cells.reserve(value_.size());
    for (std::size_t i = 0; i < value_.size(); ++i) {
      const json& cell = value_[i];
      // In-range cells skip integer(), which builds its message even when the value is good.
      // Anything else goes through it for the error: 70000 at index 3 fails at the run's path plus
      // "/3".
      if (cell.is_number_unsigned() && cell.get<json::number_unsigned_t>() <= UINT16_MAX) {
        cells.push_back(static_cast<uint16_t>(cell.get<json::number_unsigned_t>()));
      } else {
        cells.push_back(Value(cell, path_ + "/" + std::to_string(i), at_).integer<uint16_t>());
      }
    }
    return cells;
  }
  Object object(const std::vector<std::string_view>& keys) const;
  // The members of an object whose keys are data (device names, CPU ids).
  std::vector<std::pair<std::string, Value>> members() const {
    if (!value_.is_object()) fail("expected an object");
    std::vector<std::pair<std::string, Value>> members;
    // Members come sorted by key, since json keeps objects that way: "C10" before "C2", whatever
    // their order in the text.
    for (const auto& [key, member] : value_.items()) {
      members.emplace_back(key, Value(member, path_ + "/" + pathElement(key), at_));
    }
    return members;
  }
  // For an error that lies in the key and not in the value under it, such as an unknown device
  // name.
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
  Object(const json& value, Value self, const std::vector<std::string_view>& keys,
         const Locator& at)
      : value_(value), self_(std::move(self)), at_(at) {
    // Has to come first, since the key loop and the later find() assume an object. Testing the
    // keys on construction means that a misspelt optional key is reported instead of being taken
    // as absent.
    if (!value_.is_object()) self_.fail("expected an object");
    for (const auto& [key, member] : value_.items()) {
      if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
      std::string expected;
      for (const auto known : keys) {
        if (!expected.empty()) expected += ", ";
        expected += known;
      }
      // failKey throws: the loop builds this text once at most.
      // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
      self_.failKey(key, "unexpected key \"" + key + "\"; expected one of " + expected);
    }
  }
  // Only a missing key gives none. A key with the value null gives a Value, whose readers then
  // refuse it: "label": null fails with "expected a string".
  std::optional<Value> optional(std::string_view key) const {
    const auto found = value_.find(key);
    if (found == value_.end()) return std::nullopt;
    return Value(*found, self_.path() + "/" + pathElement(key), at_);
  }
  // A missing key has no place of its own, so the error stands at the object that lacks it.
  Value required(std::string_view key) const {
    auto value = optional(key);
    if (!value) self_.fail("missing key \"" + std::string(key) + "\"");
    return *value;
  }

 private:
  const json& value_;
  Value self_;
  const Locator& at_;
};

// Defined here because Object must be complete before it can be returned. The Object keeps a copy
// of this Value for the path of its errors.
Object Value::object(const std::vector<std::string_view>& keys) const {
  return {value_, *this, keys, at_};
}

template <typename Enum, std::size_t size>
Enum choice(const Value& value, const std::array<std::pair<std::string_view, Enum>, size>& names) {
  const std::string text = value.text();
  std::string expected;
  // The list of names grows as the search goes on, so it is complete when nothing matched. The
  // match is exact: "iqr" fails with "expected one of IQR, Q, L".
  for (const auto& [name, e] : names) {
    if (name == text) return e;
    expected += (expected.empty() ? "" : ", ") + std::string(name);
  }
  value.fail("expected one of " + expected);
}

// seriesName() in scenario_write.cpp returns these same spellings; a change here must be made
// there too, or written files no longer read back.
constexpr std::array<std::pair<std::string_view, Series>, 3> seriesNames{
    {{"IQR", Series::IQR}, {"Q", Series::Q}, {"L", Series::L}}};

// "192.168.3.39": four decimal numbers 0 to 255.
std::optional<std::array<uint8_t, 4>> parseIp(std::string_view text) {
  std::array<uint8_t, 4> address{};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) {
      if (p == end || *p != '.') return std::nullopt;
      ++p;
    }
    unsigned value = 0;
    const auto [next, error] = std::from_chars(p, end, value);
    // from_chars stops at the first character that is not a digit and takes neither sign nor
    // space. The three-digit limit refuses "0001", while "010" passes as decimal 10.
    if (error != std::errc() || value > 255 || next == p || next - p > 3) return std::nullopt;
    address[i] = static_cast<uint8_t>(value);
    p = next;
  }
  if (p != end) return std::nullopt;
  return address;
}

// "00:1A:2B:3C:4D:5E": six hexadecimal byte pairs.
std::optional<std::array<uint8_t, 6>> parseMac(std::string_view text) {
  std::array<uint8_t, 6> address{};
  // With 17 characters, six pairs and five colons, the fixed offsets below stay inside the text:
  // pair i starts at 3i and the colon before it stands at 3i - 1, so pair 1 is at 3 and 4, after
  // the colon at 2.
  if (text.size() != 17) return std::nullopt;
  for (std::size_t i = 0; i < 6; ++i) {
    if (i > 0 && text[3 * i - 1] != ':') return std::nullopt;
    unsigned value = 0;
    const char* first = text.data() + 3 * i;
    const auto [next, error] = std::from_chars(first, first + 2, value, 16);
    // Both characters must be digits: "1G" stops after one. Upper and lower case both pass.
    if (error != std::errc() || next != first + 2) return std::nullopt;
    address[i] = static_cast<uint8_t>(value);
  }
  return address;
}

std::array<uint8_t, 4> ipOf(const Value& value) {
  const auto address = parseIp(value.text());
  if (!address) value.fail("expected a dotted IPv4 address such as 192.168.3.39");
  return *address;
}

// --- The scenario form -----------------------------------------------------------------------

UnitDescription readUnit(const Value& value) {
  // The slot range, the text lengths and duplicate slots are left to checkUnits(), which also sees
  // descriptions made in code. An absent optional key leaves the default of UnitDescription.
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

TickRule readRule(const Value& value) {
  const Object o = value.object({"counter", "step", "ramp", "from", "to", "copy", "invert"});
  // object() lets through the keys of all three rule kinds, so each branch refuses those that
  // belong to the others. A branch need not name a key already tried: reaching "ramp" means there
  // was no "counter".
  const auto unexpected = [&](std::initializer_list<std::string_view> keys) {
    for (const auto key : keys) {
      if (auto v = o.optional(key)) v->fail("unexpected key \"" + std::string(key) + "\" here");
    }
  };
  if (auto counter = o.optional("counter")) {
    unexpected({"ramp", "copy", "from", "to", "invert"});
    CounterRule rule{counter->text()};
    if (auto v = o.optional("step")) rule.step = v->integer<int32_t>(-65535, 65535);
    return rule;
  }
  if (auto ramp = o.optional("ramp")) {
    unexpected({"copy", "invert"});
    RampRule rule{ramp->text()};
    if (auto v = o.optional("from")) rule.from = v->integer<uint16_t>();
    // "to" is a number in a ramp but a device name in a copy rule, where it is also required.
    // Whether it lies below "from" is tested later, in checkRule().
    if (auto v = o.optional("to")) rule.to = v->integer<uint16_t>();
    if (auto v = o.optional("step")) rule.step = v->integer<uint16_t>();
    return rule;
  }
  if (auto copy = o.optional("copy")) {
    unexpected({"step", "from"});
    FollowRule rule{copy->text(), o.required("to").text()};
    if (auto v = o.optional("invert")) rule.invert = v->boolean();
    return rule;
  }
  value.fail(R"(expected a rule with "counter", "ramp" or "copy")");
}

MemoryImage readImage(const Value& value) {
  MemoryImage image;
  for (const auto& [name, run] : value.members()) {
    // Names and run lengths are not tested here: that takes the CPU's device sizes, which
    // checkMemory() gets from its caller.
    image[name] = run.cells();
  }
  return image;
}

CpuDescription readCpu(const Value& value) {
  const Object o = value.object({"id", "series", "model", "cpuType", "ip", "mask", "mac", "usb",
                                 "label", "comment", "productNumber", "units", "deviceSizes",
                                 "memory", "rules", "slmpPort"});
  CpuDescription cpu;
  cpu.id = o.required("id").text();
  cpu.series = choice(o.required("series"), seriesNames);
  cpu.model = o.required("model").text();
  // Needs the series, so it follows it, and comes before "cpuType", whose value replaces it.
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
      // A size of 0 is accepted at this point and refused in checkCpu(), which also holds the
      // upper limit.
      cpu.deviceSizes[*code] = size.integer<uint32_t>();
    }
  }
  if (auto v = o.optional("memory")) cpu.memory = readImage(*v);
  if (auto v = o.optional("rules")) {
    for (const Value& rule : v->items()) cpu.tickRules.push_back(readRule(rule));
  }
  if (auto v = o.optional("slmpPort")) cpu.slmpPort = v->integer<uint16_t>(1, 65535);
  return cpu;
}

Fault readFault(const Value& value) {
  const Object o = value.object({"operation", "result", "malformed", "fromCall", "times"});
  Fault fault;
  const Value operation = o.required("operation");
  const auto op = operationByName(operation.text());
  if (!op) {
    std::string expected;
    // The cast needs the Operation values to run from 0 to operationCount - 1 without gaps.
    for (std::size_t i = 0; i < operationCount; ++i) {
      expected += (i == 0 ? "" : ", ") + std::string(operationName(static_cast<Operation>(i)));
    }
    operation.fail("expected one of " + expected);
  }
  fault.operation = *op;
  // "result" and "malformed" are both optional here; checkFaults() demands exactly one of them.
  if (auto v = o.optional("result")) fault.result = v->integer<int32_t>();
  if (auto v = o.optional("malformed")) {
    const auto malformation = malformationByName(v->text());
    // These names are written out by hand, so a new malformation must be added to this text as
    // well.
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
    faults.callDelay = std::chrono::milliseconds(v->integer<uint32_t>(0, 60000));
  }
  if (auto v = o.optional("dropAfterCalls")) faults.dropAfterCalls = v->integer<uint32_t>();
  if (auto v = o.optional("rules")) {
    for (const Value& fault : v->items()) faults.faults.push_back(readFault(fault));
  }
  return faults;
}
}  // namespace

PlantDescription read(std::string_view text, std::string_view origin) {
  const JsonDocument document = readJson(text, origin);
  // The root has the empty path, so its members become "/cpus" and so on, the form that check()
  // uses too.
  const Value root(document.root, "", document.locator);
  const Object o = root.object({"cpus", "faults", "clock"});
  PlantDescription description;
  // The Value from required() is gone once the loop starts, but the items hold their own paths and
  // refer to the document, so they stay valid.
  for (const Value& cpu : o.required("cpus").items()) description.cpus.push_back(readCpu(cpu));
  if (auto v = o.optional("faults")) description.faults = readFaults(*v);
  if (auto v = o.optional("clock")) {
    const Object clock = v->object({"periodMs"});
    if (auto period = clock.optional("periodMs")) {
      description.clockPeriod = std::chrono::milliseconds(period->integer<uint32_t>(0, 60000));
    }
  }
  // Runs on the finished description with the same locator, so that its paths lead back to places
  // in this text.
  check(description, document.locator);
  return description;
}

MemoryFile readMemory(std::string_view text, std::string_view origin) {
  MemoryFile file{{}, readJson(text, origin)};
  // Built on file.document, where the parsed text now lives. The document is returned with the
  // images so that the caller can run checkMemory() and still point into the text; neither device
  // names nor CPU ids are checked here.
  const Value root(file.document.root, "", file.document.locator);
  for (const auto& [id, image] : root.members()) file.cpus.emplace_back(id, readImage(image));
  return file;
}

}  // namespace Morvane::sim::scenario
