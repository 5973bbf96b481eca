// Seeds of the scenario target. A text that starts with a byte of 0x02 or above is a scenario as
// it stands: the default plant, one of every key and rule kind, values at their limits and one
// past, nulls, deep nesting, broken syntax. A first byte of 0x00 edits the default plant's
// scenario; 0x01 loads the rest as saved memory into the default plant.
#include <morvane/sim/plant.h>

#include <string>
#include <vector>

#include "seeds.h"

namespace Morvane::fuzzseeds {
namespace {

constexpr char kEdit = '\x00';
constexpr char kMemory = '\x01';

// One CPU of the IQR series with `extra` members after its required ones.
std::string cpu(const std::string& extra, const std::string& id = "iqr") {
  return R"({"id": ")" + id + R"(", "series": "IQR", "model": "R16SIMCPU")" +
         (extra.empty() ? "" : ", " + extra) + "}";
}

std::string plant(const std::string& cpus, const std::string& rest = "") {
  return R"({"cpus": [)" + cpus + "]" + (rest.empty() ? "" : ", " + rest) + "}";
}

std::string nested(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

}  // namespace

void writeSeeds(Seeds& seeds) {
  const std::string whole = sim::Plant::makeDefault()->toJson();
  seeds.add("default-plant", whole);
  seeds.add("every-key", plant(cpu(R"("cpuType": 4097, "ip": "192.168.3.39",
    "mask": "255.255.255.0", "mac": "02:00:00:00:00:01", "usb": true, "label": "LINE-A",
    "comment": "Press line A", "productNumber": "R16S000000000001",
    "units": [{"slot": 0, "model": "RJ71GF11", "startIo": 0, "productNumber": "G11R000000000001",
               "serialNumber": "S1R0001", "active": true},
              {"slot": 63, "model": "RJ71EN71 E+CCIEF", "startIo": 65535, "active": false}],
    "deviceSizes": {"D": 18432, "ZR": 65536, "M": 16},
    "memory": {"D0": [1, 2, 3, 4], "M0": [1, 0, 1, 1], "ZR65535": [65535], "W1F": [4660]},
    "rules": [{"counter": "D200", "step": -65535}, {"ramp": "D201", "from": 0, "to": 1000,
               "step": 10}, {"copy": "X0", "to": "Y0", "invert": true}, {"counter": "D202"}],
    "slmpPort": 5010)"),
                               R"("faults": {"busyReplies": 2, "delayMs": 60000,
    "dropAfterCalls": 100, "rules": [
      {"operation": "blockRead", "result": 167772161, "fromCall": 3, "times": 1},
      {"operation": "readSystemInformation", "malformed": "blockCount"},
      {"operation": "readSystemInformation", "malformed": "cutShort"},
      {"operation": "productNumberTable", "malformed": "tableHeader"}]},
    "clock": {"periodMs": 60000})"));
  seeds.add("three-series", plant(cpu("") + R"(, {"id": "q", "series": "Q", "model": "Q"},
    {"id": "l", "series": "L", "model": "L26CPU-BT", "ip": "10.0.0.1", "usb": true})"));
  // Limits at their value and one past.
  seeds.add("device-size-most", plant(cpu(R"("deviceSizes": {"ZR": 1048576})")));
  seeds.add("device-size-past", plant(cpu(R"("deviceSizes": {"ZR": 1048577})")));
  seeds.add("device-size-zero", plant(cpu(R"("deviceSizes": {"D": 0})")));
  const std::string most = R"("deviceSizes": {"D": 1048576, "W": 1048576, "R": 1048576,
    "ZR": 1048576, "M": 1048576, "L": 1048576, "B": 1048576, "X": 1048576, "Y": 1048576,
    "SM": 1048576, "SD": 1048576, "F": 1048576})";
  seeds.add("device-cells-past", plant(cpu(most) + ", " + cpu(most, "second")));
  seeds.add("series-unknown", R"({"cpus": [{"id": "a", "series": "FX", "model": "M"}]})");
  seeds.add("key-with-slash-and-tilde", plant(cpu(R"("deviceSizes": {"D~/1": 5})")));
  seeds.add("faults-every-kind", plant(cpu(""), R"("faults": {"busyReplies": 0, "delayMs": 0,
    "dropAfterCalls": 1, "rules": [
      {"operation": "open", "result": -1},
      {"operation": "readSystemInformation", "malformed": "cutShort", "fromCall": 2, "times": 3},
      {"operation": "productNumberTable", "malformed": "tableHeader"}]})"));
  seeds.add("device-unknown", plant(cpu(R"("deviceSizes": {"QQ": 5})")));
  seeds.add("memory-last-cell", plant(cpu(R"("deviceSizes": {"D": 100}, "memory": {"D99": [7]})")));
  seeds.add("memory-past-end",
            plant(cpu(R"("deviceSizes": {"D": 100}, "memory": {"D99": [7, 8]})")));
  seeds.add("memory-point-2", plant(cpu(R"("memory": {"M0": [2]})")));
  seeds.add("memory-unknown", plant(cpu(R"("memory": {"Q0": [1]})")));
  seeds.add("label-most",
            plant(cpu(R"("label": "0123456789", "comment": ")" + std::string(64, 'c') + R"(")")));
  seeds.add("label-past", plant(cpu(R"("label": "0123456789A")")));
  seeds.add("comment-past", plant(cpu(R"("comment": ")" + std::string(65, 'c') + R"(")")));
  seeds.add("id-most", plant(cpu("", std::string(32, 'i'))));
  seeds.add("id-past", plant(cpu("", std::string(33, 'i'))));
  seeds.add("id-twice", plant(cpu("") + ", " + cpu("")));
  seeds.add("unit-slot-past", plant(cpu(R"("units": [{"slot": 64, "model": "U", "startIo": 0}])")));
  seeds.add("unit-slot-twice", plant(cpu(R"("units": [{"slot": 1, "model": "U", "startIo": 0},
    {"slot": 1, "model": "V", "startIo": 16}])")));
  seeds.add("unit-model-past", plant(cpu(R"("units": [{"slot": 1, "model": ")" +
                                         std::string(18, 'M') + R"(", "startIo": 0}])")));
  seeds.add("rule-ramp-down", plant(cpu(R"("rules": [{"ramp": "D0", "from": 9, "to": 1}])")));
  seeds.add("rule-ramp-step-0", plant(cpu(R"("rules": [{"ramp": "D0", "step": 0}])")));
  seeds.add("rule-mixed", plant(cpu(R"("rules": [{"counter": "D0", "ramp": "D1"}])")));
  seeds.add("rule-none", plant(cpu(R"("rules": [{"step": 1}])")));
  seeds.add("rule-device-past", plant(cpu(R"("rules": [{"counter": "D99999999"}])")));
  seeds.add("fault-neither", plant(cpu(""), R"("faults": {"rules": [{"operation": "open"}]})"));
  seeds.add("fault-wrong-malformed", plant(cpu(""), R"("faults": {"rules": [{"operation": "open",
    "malformed": "cutShort"}]})"));
  seeds.add("fault-from-0", plant(cpu(""), R"("faults": {"rules": [{"operation": "close",
    "result": 1, "fromCall": 0}]})"));
  seeds.add("fault-unknown-op", plant(cpu(""), R"("faults": {"rules": [{"operation": "fly"}]})"));
  seeds.add("delay-past", plant(cpu(""), R"("faults": {"delayMs": 60001})"));
  seeds.add("clock-past", plant(cpu(""), R"("clock": {"periodMs": 60001})"));
  seeds.add("ip-bad", plant(cpu(R"("ip": "192.168.3.256", "mac": "02:00:00:00:00:0G")")));
  seeds.add("ip-twice",
            plant(cpu(R"("ip": "10.0.0.1")") + ", " + cpu(R"("ip": "10.0.0.1")", "second")));
  seeds.add("usb-twice", plant(cpu(R"("usb": true)") + ", " + cpu(R"("usb": true)", "second")));
  seeds.add("slmp-port-twice",
            plant(cpu(R"("slmpPort": 65535)") + ", " + cpu(R"("slmpPort": 65535)", "second")));
  seeds.add("slmp-port-zero", plant(cpu(R"("slmpPort": 0)")));
  seeds.add("no-cpus", plant(""));
  seeds.add("unknown-key", R"({"cpus": [], "colour": "red"})");
  seeds.add("nulls", R"({"cpus": [{"id": null, "series": null, "model": null}], "faults": null,
    "clock": null})");
  seeds.add("wrong-types", plant(cpu(R"("cpuType": "x", "usb": 1, "units": {}, "memory": [],
    "deviceSizes": {"D": -1}, "rules": 3)")));
  seeds.add("integer-huge", plant(cpu(R"("cpuType": 18446744073709551616)")));
  seeds.add("integer-float", plant(cpu(R"("cpuType": 1.5e3)")));
  // Numbers at the edges of the JSON reader: past every integer, past every double (the
  // reader's own refusal), the most negative integer and one below, exponents and zeros.
  seeds.add("number-past-double", plant(cpu(R"("cpuType": 1e400)")));
  seeds.add("number-edges", R"({"cpus": [], "x": [-9223372036854775808, -9223372036854775809,
    18446744073709551615, -0, 0.0, 1E+2, 1e-400, -1.5e-3]})");
  seeds.add("number-bad", R"({"cpus": [01]})");
  seeds.add("number-bad-exponent", R"({"cpus": [1e]})");
  // Every escape of a JSON text, a control character left raw, an escape that is none.
  seeds.add("text-every-escape", plant(cpu(R"("comment": "\"\\\/\b\f\n\r\t\u0041\u00e9")")));
  seeds.add("text-raw-control", plant(cpu("\"label\": \"a\tb\"")));
  seeds.add("text-bad-escape-letter", plant(cpu(R"("label": "\x41")")));
  seeds.add("text-cut", R"({"cpus": [{"id": "abc)");
  // Nulls in every place a value stands, and values of every kind at the root.
  seeds.add("nulls-everywhere", plant(cpu(R"("ip": null, "units": [null], "memory": {"D0": [null]},
    "deviceSizes": {"D": null}, "rules": [null])"),
                                      R"("faults": {"rules": [null]})"));
  seeds.add("root-null", "null");
  seeds.add("root-array", "[]");
  seeds.add("root-text", "\"cpus\"");
  std::string objects;
  for (int depth = 0; depth < 65; ++depth) objects += R"({"a": )";
  seeds.add("nested-objects-65", objects + "1" + std::string(65, '}'));
  seeds.add("text-utf8",
            plant(cpu(R"("label": "\u30e9\u30a4\u30f3", "comment": "caf\u00e9 \ud83d\ude00")")));
  seeds.add("text-bad-utf8", "{\"cpus\": [{\"id\": \"\xff\xfe\", \"series\": \"IQR\"}]}");
  seeds.add("text-bad-escape", R"({"cpus": [{"id": "\ud800"}]})");
  seeds.add("nested-64", "{\"cpus\": " + nested(63) + "}");
  seeds.add("nested-65", "{\"cpus\": " + nested(64) + "}");
  seeds.add("syntax-cut", whole.substr(0, whole.size() / 2));
  seeds.add("syntax-trailing", plant(cpu("")) + " x");
  seeds.add("syntax-comma", R"({"cpus": [1,],})");
  seeds.add("byte-order-mark", "\xef\xbb\xbf" + plant(cpu("")));
  seeds.add("empty", std::string());
  seeds.add("duplicate-key", R"({"cpus": [], "cpus": []})");
  // The other modes.
  seeds.add("edit-default", std::string{kEdit} + std::string("\x00\x10{\x01\x20\"\x02\x00]", 10));
  seeds.add("memory-file",
            std::string{kMemory} + R"({"iqr": {"D0": [1, 2, 3], "M0": [1, 0, 1]}, "q": {}})");
  seeds.add("memory-file-bad",
            std::string{kMemory} + R"({"iqr": {"D18432": [1]}, "nowhere": {"D0": [1]}})");
  seeds.add("memory-file-point", std::string{kMemory} + R"({"l": {"X0": [1, 2]}})");
}

}  // namespace Morvane::fuzzseeds
