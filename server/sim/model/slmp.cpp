// The SLMP responder: loopback, the model name, batch reads and writes in word and bit units and
// random reads and writes on the CPU's device memory (slmp.h has the forms).
#include "morvane/sim/slmp.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "morvane/sim/plant.h"

namespace Morvane::sim {

namespace slmp {
namespace {
// The one table of device codes: device, binary code, ASCII symbol.
constexpr std::array<std::tuple<DeviceCode, uint8_t, const char*>, 12> codes{{
    {DeviceCode::X, 0x9C, "X*"},
    {DeviceCode::Y, 0x9D, "Y*"},
    {DeviceCode::M, 0x90, "M*"},
    {DeviceCode::L, 0x92, "L*"},
    {DeviceCode::B, 0xA0, "B*"},
    {DeviceCode::F, 0x93, "F*"},
    {DeviceCode::SM, 0x91, "SM"},
    {DeviceCode::D, 0xA8, "D*"},
    {DeviceCode::W, 0xB4, "W*"},
    {DeviceCode::R, 0xAF, "R*"},
    {DeviceCode::ZR, 0xB0, "ZR"},
    {DeviceCode::SD, 0xA9, "SD"},
}};
}  // namespace

uint8_t deviceCode(DeviceCode code) {
  for (const auto& [device, value, symbol] : codes) {
    if (device == code) return value;
  }
  return 0;
}

std::optional<DeviceCode> deviceFromCode(uint8_t code) {
  for (const auto& [device, value, symbol] : codes) {
    if (value == code) return device;
  }
  return std::nullopt;
}

const char* deviceSymbol(DeviceCode code) {
  for (const auto& [device, value, symbol] : codes) {
    if (device == code) return symbol;
  }
  return "";
}

std::optional<DeviceCode> deviceFromSymbol(char first, char second) {
  for (const auto& [device, value, symbol] : codes) {
    if (symbol[0] == first && symbol[1] == second) return device;
  }
  return std::nullopt;
}
}  // namespace slmp

namespace {
// Request offsets.
constexpr std::size_t commandAt = 0;
constexpr std::size_t subcommandAt = 2;
constexpr std::size_t dataAt = 4;
// A device in the data: start (24 bits), then the device code.
constexpr std::size_t deviceBytes = 4;
// Offsets in the data of a batch command.
constexpr std::size_t countAt = 4;
constexpr std::size_t valuesAt = 6;  // the words or points of a write
// The model name field of a readModelName answer.
constexpr std::size_t modelNameBytes = 16;
// The cost of one word and one double word of a random write against its limit.
constexpr uint32_t randomWordLoad = 12;
constexpr uint32_t randomDoubleWordLoad = 14;

using Bytes = std::vector<uint8_t>;

uint16_t u16(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void putU16(Bytes& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

Bytes endWith(uint16_t endCode) {
  Bytes answer;
  putU16(answer, endCode);
  return answer;
}

uint16_t endCodeOf(int32_t result) {
  return result == result::outOfRange ? slmp::endCode::outOfRange : slmp::endCode::unknownDevice;
}

// What the request's target is: the CPU itself, or one of its units.
struct Target {
  std::string model;
  int32_t cpuType = 0;
};

std::optional<Target> findTarget(const CpuDescription& cpu, int32_t network, int32_t station,
                                 int32_t ioNumber) {
  constexpr int32_t ownNetwork = 0;
  constexpr int32_t ownStation = 255;
  constexpr int32_t ownCpu = 0x3FF;
  if (network != ownNetwork || station != ownStation) return std::nullopt;
  if (ioNumber == ownCpu || ioNumber == cpuIoNumber) return Target{cpu.model, cpu.cpuType};
  const auto unit = std::find_if(cpu.units.begin(), cpu.units.end(),
                                 [&](const auto& u) { return u.active && u.startIo == ioNumber; });
  if (unit == cpu.units.end()) return std::nullopt;
  return Target{unit->model, 0};
}

// One device of the data, as a name the plant reads; none for a device code of no device.
std::optional<std::string> deviceAt(std::span<const uint8_t> data, std::size_t at) {
  const auto code = slmp::deviceFromCode(data[at + 3]);
  if (!code) return std::nullopt;
  const auto start = static_cast<uint32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16);
  return formatDeviceName({*code, start});
}

bool isBitDevice(const std::string& device) {
  return deviceInfo(parseDeviceName(device).address.code).kind == DeviceKind::Bit;
}

// What a request does: a function of the plant, the CPU, the target and the data.
struct Exchange {
  Plant& plant;
  CpuIndex cpu;
  const Target& target;
  std::span<const uint8_t> data;
};

Bytes loopback(const Exchange& x) {
  if (x.data.size() < 2 || x.data.size() != 2U + u16(x.data, 0)) {
    return endWith(slmp::endCode::wrongLength);
  }
  Bytes answer = endWith(slmp::endCode::ok);
  answer.insert(answer.end(), x.data.begin(), x.data.end());
  return answer;
}

Bytes modelName(const Exchange& x) {
  if (!x.data.empty()) return endWith(slmp::endCode::wrongLength);
  Bytes answer = endWith(slmp::endCode::ok);
  std::string name = x.target.model.substr(0, modelNameBytes);
  name.resize(modelNameBytes, ' ');
  answer.insert(answer.end(), name.begin(), name.end());
  putU16(answer, static_cast<uint16_t>(x.target.cpuType));
  return answer;
}

// The device and count of a batch command, checked against the unit's limit.
struct Batch {
  uint16_t endCode = slmp::endCode::ok;
  std::string device;  // the start as a device name
  uint16_t count = 0;  // words or points
  uint32_t cells = 0;  // points (bit device) or words (word device), as the plant counts them
};

Batch failed(uint16_t endCode) { return {endCode, {}, 0, 0}; }

Batch batchOf(std::span<const uint8_t> data, bool bitUnits) {
  if (data.size() < valuesAt) return failed(slmp::endCode::wrongLength);
  const auto device = deviceAt(data, 0);
  if (!device) return failed(slmp::endCode::unknownDevice);
  if (bitUnits && !isBitDevice(*device)) return failed(slmp::endCode::unknownDevice);
  const uint16_t count = u16(data, countAt);
  if (count == 0 || count > (bitUnits ? slmp::maxBits : slmp::maxWords)) {
    return failed(slmp::endCode::tooManyPoints);
  }
  const uint32_t cells = !bitUnits && isBitDevice(*device) ? uint32_t{count} * 16 : count;
  return {slmp::endCode::ok, *device, count, cells};
}

// Bytes that carry `points` points two to a byte.
std::size_t packedBytes(uint32_t points) { return (points + 1) / 2; }

Bytes batchRead(const Exchange& x, bool bitUnits) {
  const Batch batch = batchOf(x.data, bitUnits);
  if (batch.endCode != slmp::endCode::ok) return endWith(batch.endCode);
  if (x.data.size() != valuesAt) return endWith(slmp::endCode::wrongLength);
  std::vector<uint16_t> elements(elementsFor(bitUnits ? DeviceKind::Bit : DeviceKind::Word,
                                             bitUnits ? batch.cells : batch.count));
  const int32_t code = x.plant.readBlock(x.cpu, batch.device, batch.cells, elements);
  if (code != 0) return endWith(endCodeOf(code));
  Bytes answer = endWith(slmp::endCode::ok);
  if (!bitUnits) {
    for (const uint16_t word : elements) putU16(answer, word);
    return answer;
  }
  answer.resize(answer.size() + packedBytes(batch.count), 0);
  for (uint32_t point = 0; point < batch.count; ++point) {
    const uint32_t element = elements[point / 16];
    const bool on = (element >> (point % 16) & 1U) != 0;
    const uint8_t mask = point % 2 == 0 ? uint8_t{0x10} : uint8_t{0x01};
    if (on) answer[2 + point / 2] = static_cast<uint8_t>(answer[2 + point / 2] | mask);
  }
  return answer;
}

Bytes batchWrite(const Exchange& x, bool bitUnits) {
  const Batch batch = batchOf(x.data, bitUnits);
  if (batch.endCode != slmp::endCode::ok) return endWith(batch.endCode);
  const std::size_t valueBytes = bitUnits ? packedBytes(batch.count) : 2U * batch.count;
  if (x.data.size() != valuesAt + valueBytes) return endWith(slmp::endCode::wrongLength);
  std::vector<uint16_t> elements(elementsFor(bitUnits ? DeviceKind::Bit : DeviceKind::Word,
                                             bitUnits ? batch.cells : batch.count));
  for (uint32_t i = 0; i < batch.count; ++i) {
    if (!bitUnits) {
      elements[i] = u16(x.data, valuesAt + 2 * i);
      continue;
    }
    const uint8_t pair = x.data[valuesAt + i / 2];
    const bool on = (i % 2 == 0 ? pair >> 4 : pair & 0x0F) != 0;
    if (on) elements[i / 16] = static_cast<uint16_t>(elements[i / 16] | 1U << (i % 16));
  }
  const int32_t code = x.plant.writeBlock(x.cpu, batch.device, batch.cells, elements);
  return endWith(code == 0 ? slmp::endCode::ok : endCodeOf(code));
}

// The devices of a random command, each followed by `valueBytes` bytes of its value.
struct RandomItems {
  uint16_t endCode = slmp::endCode::ok;
  std::vector<std::string> devices;
};

RandomItems randomItems(std::span<const uint8_t> data, std::size_t at, std::size_t count,
                        std::size_t valueBytes) {
  RandomItems items;
  for (std::size_t i = 0; i < count; ++i, at += deviceBytes + valueBytes) {
    const auto device = deviceAt(data, at);
    if (!device) return {slmp::endCode::unknownDevice, {}};
    items.devices.push_back(*device);
  }
  return items;
}

Bytes randomRead(const Exchange& x) {
  if (x.data.size() < 2) return endWith(slmp::endCode::wrongLength);
  const std::size_t words = x.data[0];
  const std::size_t doubleWords = x.data[1];
  if (words + doubleWords == 0 || words + doubleWords > slmp::maxRandomReadPoints) {
    return endWith(slmp::endCode::tooManyPoints);
  }
  if (x.data.size() != 2 + deviceBytes * (words + doubleWords)) {
    return endWith(slmp::endCode::wrongLength);
  }
  const RandomItems items = randomItems(x.data, 2, words + doubleWords, 0);
  if (items.endCode != slmp::endCode::ok) return endWith(items.endCode);
  RandomRequest request;
  request.words.assign(items.devices.begin(), items.devices.begin() + static_cast<long>(words));
  request.dwords.assign(items.devices.begin() + static_cast<long>(words), items.devices.end());
  RandomValues values;
  const int32_t code = x.plant.readRandom(x.cpu, request, values);
  if (code != 0) return endWith(endCodeOf(code));
  Bytes answer = endWith(slmp::endCode::ok);
  for (const uint16_t word : values.words) putU16(answer, word);
  for (const uint32_t value : values.dwords) {
    putU16(answer, static_cast<uint16_t>(value & 0xFFFF));
    putU16(answer, static_cast<uint16_t>(value >> 16));
  }
  return answer;
}

// One write of a random write: a device, how many cells it covers, its words.
struct RandomWrite {
  std::string device;
  uint32_t cells = 0;
  std::vector<uint16_t> words;
};

// Checks every write before the first is made, so that a bad one changes nothing.
Bytes writeAll(const Exchange& x, const std::vector<RandomWrite>& writes) {
  for (const RandomWrite& write : writes) {
    std::vector<uint16_t> scratch(write.words.size());
    const int32_t code = x.plant.readBlock(x.cpu, write.device, write.cells, scratch);
    if (code != 0) return endWith(endCodeOf(code));
  }
  for (const RandomWrite& write : writes) {
    const int32_t code = x.plant.writeBlock(x.cpu, write.device, write.cells, write.words);
    if (code != 0) return endWith(endCodeOf(code));
  }
  return endWith(slmp::endCode::ok);
}

Bytes randomWriteWords(const Exchange& x) {
  if (x.data.size() < 2) return endWith(slmp::endCode::wrongLength);
  const std::size_t words = x.data[0];
  const std::size_t doubleWords = x.data[1];
  const std::size_t load = randomWordLoad * words + randomDoubleWordLoad * doubleWords;
  if (load == 0 || load > slmp::maxRandomWriteWordLoad) {
    return endWith(slmp::endCode::tooManyPoints);
  }
  if (x.data.size() != 2 + (deviceBytes + 2) * words + (deviceBytes + 4) * doubleWords) {
    return endWith(slmp::endCode::wrongLength);
  }
  const RandomItems wordItems = randomItems(x.data, 2, words, 2);
  const std::size_t doublesAt = 2 + (deviceBytes + 2) * words;
  const RandomItems doubleItems = randomItems(x.data, doublesAt, doubleWords, 4);
  if (wordItems.endCode != slmp::endCode::ok) return endWith(wordItems.endCode);
  if (doubleItems.endCode != slmp::endCode::ok) return endWith(doubleItems.endCode);
  std::vector<RandomWrite> writes;
  for (std::size_t i = 0; i < words; ++i) {
    const std::string& device = wordItems.devices[i];
    const uint16_t value = u16(x.data, 2 + (deviceBytes + 2) * i + deviceBytes);
    writes.push_back({device, isBitDevice(device) ? 16U : 1U, {value}});
  }
  for (std::size_t i = 0; i < doubleWords; ++i) {
    const std::string& device = doubleItems.devices[i];
    const std::size_t valueAt = doublesAt + (deviceBytes + 4) * i + deviceBytes;
    writes.push_back(
        {device, isBitDevice(device) ? 32U : 2U, {u16(x.data, valueAt), u16(x.data, valueAt + 2)}});
  }
  return writeAll(x, writes);
}

Bytes randomWriteBits(const Exchange& x) {
  if (x.data.empty()) return endWith(slmp::endCode::wrongLength);
  const std::size_t points = x.data[0];
  if (points == 0 || points > slmp::maxRandomWriteBits) {
    return endWith(slmp::endCode::tooManyPoints);
  }
  if (x.data.size() != 1 + (deviceBytes + 1) * points) return endWith(slmp::endCode::wrongLength);
  const RandomItems items = randomItems(x.data, 1, points, 1);
  if (items.endCode != slmp::endCode::ok) return endWith(items.endCode);
  std::vector<RandomWrite> writes;
  for (std::size_t i = 0; i < points; ++i) {
    if (!isBitDevice(items.devices[i])) return endWith(slmp::endCode::unknownDevice);
    const uint8_t value = x.data[1 + (deviceBytes + 1) * i + deviceBytes];
    writes.push_back({items.devices[i], 1, {static_cast<uint16_t>(value != 0 ? 1 : 0)}});
  }
  return writeAll(x, writes);
}

// The one table of commands the responder answers: command, subcommand, what it does.
using Answerer = Bytes (*)(const Exchange&);
struct CommandEntry {
  uint16_t command;
  uint16_t subcommand;
  Answerer answer;
};
constexpr std::array<CommandEntry, 9> commands{{
    {slmp::command::loopback, slmp::subcommand::words, loopback},
    {slmp::command::readModelName, slmp::subcommand::words, modelName},
    {slmp::command::batchRead, slmp::subcommand::words,
     [](const Exchange& x) { return batchRead(x, false); }},
    {slmp::command::batchRead, slmp::subcommand::bits,
     [](const Exchange& x) { return batchRead(x, true); }},
    {slmp::command::batchWrite, slmp::subcommand::words,
     [](const Exchange& x) { return batchWrite(x, false); }},
    {slmp::command::batchWrite, slmp::subcommand::bits,
     [](const Exchange& x) { return batchWrite(x, true); }},
    {slmp::command::randomRead, slmp::subcommand::words, randomRead},
    {slmp::command::randomWrite, slmp::subcommand::words, randomWriteWords},
    {slmp::command::randomWrite, slmp::subcommand::bits, randomWriteBits},
}};
}  // namespace

SlmpAnswer Plant::slmp(CpuIndex cpu, int32_t network, int32_t station, int32_t ioNumber,
                       std::span<const uint8_t> request) {
  if (cpu >= cpuCount()) return {result::invalidArgument, {}};
  const auto target = findTarget(this->cpu(cpu), network, station, ioNumber);
  if (!target) return {result::noUnitAtAddress, {}};
  if (request.size() < dataAt) return {0, endWith(slmp::endCode::wrongLength)};
  const uint16_t command = u16(request, commandAt);
  const uint16_t subcommand = u16(request, subcommandAt);
  const Exchange exchange{*this, cpu, *target, request.subspan(dataAt)};
  for (const CommandEntry& entry : commands) {
    if (entry.command == command && entry.subcommand == subcommand) {
      return {0, entry.answer(exchange)};
    }
  }
  return {0, endWith(slmp::endCode::unsupported)};
}

}  // namespace Morvane::sim
