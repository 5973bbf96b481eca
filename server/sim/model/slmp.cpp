// The SLMP responder: loopback, the model name, and batch word reads and writes on the CPU's
// device memory.
#include "morvane/sim/slmp.h"

#include <algorithm>
#include <array>
#include <utility>

#include "morvane/sim/plant.h"

namespace Morvane::sim {

namespace slmp {
namespace {
constexpr std::array<std::pair<DeviceCode, uint8_t>, 12> codes{{
    {DeviceCode::X, 0x9C},
    {DeviceCode::Y, 0x9D},
    {DeviceCode::M, 0x90},
    {DeviceCode::L, 0x92},
    {DeviceCode::B, 0xA0},
    {DeviceCode::F, 0x93},
    {DeviceCode::SM, 0x91},
    {DeviceCode::D, 0xA8},
    {DeviceCode::W, 0xB4},
    {DeviceCode::R, 0xAF},
    {DeviceCode::ZR, 0xB0},
    {DeviceCode::SD, 0xA9},
}};
}  // namespace

uint8_t deviceCode(DeviceCode code) {
  for (const auto& [device, value] : codes) {
    if (device == code) return value;
  }
  return 0;
}

std::optional<DeviceCode> deviceFromCode(uint8_t code) {
  for (const auto& [device, value] : codes) {
    if (value == code) return device;
  }
  return std::nullopt;
}
}  // namespace slmp

namespace {
// Request offsets.
constexpr std::size_t commandAt = 0;
constexpr std::size_t subcommandAt = 2;
constexpr std::size_t dataAt = 4;
// Offsets in the data of a batch command.
constexpr std::size_t startAt = 0;  // 24 bits
constexpr std::size_t deviceAt = 3;
constexpr std::size_t countAt = 4;
constexpr std::size_t wordsAt = 6;  // the words of a write
// The model name field of a readModelName answer.
constexpr std::size_t modelNameBytes = 16;

uint16_t u16(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void putU16(std::vector<uint8_t>& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

std::vector<uint8_t> endWith(uint16_t endCode) {
  std::vector<uint8_t> answer;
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

std::vector<uint8_t> loopback(std::span<const uint8_t> data) {
  if (data.size() < 2 || data.size() != 2U + u16(data, 0)) {
    return endWith(slmp::endCode::wrongLength);
  }
  std::vector<uint8_t> answer = endWith(slmp::endCode::ok);
  answer.insert(answer.end(), data.begin(), data.end());
  return answer;
}

std::vector<uint8_t> modelName(std::span<const uint8_t> data, const Target& target) {
  if (!data.empty()) return endWith(slmp::endCode::wrongLength);
  std::vector<uint8_t> answer = endWith(slmp::endCode::ok);
  std::string name = target.model.substr(0, modelNameBytes);
  name.resize(modelNameBytes, ' ');
  answer.insert(answer.end(), name.begin(), name.end());
  putU16(answer, static_cast<uint16_t>(target.cpuType));
  return answer;
}

struct Batch {
  uint16_t endCode = slmp::endCode::ok;
  std::string device;  // the start as a device name
  uint16_t words = 0;
};

Batch batchOf(std::span<const uint8_t> data) {
  if (data.size() < wordsAt) return {slmp::endCode::wrongLength, {}, 0};
  const auto code = slmp::deviceFromCode(data[deviceAt]);
  if (!code) return {slmp::endCode::unknownDevice, {}, 0};
  const uint16_t words = u16(data, countAt);
  if (words == 0 || words > slmp::maxWords) return {slmp::endCode::tooManyPoints, {}, 0};
  const auto start =
      static_cast<uint32_t>(data[startAt] | data[startAt + 1] << 8 | data[startAt + 2] << 16);
  return {slmp::endCode::ok, formatDeviceName({*code, start}), words};
}

uint32_t cellsOf(const std::string& device, uint16_t words) {
  const auto code = parseDeviceName(device).address.code;
  return deviceInfo(code).kind == DeviceKind::Bit ? uint32_t{words} * 16 : words;
}

std::vector<uint8_t> batchRead(Plant& plant, CpuIndex cpu, std::span<const uint8_t> data) {
  const Batch batch = batchOf(data);
  if (batch.endCode != slmp::endCode::ok) return endWith(batch.endCode);
  if (data.size() != wordsAt) return endWith(slmp::endCode::wrongLength);
  std::vector<uint16_t> words(batch.words);
  const int32_t code =
      plant.readBlock(cpu, batch.device, cellsOf(batch.device, batch.words), words);
  if (code != 0) return endWith(endCodeOf(code));
  std::vector<uint8_t> answer = endWith(slmp::endCode::ok);
  for (const uint16_t word : words) putU16(answer, word);
  return answer;
}

std::vector<uint8_t> batchWrite(Plant& plant, CpuIndex cpu, std::span<const uint8_t> data) {
  const Batch batch = batchOf(data);
  if (batch.endCode != slmp::endCode::ok) return endWith(batch.endCode);
  if (data.size() != wordsAt + 2U * batch.words) return endWith(slmp::endCode::wrongLength);
  std::vector<uint16_t> words(batch.words);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = u16(data, wordsAt + 2 * i);
  const int32_t code =
      plant.writeBlock(cpu, batch.device, cellsOf(batch.device, batch.words), words);
  return endWith(code == 0 ? slmp::endCode::ok : endCodeOf(code));
}
}  // namespace

SlmpAnswer Plant::slmp(CpuIndex cpu, int32_t network, int32_t station, int32_t ioNumber,
                       std::span<const uint8_t> request) {
  if (cpu >= cpuCount()) return {result::invalidArgument, {}};
  const auto target = findTarget(this->cpu(cpu), network, station, ioNumber);
  if (!target) return {result::noUnitAtAddress, {}};
  if (request.size() < dataAt) return {0, endWith(slmp::endCode::wrongLength)};
  const uint16_t command = u16(request, commandAt);
  const uint16_t subcommand = u16(request, subcommandAt);
  const auto data = request.subspan(dataAt);
  if (subcommand != 0) return {0, endWith(slmp::endCode::unsupported)};
  switch (command) {
    case slmp::command::loopback:
      return {0, loopback(data)};
    case slmp::command::readModelName:
      return {0, modelName(data, *target)};
    case slmp::command::batchReadWords:
      return {0, batchRead(*this, cpu, data)};
    case slmp::command::batchWriteWords:
      return {0, batchWrite(*this, cpu, data)};
    default:
      return {0, endWith(slmp::endCode::unsupported)};
  }
}

}  // namespace Morvane::sim
