// Any bytes as a stream from an SLMP client: the frame reader finds frames one after another as
// the service does, each is decoded and answered on the default plant as the service answers it,
// and its answer frame is built. Checks: every answer frame repeats the request's header and
// counts its own length; a request answered with an error end code changes no memory; a binary
// answer's data has the length its command gives; a batch write that succeeds reads back; a
// batch command of the right form ends with 0 within its device and C056 past it; an ASCII
// request is the ASCII coding of the binary command part it decodes into.
// A first byte of 0x00, which begins no frame of either coding, chooses the edit mode instead:
// the rest edits a valid request of each kind (a byte choosing it, then pairs of position and
// byte), so that most runs get past the headers into the commands' data. Every other stream,
// ASCII frames (which start with '5') included, is read as it stands.
#include <morvane/sim/plant.h>
#include <morvane/sim/slmp.h>
#include <morvane/slmp/frame.h>

#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Morvane::slmp::Coding;
using Morvane::slmp::FrameScan;
using Morvane::slmp::Request;
namespace command = Morvane::sim::slmp::command;
namespace subcommand = Morvane::sim::slmp::subcommand;
namespace endCode = Morvane::sim::slmp::endCode;

constexpr uint8_t kEdit = 0x00;
// The service's default frame limit.
constexpr std::size_t kFrameLimit = 8192;

Bytes text(const std::string& t) { return {t.begin(), t.end()}; }

// A valid request of each kind: binary 3E batch read, binary 4E random write, ASCII 3E batch
// write in bit units, ASCII 4E random read.
const std::array<Bytes, 4>& seeds() {
  static const std::array<Bytes, 4> frames{
      Bytes{0x50, 0,    0, 0xFF, 0xFF, 0x03, 0, 0x0C, 0, 0x10, 0,
            0x01, 0x04, 0, 0,    0x64, 0,    0, 0xA8, 3, 0},
      Bytes{0x54, 0,    0x34, 0x12, 0,    0, 0,    0xFF, 0xFF, 0x03, 0, 0x16,
            0,    0x10, 0,    0x02, 0x14, 0, 0,    1,    1,    0x0A, 0, 0,
            0xA8, 0x05, 0,    0x14, 0,    0, 0xA8, 1,    2,    3,    4},
      text("500000FF03FF00001B001014010001M*0001000003101"),
      text("5400123400000000FF03FF0000200010040300000101D*000010D*000020"),
  };
  return frames;
}

Bytes edited(const uint8_t* data, std::size_t size) {
  Bytes frame = seeds()[size > 1 ? data[1] % seeds().size() : 0];
  for (std::size_t i = 2; i + 1 < size; i += 2) frame[data[i] % frame.size()] = data[i + 1];
  return frame;
}

uint16_t u16(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void check(bool holds) {
  if (!holds) std::abort();
}

// The answer's header: the subheader of the request's kind, its serial, its destination, and a
// length that counts the rest. Gives the end code.
uint16_t checkFrame(const Request& request, const Bytes& frame) {
  const auto& h = request.header;
  if (h.coding == Coding::Binary) {
    const std::size_t head = h.fourE ? 13 : 9;
    check(frame.size() >= head + 2);
    check(frame[0] == (h.fourE ? 0xD4 : 0xD0) && frame[1] == 0);
    if (h.fourE) check(u16(frame, 2) == h.serial);
    check(frame[head - 7] == h.network && frame[head - 6] == h.station);
    check(u16(frame, head - 5) == h.ioNumber && frame[head - 3] == h.multidrop);
    check(u16(frame, head - 2) == frame.size() - head);
    return u16(frame, head);
  }
  const std::size_t head = h.fourE ? 26 : 18;
  check(frame.size() >= head + 4);
  const std::string all(frame.begin(), frame.end());
  check(all.substr(0, 4) == (h.fourE ? "D400" : "D000"));
  const auto number = [&](std::size_t at, std::size_t count) {
    return std::stoul(all.substr(at, count), nullptr, 16);
  };
  if (h.fourE) check(number(4, 4) == h.serial);
  check(number(head - 14, 2) == h.network && number(head - 12, 2) == h.station);
  check(number(head - 10, 4) == h.ioNumber && number(head - 6, 2) == h.multidrop);
  check(number(head - 4, 4) == frame.size() - head);
  return static_cast<uint16_t>(number(head, 4));
}

// The data length of a successful binary answer, as the command's form gives it.
std::size_t answerLength(const Request& request) {
  const auto data = std::span<const uint8_t>(request.commandPart).subspan(4);
  switch (request.command) {
    case command::loopback:
      return data.size();
    case command::readModelName:
      return 18;
    case command::batchRead:
      return request.subcommand == subcommand::bits ? (u16(data, 4) + 1U) / 2 : 2U * u16(data, 4);
    case command::randomRead:
      return 2U * data[0] + 4U * data[1];
    default:
      return 0;
  }
}

// The end code of a batch read or write whose data has its form, on a known device in fitting
// units and within the point limits: 0 when start and count lie within the default plant's
// device, C056 past its end. None for every other request (its end code is not predicted here).
std::optional<uint16_t> batchEndCode(const Request& request) {
  const auto data = std::span<const uint8_t>(request.commandPart).subspan(4);
  const bool bits = request.subcommand == subcommand::bits;
  const bool batchCommand =
      request.command == command::batchRead || request.command == command::batchWrite;
  if (!batchCommand || request.subcommand > subcommand::bits || data.size() < 6)
    return std::nullopt;
  const auto code = Morvane::sim::slmp::deviceFromCode(data[3]);
  if (!code) return std::nullopt;
  const Morvane::sim::DeviceInfo& device = Morvane::sim::deviceInfo(*code);
  const bool bitDevice = device.kind == Morvane::sim::DeviceKind::Bit;
  const uint32_t count = u16(data, 4);
  if ((bits && !bitDevice) || count == 0 || count > (bits ? 7168U : 960U)) return std::nullopt;
  const std::size_t values = request.command == command::batchRead ? 0
                             : bits                                ? (count + 1) / 2
                                                                   : 2 * count;
  if (data.size() != 6 + values) return std::nullopt;
  const uint32_t start = uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16;
  const uint64_t cells = bits || !bitDevice ? count : 16U * count;
  return start + cells <= device.defaultSize ? endCode::ok : uint16_t{0xC056};
}

// A request that succeeded is within the protocol's point limits.
void checkLimits(const Request& request) {
  const auto data = std::span<const uint8_t>(request.commandPart).subspan(4);
  const bool bits = request.subcommand == subcommand::bits;
  switch (request.command) {
    case command::batchRead:
    case command::batchWrite:
      check(u16(data, 4) >= 1 && u16(data, 4) <= (bits ? 7168 : 960));
      return;
    case command::randomRead:
      check(data[0] + data[1] >= 1 && data[0] + data[1] <= 192);
      return;
    case command::randomWrite:
      if (bits) {
        check(data[0] >= 1 && data[0] <= 188);
      } else {
        check(12 * data[0] + 14 * data[1] >= 1 && 12 * data[0] + 14 * data[1] <= 1920);
      }
      return;
    default:
      return;
  }
}

// A batch write that succeeded reads back as written: the same words, or the same points on.
void checkReadBack(Morvane::sim::Plant& plant, const Request& request) {
  const auto data = std::span<const uint8_t>(request.commandPart).subspan(4);
  Bytes read{static_cast<uint8_t>(command::batchRead),
             static_cast<uint8_t>(command::batchRead >> 8),
             static_cast<uint8_t>(request.subcommand), 0};
  read.insert(read.end(), data.begin(), data.begin() + 6);
  const auto answer =
      plant.slmp(0, request.header.network, request.header.station, request.header.ioNumber, read);
  check(answer.result == 0 && answer.answer.size() == data.size() - 4);
  check(u16(answer.answer, 0) == endCode::ok);
  const uint16_t count = u16(data, 4);
  for (std::size_t i = 0; i < answer.answer.size() - 2; ++i) {
    const uint8_t written = data[6 + i];
    const uint8_t back = answer.answer[2 + i];
    if (request.subcommand == subcommand::words) {
      check(written == back);
    } else {
      check(((written & 0xF0) != 0) == ((back & 0xF0) != 0));
      const bool last = 2 * i + 1 == count;  // an odd count's last byte holds one point
      check(last ? (back & 0x0F) == 0 : ((written & 0x0F) != 0) == ((back & 0x0F) != 0));
    }
  }
}

// Set by a write that succeeded: the next input starts from the default plant's memory again.
bool memoryChanged = false;

// The ASCII coding of a request's binary command part, written here apart from the decoder:
// numbers as hexadecimal digits, high digit first; a device as its two characters and its number
// in the device's radix (six digits); points one character each. None when a device code names
// no device (the decoder keeps no symbol for it) or the data does not have its command's form.
class AsciiWriter {
 public:
  explicit AsciiWriter(std::span<const uint8_t> data) : data_(data) {}

  uint32_t number(std::size_t bytes) {
    if (!fits(bytes)) return 0;
    uint32_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) value |= uint32_t{data_[at_ + i]} << (8 * i);
    digits(value, 2 * bytes, 16);
    at_ += bytes;
    return value;
  }
  void device() {
    if (!fits(4)) return;
    const auto code = Morvane::sim::slmp::deviceFromCode(data_[at_ + 3]);
    if (!code) {
      ok = false;
      return;
    }
    const uint32_t start =
        uint32_t{data_[at_]} | uint32_t{data_[at_ + 1]} << 8 | uint32_t{data_[at_ + 2]} << 16;
    text += Morvane::sim::slmp::deviceSymbol(*code);
    digits(start, 6, Morvane::sim::deviceInfo(*code).radix);
    at_ += 4;
  }
  void raw(std::size_t count) {
    if (!fits(count)) return;
    text.append(data_.begin() + static_cast<long>(at_),
                data_.begin() + static_cast<long>(at_ + count));
    at_ += count;
  }
  void points(std::size_t count) {
    if (!fits((count + 1) / 2)) return;
    for (std::size_t i = 0; i < count; ++i) {
      const uint8_t pair = data_[at_ + i / 2];
      text += ((i % 2 == 0 ? pair >> 4 : pair) & 0x0F) != 0 ? '1' : '0';
    }
    at_ += (count + 1) / 2;
  }
  bool done() const { return ok && at_ == data_.size(); }

  std::string text;
  bool ok = true;

 private:
  bool fits(std::size_t bytes) {
    if (data_.size() - at_ < bytes) ok = false;
    return ok;
  }
  void digits(uint32_t value, std::size_t count, uint32_t radix) {
    std::string out(count, '0');
    for (std::size_t i = count; i-- > 0; value /= radix) out[i] = "0123456789ABCDEF"[value % radix];
    text += out;
  }
  std::span<const uint8_t> data_;
  std::size_t at_ = 0;
};

std::optional<std::string> asciiOf(const Request& request) {
  AsciiWriter w(std::span<const uint8_t>(request.commandPart).subspan(4));
  const bool bits = request.subcommand == subcommand::bits;
  // The commands without units have only subcommand 0; the data of any other is not decoded.
  const bool unitless = request.command == command::loopback ||
                        request.command == command::readModelName ||
                        request.command == command::randomRead;
  if (unitless && bits) return std::nullopt;
  switch (request.command) {
    case command::loopback:
      w.raw(w.number(2));
      break;
    case command::readModelName:
      break;
    case command::batchRead:
      w.device();
      w.number(2);
      break;
    case command::batchWrite: {
      w.device();
      const uint32_t count = w.number(2);
      if (bits) w.points(count);
      for (uint32_t i = 0; !bits && i < count && w.ok; ++i) w.number(2);
      break;
    }
    case command::randomRead: {
      const uint32_t words = w.number(1);
      for (uint32_t n = words + w.number(1); n > 0 && w.ok; --n) w.device();
      break;
    }
    case command::randomWrite:
      if (bits) {
        for (uint32_t n = w.number(1); n > 0 && w.ok; --n) {
          w.device();
          w.number(1);
        }
        break;
      }
      {
        const uint32_t words = w.number(1);
        const uint32_t doubleWords = w.number(1);
        for (uint32_t n = words; n > 0 && w.ok; --n) {
          w.device();
          w.number(2);
        }
        for (uint32_t n = doubleWords; n > 0 && w.ok; --n) {
          w.device();
          w.number(4);
        }
      }
      break;
    default:
      return std::nullopt;
  }
  if (!w.done()) return std::nullopt;
  return w.text;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// An ASCII request that decodes without an error is the ASCII coding of what it decodes into.
void checkAsciiCoding(const Request& request, std::span<const uint8_t> frame) {
  if (request.header.coding != Coding::Ascii || request.subcommand > subcommand::bits) return;
  const auto written = asciiOf(request);
  if (!written) return;
  const std::size_t dataAt = (request.header.fourE ? 26 : 18) + 12;
  check(upper(*written) ==
        upper(std::string(frame.begin() + static_cast<long>(dataAt), frame.end())));
}

// One frame as the service answers it, with the checks above.
void answerFrame(Morvane::sim::Plant& plant, std::span<const uint8_t> frame) {
  const Request request = Morvane::slmp::decodeRequest(frame);
  if (request.endCode != 0) {
    check(checkFrame(request, Morvane::slmp::encodeEndCode(request, request.endCode)) ==
          request.endCode);
    return;
  }
  checkAsciiCoding(request, frame);
  const bool writes =
      request.command == command::batchWrite || request.command == command::randomWrite;
  const std::string before = writes ? plant.memoryToJson() : std::string();
  const auto answer = plant.slmp(0, request.header.network, request.header.station,
                                 request.header.ioNumber, request.commandPart);
  if (answer.result != 0) {
    check(answer.answer.empty());
    const auto frameOut = Morvane::slmp::encodeEndCode(request, endCode::wrongDestination);
    check(checkFrame(request, frameOut) == endCode::wrongDestination);
    if (writes) check(plant.memoryToJson() == before);
    return;
  }
  check(answer.answer.size() >= 2);
  const uint16_t code = u16(answer.answer, 0);
  check(checkFrame(request, Morvane::slmp::encodeAnswer(request, answer.answer)) == code);
  if (const auto expected = batchEndCode(request)) check(code == *expected);
  if (code != endCode::ok) {
    check(answer.answer.size() == 2);
    if (writes) check(plant.memoryToJson() == before);
    return;
  }
  memoryChanged = memoryChanged || writes;
  checkLimits(request);
  check(answer.answer.size() == 2 + answerLength(request));
  if (request.command == command::batchWrite) checkReadBack(plant, request);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const auto plant = Morvane::sim::Plant::makeDefault();
  // The fuzzer writes to the plant's memory; each input starts from the default plant's.
  static const std::string memory = plant->memoryToJson();
  if (memoryChanged) plant->loadMemory(memory, "fuzz");
  memoryChanged = false;
  const Bytes stream = size > 0 && data[0] == kEdit ? edited(data, size) : Bytes(data, data + size);
  std::span<const uint8_t> rest(stream);
  while (!rest.empty()) {
    const FrameScan scan = Morvane::slmp::scanFrame(rest, kFrameLimit);
    if (scan.status == FrameScan::Status::TooLong) {
      // The service answers the header's end code and closes the connection.
      Request request;
      request.header = scan.header;
      const auto frame = Morvane::slmp::encodeEndCode(request, endCode::frameTooLong);
      check(checkFrame(request, frame) == endCode::frameTooLong);
      check(scan.size > kFrameLimit);
      break;
    }
    if (scan.status == FrameScan::Status::NeedMore) {
      // The decoder is only given whole frames; a part of one still decodes as a wrong length.
      check(Morvane::slmp::decodeRequest(rest).endCode == endCode::wrongLength);
      break;
    }
    if (scan.status != FrameScan::Status::Complete) break;
    check(scan.size > 0 && scan.size <= rest.size());
    answerFrame(*plant, rest.first(scan.size));
    rest = rest.subspan(scan.size);
  }
  return 0;
}
