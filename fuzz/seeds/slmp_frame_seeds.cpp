// Seeds of the SLMP frame target: every command and subcommand the face answers, each in binary
// and ASCII and as 3E and 4E frames; every device code at its first point, its last and one
// past; requests at the protocol's point limits and one past; every error end code; cut and
// lying frames, garbage, frames run together, a unit as the destination, and the harness's edit
// mode (first byte 0x00). Any other first byte is a stream as a client sends it.
#include <morvane/sim/devices.h>
#include <morvane/sim/slmp.h>

#include <string>
#include <vector>

#include "seeds.h"

namespace Morvane::fuzzseeds {
namespace {

using Bytes = std::vector<uint8_t>;
namespace command = sim::slmp::command;
namespace subcommand = sim::slmp::subcommand;

std::string hex(uint32_t value, std::size_t digits) {
  std::string text;
  for (std::size_t i = digits; i-- > 0;)
    text.push_back("0123456789ABCDEF"[(value >> (4 * i)) & 0xF]);
  return text;
}

std::string digits(uint32_t value, std::size_t count, uint32_t radix) {
  std::string text(count, '0');
  for (std::size_t i = count; i-- > 0; value /= radix) text[i] = "0123456789ABCDEF"[value % radix];
  return text;
}

// A command's data in both codings at once: binary little-endian fields, and ASCII hexadecimal
// digits (high digit first), devices as symbol and number, points one character each.
class Data {
 public:
  Data& u8(uint32_t value) {
    binary.push_back(static_cast<uint8_t>(value));
    ascii += hex(value, 2);
    return *this;
  }
  Data& u16(uint32_t value) {
    putU16(binary, static_cast<uint16_t>(value));
    ascii += hex(value, 4);
    return *this;
  }
  Data& u32(uint32_t value) {
    putU32(binary, value);
    ascii += hex(value, 8);
    return *this;
  }
  Data& device(sim::DeviceCode code, uint32_t start) {
    return device(sim::slmp::deviceCode(code), sim::slmp::deviceSymbol(code), start,
                  sim::deviceInfo(code).radix);
  }
  // Any code and symbol, those of no device too.
  Data& device(uint8_t code, const std::string& symbol, uint32_t start, uint32_t radix = 16) {
    for (int i = 0; i < 3; ++i) binary.push_back(static_cast<uint8_t>(start >> (8 * i)));
    binary.push_back(code);
    ascii += symbol + digits(start, 6, radix);
    return *this;
  }
  Data& points(const std::vector<bool>& on) {
    for (std::size_t i = 0; i < on.size(); ++i) {
      const auto nibble = static_cast<uint8_t>(on[i] ? 1 : 0);
      if (i % 2 == 0) binary.push_back(static_cast<uint8_t>(nibble << 4));
      if (i % 2 == 1) binary.back() = static_cast<uint8_t>(binary.back() | nibble);
      ascii += on[i] ? '1' : '0';
    }
    return *this;
  }
  Data& raw(const std::string& bytes) {
    binary.insert(binary.end(), bytes.begin(), bytes.end());
    ascii += bytes;
    return *this;
  }
  // Bytes of one coding only (a field that is no number in ASCII, a cut).
  Data& binaryOnly(const Bytes& bytes) {
    binary.insert(binary.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Data& asciiOnly(const std::string& text) {
    ascii += text;
    return *this;
  }

  Bytes binary;
  std::string ascii;
};

// The header fields a frame carries before its command.
struct Header {
  uint16_t serial = 0x1234;  // of a 4E frame
  uint8_t network = 0;
  uint8_t station = 0xFF;
  uint16_t ioNumber = 0x3FF;
  uint8_t multidrop = 0;
  uint16_t timer = 0x10;
};

enum Form : unsigned { Binary3E = 1, Binary4E = 2, Ascii3E = 4, Ascii4E = 8 };
constexpr unsigned everyForm = Binary3E | Binary4E | Ascii3E | Ascii4E;
constexpr unsigned bothCodings = Binary3E | Ascii4E;

Bytes frame(Form form, uint16_t commandCode, uint16_t subcommandCode, const Data& data,
            const Header& h = {}) {
  if (form == Binary3E || form == Binary4E) {
    Bytes bytes{form == Binary4E ? uint8_t{0x54} : uint8_t{0x50}, 0};
    if (form == Binary4E) {
      putU16(bytes, h.serial);
      putU16(bytes, 0);
    }
    bytes.insert(bytes.end(), {h.network, h.station});
    putU16(bytes, h.ioNumber);
    bytes.push_back(h.multidrop);
    putU16(bytes, static_cast<uint16_t>(6 + data.binary.size()));
    putU16(bytes, h.timer);
    putU16(bytes, commandCode);
    putU16(bytes, subcommandCode);
    bytes.insert(bytes.end(), data.binary.begin(), data.binary.end());
    return bytes;
  }
  std::string text = form == Ascii4E ? "5400" + hex(h.serial, 4) + "0000" : "5000";
  text += hex(h.network, 2) + hex(h.station, 2) + hex(h.ioNumber, 4) + hex(h.multidrop, 2);
  text += hex(static_cast<uint32_t>(12 + data.ascii.size()), 4);
  text += hex(h.timer, 4) + hex(commandCode, 4) + hex(subcommandCode, 4) + data.ascii;
  return {text.begin(), text.end()};
}

const char* formName(Form form) {
  switch (form) {
    case Binary3E:
      return "b3e";
    case Binary4E:
      return "b4e";
    case Ascii3E:
      return "a3e";
    default:
      return "a4e";
  }
}

// One seed per form of `forms`, named NAME-FORM.
void add(Seeds& seeds, const std::string& name, unsigned forms, uint16_t commandCode,
         uint16_t subcommandCode, const Data& data, const Header& header = {}) {
  for (const Form form : {Binary3E, Binary4E, Ascii3E, Ascii4E}) {
    if ((forms & form) == 0) continue;
    seeds.add(name + "-" + formName(form), frame(form, commandCode, subcommandCode, data, header));
  }
}

Bytes joined(const std::vector<Bytes>& frames) {
  Bytes stream;
  for (const Bytes& part : frames) stream.insert(stream.end(), part.begin(), part.end());
  return stream;
}

Bytes cut(Bytes bytes, std::size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

std::vector<bool> pattern(std::size_t count) {
  std::vector<bool> on(count);
  for (std::size_t i = 0; i < count; ++i) on[i] = i % 3 != 1;
  return on;
}

Data batch(sim::DeviceCode code, uint32_t start, uint32_t count) {
  return Data().device(code, start).u16(count);
}

Data words(sim::DeviceCode code, uint32_t start, uint32_t count) {
  Data data = batch(code, start, count);
  for (uint32_t i = 0; i < count; ++i) data.u16(0x1111U * (i % 16));
  return data;
}

Data bits(sim::DeviceCode code, uint32_t start, uint32_t count) {
  return batch(code, start, count).points(pattern(count));
}

// A random read of `w` words and `d` double words of D, from D0 on.
Data randomRead(uint32_t w, uint32_t d) {
  Data data;
  data.u8(w).u8(d);
  for (uint32_t i = 0; i < w + d; ++i) data.device(sim::DeviceCode::D, 2 * i);
  return data;
}

Data randomWords(uint32_t w, uint32_t d) {
  Data data;
  data.u8(w).u8(d);
  for (uint32_t i = 0; i < w; ++i) data.device(sim::DeviceCode::D, 1000 + i).u16(i);
  for (uint32_t i = 0; i < d; ++i) data.device(sim::DeviceCode::D, 2000 + 2 * i).u32(0x10001U * i);
  return data;
}

Data randomBits(uint32_t n) {
  Data data;
  data.u8(n);
  for (uint32_t i = 0; i < n; ++i) data.device(sim::DeviceCode::M, 100 + i).u8(i % 2);
  return data;
}

void everyCommand(Seeds& seeds) {
  using sim::DeviceCode;
  add(seeds, "loopback", everyForm, command::loopback, subcommand::words,
      Data().u16(5).raw("ABCDE"));
  add(seeds, "model-name", everyForm, command::readModelName, subcommand::words, Data());
  add(seeds, "read-words", everyForm, command::batchRead, subcommand::words,
      batch(DeviceCode::D, 0, 4));
  add(seeds, "read-bits", everyForm, command::batchRead, subcommand::bits,
      batch(DeviceCode::M, 0, 5));
  add(seeds, "read-bit-device-in-words", bothCodings, command::batchRead, subcommand::words,
      batch(DeviceCode::X, 0, 2));
  add(seeds, "write-words", everyForm, command::batchWrite, subcommand::words,
      words(DeviceCode::D, 100, 3));
  add(seeds, "write-bits", everyForm, command::batchWrite, subcommand::bits,
      bits(DeviceCode::M, 8, 7));
  add(seeds, "write-bit-device-in-words", bothCodings, command::batchWrite, subcommand::words,
      words(DeviceCode::Y, 0x10, 2));
  add(seeds, "random-read", everyForm, command::randomRead, subcommand::words, randomRead(2, 2));
  add(seeds, "random-read-bit-devices", bothCodings, command::randomRead, subcommand::words,
      Data().u8(1).u8(1).device(DeviceCode::M, 0).device(DeviceCode::X, 0x10));
  add(seeds, "random-write-words", everyForm, command::randomWrite, subcommand::words,
      randomWords(2, 1));
  add(seeds, "random-write-bit-devices", bothCodings, command::randomWrite, subcommand::words,
      Data().u8(1).u8(1).device(DeviceCode::B, 0).u16(0xA5A5).device(DeviceCode::L, 32).u32(7));
  add(seeds, "random-write-bits", everyForm, command::randomWrite, subcommand::bits, randomBits(3));
  // A unit of the CPU's base as the destination: it answers the model name, and the CPU's
  // memory through it.
  Header unit;
  unit.ioNumber = 0x0000;
  add(seeds, "unit-model-name", bothCodings, command::readModelName, subcommand::words, Data(),
      unit);
  Header cpuIo;
  cpuIo.ioNumber = 0x03E0;
  add(seeds, "cpu-io-read", bothCodings, command::batchRead, subcommand::words,
      batch(DeviceCode::D, 0, 1), cpuIo);
}

void everyDevice(Seeds& seeds) {
  for (const sim::DeviceInfo& info : sim::deviceTable()) {
    const std::string name = "device-" + std::string(info.name);
    const bool bitDevice = info.kind == sim::DeviceKind::Bit;
    add(seeds, name + "-first", Binary3E | Ascii3E, command::batchRead, subcommand::words,
        batch(info.code, 0, 1));
    // The last point and one past it, in the device's own units.
    const uint16_t units = bitDevice ? subcommand::bits : subcommand::words;
    add(seeds, name + "-last", bothCodings, command::batchRead, units,
        batch(info.code, info.defaultSize - 1, 1));
    add(seeds, name + "-past", bothCodings, command::batchRead, units,
        batch(info.code, info.defaultSize - 1, 2));
    add(seeds, name + "-write-last", Binary4E, command::batchWrite, units,
        bitDevice ? bits(info.code, info.defaultSize - 2, 2)
                  : words(info.code, info.defaultSize - 2, 2));
    add(seeds, name + "-write-past", Binary3E, command::batchWrite, units,
        bitDevice ? bits(info.code, info.defaultSize - 1, 2)
                  : words(info.code, info.defaultSize - 1, 2));
  }
  // Codes of no device, and bit units on a word device: C05C.
  add(seeds, "device-code-none", bothCodings, command::batchRead, subcommand::words,
      Data().device(0xCC, "QQ", 0).u16(1));
  add(seeds, "device-bits-of-word-device", bothCodings, command::batchRead, subcommand::bits,
      batch(sim::DeviceCode::D, 0, 1));
  add(seeds, "device-write-bits-of-word-device", bothCodings, command::batchWrite, subcommand::bits,
      bits(sim::DeviceCode::W, 0, 2));
  add(seeds, "random-read-device-none", bothCodings, command::randomRead, subcommand::words,
      Data().u8(1).u8(1).device(sim::DeviceCode::D, 0).device(0x00, "Z*", 0));
  add(seeds, "random-write-device-none", bothCodings, command::randomWrite, subcommand::words,
      Data().u8(1).u8(1).device(0x01, "??", 0).u16(1).device(sim::DeviceCode::D, 0).u32(1));
  add(seeds, "random-write-double-device-none", Binary3E, command::randomWrite, subcommand::words,
      Data().u8(1).u8(1).device(sim::DeviceCode::D, 0).u16(1).device(0x01, "??", 0).u32(1));
  add(seeds, "random-bits-device-none", bothCodings, command::randomWrite, subcommand::bits,
      Data().u8(1).device(0xEE, "EE", 0).u8(1));
  add(seeds, "random-bits-word-device", bothCodings, command::randomWrite, subcommand::bits,
      Data().u8(2).device(sim::DeviceCode::M, 0).u8(1).device(sim::DeviceCode::D, 0).u8(1));
  // Past the device's end in a random command: C056, and nothing written.
  add(seeds, "random-read-past", bothCodings, command::randomRead, subcommand::words,
      Data().u8(0).u8(1).device(sim::DeviceCode::D, 18431));
  add(seeds, "random-write-past", bothCodings, command::randomWrite, subcommand::words,
      Data()
          .u8(1)
          .u8(1)
          .device(sim::DeviceCode::D, 5)
          .u16(9)
          .device(sim::DeviceCode::D, 18431)
          .u32(1));
  add(seeds, "random-bits-past", bothCodings, command::randomWrite, subcommand::bits,
      Data().u8(2).device(sim::DeviceCode::M, 1).u8(1).device(sim::DeviceCode::M, 16384).u8(1));
}

void pointLimits(Seeds& seeds) {
  using sim::DeviceCode;
  // At the limit and one past it; the writes in binary only, where they are shorter.
  add(seeds, "limit-read-words-960", bothCodings, command::batchRead, subcommand::words,
      batch(DeviceCode::D, 0, 960));
  add(seeds, "limit-read-words-961", bothCodings, command::batchRead, subcommand::words,
      batch(DeviceCode::D, 0, 961));
  add(seeds, "limit-read-words-0", bothCodings, command::batchRead, subcommand::words,
      batch(DeviceCode::D, 0, 0));
  add(seeds, "limit-read-bits-7168", Binary3E, command::batchRead, subcommand::bits,
      batch(DeviceCode::M, 0, 7168));
  add(seeds, "limit-read-bits-7169", Binary3E, command::batchRead, subcommand::bits,
      batch(DeviceCode::M, 0, 7169));
  // An ASCII frame carries at most 3584 points (one character each).
  add(seeds, "limit-read-bits-3584", Ascii3E, command::batchRead, subcommand::bits,
      batch(DeviceCode::M, 0, 3584));
  add(seeds, "limit-read-bits-3585", Ascii3E, command::batchRead, subcommand::bits,
      batch(DeviceCode::M, 0, 3585));
  add(seeds, "limit-write-words-960", Binary3E, command::batchWrite, subcommand::words,
      words(DeviceCode::D, 0, 960));
  add(seeds, "limit-write-words-961", Binary3E, command::batchWrite, subcommand::words,
      batch(DeviceCode::D, 0, 961));
  add(seeds, "limit-write-bits-7168", Binary3E, command::batchWrite, subcommand::bits,
      bits(DeviceCode::M, 0, 7168));
  add(seeds, "limit-write-bits-0", bothCodings, command::batchWrite, subcommand::bits,
      batch(DeviceCode::M, 0, 0));
  add(seeds, "limit-random-read-192", Binary3E, command::randomRead, subcommand::words,
      randomRead(100, 92));
  add(seeds, "limit-random-read-193", Binary3E, command::randomRead, subcommand::words,
      randomRead(100, 93));
  add(seeds, "limit-random-read-0", bothCodings, command::randomRead, subcommand::words,
      randomRead(0, 0));
  // 12 x 160 = 1920 and 12 x 1 + 14 x 137 = 1930 (past).
  add(seeds, "limit-random-write-1920", Binary3E, command::randomWrite, subcommand::words,
      randomWords(160, 0));
  add(seeds, "limit-random-write-1930", Binary3E, command::randomWrite, subcommand::words,
      randomWords(1, 137));
  add(seeds, "limit-random-write-0", bothCodings, command::randomWrite, subcommand::words,
      randomWords(0, 0));
  add(seeds, "limit-random-bits-188", Binary3E, command::randomWrite, subcommand::bits,
      randomBits(188));
  add(seeds, "limit-random-bits-189", Binary3E, command::randomWrite, subcommand::bits,
      randomBits(189));
  add(seeds, "limit-random-bits-0", bothCodings, command::randomWrite, subcommand::bits,
      randomBits(0));
}

void errorsOfTheForm(Seeds& seeds) {
  using sim::DeviceCode;
  // Commands and subcommands the face does not answer: C059 (remote RUN among them).
  add(seeds, "unsupported-remote-run", bothCodings, 0x1001, 0x0000, Data().u16(1).u16(0));
  add(seeds, "unsupported-subcommand", bothCodings, command::batchRead, 0x0002,
      batch(DeviceCode::D, 0, 1));
  add(seeds, "unsupported-model-subcommand", bothCodings, command::readModelName, 0x0001,
      Data().device(DeviceCode::W, 0).u16(2));
  // Data shorter or longer than the form: C061.
  add(seeds, "length-loopback-lies", bothCodings, command::loopback, subcommand::words,
      Data().u16(6).raw("ABCDE"));
  add(seeds, "length-loopback-none", Binary3E, command::loopback, subcommand::words, Data());
  add(seeds, "length-model-name-data", bothCodings, command::readModelName, subcommand::words,
      Data().u16(0));
  add(seeds, "length-read-short", bothCodings, command::batchRead, subcommand::words,
      Data().device(DeviceCode::D, 0));
  add(seeds, "length-read-long", bothCodings, command::batchRead, subcommand::words,
      batch(DeviceCode::D, 0, 1).u16(0));
  add(seeds, "length-write-short", bothCodings, command::batchWrite, subcommand::words,
      batch(DeviceCode::D, 0, 2).u16(1));
  add(seeds, "length-write-bits-long", bothCodings, command::batchWrite, subcommand::bits,
      bits(DeviceCode::M, 0, 2).u8(0));
  add(seeds, "length-random-read-short", bothCodings, command::randomRead, subcommand::words,
      Data().u8(2).u8(0).device(DeviceCode::D, 0));
  add(seeds, "length-random-read-none", Binary3E, command::randomRead, subcommand::words,
      Data().u8(1));
  add(seeds, "length-random-write-short", bothCodings, command::randomWrite, subcommand::words,
      Data().u8(1).u8(1).device(DeviceCode::D, 0).u16(1));
  add(seeds, "length-random-write-none", Binary3E, command::randomWrite, subcommand::words,
      Data().u8(1));
  add(seeds, "length-random-bits-short", bothCodings, command::randomWrite, subcommand::bits,
      Data().u8(2).device(DeviceCode::M, 0).u8(1));
  add(seeds, "length-random-bits-none", Binary3E, command::randomWrite, subcommand::bits, Data());
  add(seeds, "length-command-part-short", Binary3E, 0x0401, 0x0000, Data());
  // ASCII text that is no number: C050, in each kind of field.
  add(seeds, "ascii-count-not-hex", Ascii3E, command::batchRead, subcommand::words,
      Data().device(DeviceCode::D, 0).asciiOnly("00G1"));
  add(seeds, "ascii-device-number-not-decimal", Ascii3E, command::batchRead, subcommand::words,
      Data().asciiOnly("D*00000A0001"));
  add(seeds, "ascii-points-not-binary", Ascii3E, command::batchWrite, subcommand::bits,
      Data().device(DeviceCode::M, 0).u16(2).asciiOnly("12"));
  add(seeds, "ascii-loopback-cut", Ascii4E, command::loopback, subcommand::words,
      Data().u16(9).raw("AB"));
  add(seeds, "ascii-random-count-not-hex", Ascii3E, command::randomRead, subcommand::words,
      Data().asciiOnly("0X01D*000000"));
  add(seeds, "ascii-random-write-cut", Ascii3E, command::randomWrite, subcommand::words,
      Data().u8(0).u8(1).device(DeviceCode::D, 0).asciiOnly("0000"));
  add(seeds, "ascii-random-write-not-hex", Ascii4E, command::randomWrite, subcommand::words,
      Data().u8(1).u8(0).device(DeviceCode::D, 0).asciiOnly("00Z0"));
  add(seeds, "ascii-random-bits-cut", Ascii3E, command::randomWrite, subcommand::bits,
      Data().u8(2).device(DeviceCode::M, 0).u8(1).asciiOnly("M*00"));
  add(seeds, "ascii-write-words-cut", Ascii3E, command::batchWrite, subcommand::words,
      Data().device(DeviceCode::D, 0).u16(2).u16(1).asciiOnly("00"));
  add(seeds, "ascii-lower-case-hex", Ascii3E, command::batchRead, subcommand::words,
      Data().device(DeviceCode::W, 0).asciiOnly("000a"));
  add(seeds, "ascii-data-after-form", Ascii3E, command::readModelName, subcommand::words,
      Data().asciiOnly("00"));
  // Header fields: a destination that is no unit (C05F), ASCII numbers that are none.
  Header elsewhere;
  elsewhere.network = 1;
  add(seeds, "destination-other-network", bothCodings, command::batchRead, subcommand::words,
      batch(DeviceCode::D, 0, 1), elsewhere);
  Header noUnit;
  noUnit.ioNumber = 0x0100;
  add(seeds, "destination-no-unit", bothCodings, command::readModelName, subcommand::words, Data(),
      noUnit);
  const std::string ascii = "500000FF03FF00000C001001010000";
  std::string badTimer = ascii;
  badTimer[18] = 'X';
  seeds.add("ascii-timer-not-hex", badTimer);
  std::string badCommand = ascii;
  badCommand[24] = 'g';
  seeds.add("ascii-command-not-hex", badCommand);
  std::string badStation = ascii;
  badStation[6] = 'Z';
  seeds.add("ascii-header-not-hex", badStation);
  std::string badLength = ascii;
  badLength[16] = 'Q';
  seeds.add("ascii-length-not-hex", badLength);
  seeds.add("ascii-4e-reserved-not-hex", std::string("54001234000X00FF03FF00000C001001010000"));
  seeds.add("ascii-body-short", std::string("500000FF03FF000006001001"));
  seeds.add("binary-body-short", Bytes{0x50, 0, 0, 0xFF, 0xFF, 0x03, 0, 0x02, 0, 0x10, 0});
}

void streams(Seeds& seeds) {
  using sim::DeviceCode;
  const Bytes read =
      frame(Binary3E, command::batchRead, subcommand::words, batch(DeviceCode::D, 100, 3));
  const Bytes asciiWrite =
      frame(Ascii3E, command::batchWrite, subcommand::bits, bits(DeviceCode::M, 1, 3));
  const Bytes asciiRead = frame(Ascii4E, command::randomRead, subcommand::words, randomRead(1, 1));
  seeds.add("stream-binary-then-ascii", joined({read, asciiWrite, asciiRead}));
  seeds.add("stream-cut-short", joined({read, cut(read, 3)}));
  seeds.add("stream-cut-in-header", joined({asciiRead, cut(asciiRead, asciiRead.size() - 10)}));
  seeds.add("stream-one-byte", Bytes{0x50});
  seeds.add("stream-ascii-subheader-only", std::string("54"));
  seeds.add("stream-garbage", std::string("GET / HTTP/1.1\r\n\r\n"));
  seeds.add("stream-garbage-after-frame", joined({read, Bytes{0xFF, 0xFF, 0xFF}}));
  Bytes lengthPast = read;
  lengthPast[7] = 0xFF;
  lengthPast[8] = 0xFF;
  seeds.add("stream-length-past-limit", lengthPast);
  // The service's frame limit of 8192 bytes: a loopback frame of exactly 8192 (9 bytes of
  // header, 6 of timer and command, 2 of count, 8175 bytes), and one of 8193.
  add(seeds, "stream-frame-8192", Binary3E, command::loopback, subcommand::words,
      Data().u16(8175).raw(std::string(8175, 'L')));
  add(seeds, "stream-frame-8193", Binary3E, command::loopback, subcommand::words,
      Data().u16(8176).raw(std::string(8176, 'L')));
  std::string asciiPast(asciiRead.begin(), asciiRead.end());
  asciiPast.replace(22, 4, "FFFF");
  seeds.add("stream-ascii-length-past-limit", asciiPast);
  for (uint8_t kind = 0; kind < 4; ++kind) {
    seeds.add("edit-" + std::to_string(kind), Bytes{0, kind, 0x0B, 0x03});
  }
}

}  // namespace

void writeSeeds(Seeds& seeds) {
  everyCommand(seeds);
  everyDevice(seeds);
  pointLimits(seeds);
  errorsOfTheForm(seeds);
  streams(seeds);
}

}  // namespace Morvane::fuzzseeds
