// The SLMP frame reader and the answer frames, in both codings. Offsets of each header stand next
// to the code that reads it; the ASCII coding of every command's data is one table below.
#include "morvane/slmp/frame.h"

#include <morvane/sim/devices.h>
#include <morvane/sim/slmp.h>

#include <array>
#include <optional>
#include <string_view>

namespace Morvane::slmp {
namespace {

using Bytes = std::vector<uint8_t>;
namespace endCode = sim::slmp::endCode;
namespace command = sim::slmp::command;
namespace subcommand = sim::slmp::subcommand;

// Subheaders: binary as two bytes, ASCII as four characters.
constexpr std::array<uint8_t, 2> binary3E{0x50, 0x00};
constexpr std::array<uint8_t, 2> binary4E{0x54, 0x00};
constexpr std::string_view ascii3E = "5000";
constexpr std::string_view ascii4E = "5400";
constexpr std::string_view asciiAnswer3E = "D000";
constexpr std::string_view asciiAnswer4E = "D400";

// Binary header, 3E: subheader 0-1, network 2, station 3, I/O number 4-5, multidrop 6,
// length 7-8; the length counts the bytes from the monitoring timer (9) to the frame's end. A 4E
// header has the serial number at 2-3 and two bytes 0 at 4-5 before the same fields.
// ASCII header: the same fields as hexadecimal digits, each byte two characters and each 16-bit
// number four (high digit first): 18 characters for 3E, 26 for 4E; the length counts characters.
struct Layout {
  std::size_t headerSize;  // up to and with the length field
  std::size_t lengthAt;
  std::size_t destinationAt;  // network, station, I/O number, multidrop
};
constexpr Layout binaryLayout(bool fourE) { return fourE ? Layout{13, 11, 6} : Layout{9, 7, 2}; }
constexpr Layout asciiLayout(bool fourE) { return fourE ? Layout{26, 22, 12} : Layout{18, 14, 4}; }
// The monitoring timer, command and subcommand before the data.
constexpr std::size_t binaryCommandBytes = 6;
constexpr std::size_t asciiCommandChars = 12;

uint16_t u16(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void putU16(Bytes& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

std::optional<uint32_t> digit(uint8_t c, uint32_t radix) {
  uint32_t value = radix;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10U;
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10U;
  if (value >= radix) return std::nullopt;
  return value;
}

// `count` characters at `at` as a number in `radix`; none when one is no digit of it.
std::optional<uint32_t> numberAt(std::span<const uint8_t> text, std::size_t at, std::size_t count,
                                 uint32_t radix = 16) {
  uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto d = digit(text[at + i], radix);
    if (!d) return std::nullopt;
    value = value * radix + *d;
  }
  return value;
}

void putHex(std::string& text, uint32_t value, std::size_t digits) {
  for (std::size_t i = digits; i-- > 0;)
    text.push_back("0123456789ABCDEF"[(value >> (4 * i)) & 0xF]);
}

bool startsWith(std::span<const uint8_t> bytes, std::span<const uint8_t> prefix) {
  if (bytes.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (bytes[i] != prefix[i]) return false;
  }
  return true;
}

std::span<const uint8_t> asBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};  // NOLINT: bytes of text
}

// --- ASCII command data to the binary coding, and answers back ------------------------------

// Reads an ASCII command part's data and writes its binary coding. A character that is no digit
// sets `notAscii`, a field past the end `cut`; either stops the reading.
class AsciiReader {
 public:
  explicit AsciiReader(std::span<const uint8_t> text) : text_(text) {}

  uint32_t number(std::size_t chars, std::size_t bytes) {
    if (!fits(chars)) return 0;
    const auto value = numberAt(text_, at_, chars);
    at_ += chars;
    if (!value) {
      notAscii = true;
      return 0;
    }
    for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(*value >> (8 * i)));
    return *value;
  }
  uint32_t u8() { return number(2, 1); }
  uint32_t u16() { return number(4, 2); }
  void u32() { number(8, 4); }
  // Device: two characters of its symbol, six of its number in the device's radix.
  void device() {
    if (!fits(8)) return;
    const auto code = sim::slmp::deviceFromSymbol(static_cast<char>(text_[at_]),
                                                  static_cast<char>(text_[at_ + 1]));
    const uint32_t radix = code ? sim::deviceInfo(*code).radix : 16;
    const auto start = numberAt(text_, at_ + 2, 6, radix);
    at_ += 8;
    if (!start) {
      notAscii = true;
      return;
    }
    for (std::size_t i = 0; i < 3; ++i) out.push_back(static_cast<uint8_t>(*start >> (8 * i)));
    out.push_back(code ? sim::slmp::deviceCode(*code) : 0);  // 0: the code of no device
  }
  // Bytes carried as they are, one character each.
  void raw(std::size_t count) {
    if (!fits(count)) return;
    out.insert(out.end(), text_.begin() + static_cast<long>(at_),
               text_.begin() + static_cast<long>(at_ + count));
    at_ += count;
  }
  // Points, one character each ('0' or '1'), to two a byte.
  void points(std::size_t count) {
    if (!fits(count)) return;
    for (std::size_t i = 0; i < count; ++i) {
      const auto value = digit(text_[at_ + i], 2);
      if (!value) notAscii = true;
      const uint8_t nibble = value.value_or(0) != 0 ? 1 : 0;
      if (i % 2 == 0) out.push_back(static_cast<uint8_t>(nibble << 4));
      if (i % 2 == 1) out.back() = static_cast<uint8_t>(out.back() | nibble);
    }
    at_ += count;
  }
  bool ok() const { return !notAscii && !cut; }
  bool atEnd() const { return at_ == text_.size(); }

  Bytes out;
  bool notAscii = false;
  bool cut = false;

 private:
  bool fits(std::size_t chars) {
    if (ok() && text_.size() - at_ < chars) cut = true;
    return ok();
  }
  std::span<const uint8_t> text_;
  std::size_t at_ = 0;
};

// Writes a binary answer's data in the ASCII coding.
class AsciiWriter {
 public:
  explicit AsciiWriter(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  void number(std::size_t bytes) {
    if (bytes_.size() - at_ < bytes) return;
    uint32_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) value |= uint32_t{bytes_[at_ + i]} << (8 * i);
    putHex(out, value, 2 * bytes);
    at_ += bytes;
  }
  uint16_t u16() {
    const uint16_t value = bytes_.size() - at_ >= 2 ? slmp::u16(bytes_, at_) : 0;
    number(2);
    return value;
  }
  void raw(std::size_t count) {
    for (std::size_t i = 0; i < count && at_ < bytes_.size(); ++i)
      out.push_back(static_cast<char>(bytes_[at_++]));
  }
  void points(std::size_t count) {
    for (std::size_t i = 0; i < count && at_ + i / 2 < bytes_.size(); ++i) {
      const uint8_t pair = bytes_[at_ + i / 2];
      out.push_back(((i % 2 == 0 ? pair >> 4 : pair) & 0x0F) != 0 ? '1' : '0');
    }
    at_ += (count + 1) / 2;
  }
  void wordsToEnd() {
    while (bytes_.size() - at_ >= 2) number(2);
  }

  std::string out;

 private:
  std::span<const uint8_t> bytes_;
  std::size_t at_ = 0;
};

// The ASCII coding of one command: how its request data reads, and how its answer data (after
// the end code) is written, given the request's binary data.
struct AsciiForm {
  uint16_t command;
  uint16_t subcommand;
  void (*request)(AsciiReader&);
  void (*answer)(AsciiWriter&, std::span<const uint8_t> request);
};

uint16_t requestCount(std::span<const uint8_t> request, std::size_t at) {
  return request.size() >= at + 2 ? u16(request, at) : 0;
}

constexpr std::array<AsciiForm, 9> asciiForms{{
    {command::loopback, subcommand::words, [](AsciiReader& r) { r.raw(r.u16()); },
     [](AsciiWriter& w, std::span<const uint8_t>) { w.raw(w.u16()); }},
    {command::readModelName, subcommand::words, [](AsciiReader&) {},
     [](AsciiWriter& w, std::span<const uint8_t>) {
       w.raw(16);
       w.u16();
     }},
    {command::batchRead, subcommand::words,
     [](AsciiReader& r) {
       r.device();
       r.u16();
     },
     [](AsciiWriter& w, std::span<const uint8_t>) { w.wordsToEnd(); }},
    {command::batchRead, subcommand::bits,
     [](AsciiReader& r) {
       r.device();
       r.u16();
     },
     [](AsciiWriter& w, std::span<const uint8_t> request) { w.points(requestCount(request, 4)); }},
    {command::batchWrite, subcommand::words,
     [](AsciiReader& r) {
       r.device();
       for (uint32_t n = r.u16(); n > 0 && r.ok(); --n) r.u16();
     },
     nullptr},
    {command::batchWrite, subcommand::bits,
     [](AsciiReader& r) {
       r.device();
       r.points(r.u16());
     },
     nullptr},
    {command::randomRead, subcommand::words,
     [](AsciiReader& r) {
       const uint32_t words = r.u8();
       for (uint32_t n = words + r.u8(); n > 0 && r.ok(); --n) r.device();
     },
     [](AsciiWriter& w, std::span<const uint8_t> request) {
       if (request.size() < 2) return;
       for (uint32_t n = request[0]; n > 0; --n) w.number(2);
       for (uint32_t n = request[1]; n > 0; --n) w.number(4);
     }},
    {command::randomWrite, subcommand::words,
     [](AsciiReader& r) {
       const uint32_t words = r.u8();
       const uint32_t doubleWords = r.u8();
       for (uint32_t n = words; n > 0 && r.ok(); --n) {
         r.device();
         r.u16();
       }
       for (uint32_t n = doubleWords; n > 0 && r.ok(); --n) {
         r.device();
         r.u32();
       }
     },
     nullptr},
    {command::randomWrite, subcommand::bits,
     [](AsciiReader& r) {
       for (uint32_t n = r.u8(); n > 0 && r.ok(); --n) {
         r.device();
         r.u8();
       }
     },
     nullptr},
}};

// The commands whose point limit the ASCII coding sets lower than the binary one: in bit units
// each point travels as a character of its own, so half as many fit in a frame.
struct AsciiLimit {
  uint16_t command;
  uint16_t subcommand;
  uint16_t maxPoints;  // the count after the device
};
constexpr std::array<AsciiLimit, 2> asciiLimits{{
    {command::batchRead, subcommand::bits, sim::slmp::maxAsciiBits},
    {command::batchWrite, subcommand::bits, sim::slmp::maxAsciiBits},
}};

// Whether the binary data of an ASCII request asks for more points than its coding allows.
bool overAsciiLimit(uint16_t commandCode, uint16_t subcommandCode, std::span<const uint8_t> data) {
  for (const AsciiLimit& limit : asciiLimits) {
    if (limit.command == commandCode && limit.subcommand == subcommandCode) {
      return requestCount(data, 4) > limit.maxPoints;
    }
  }
  return false;
}

const AsciiForm* asciiFormOf(uint16_t commandCode, uint16_t subcommandCode) {
  for (const AsciiForm& form : asciiForms) {
    if (form.command == commandCode && form.subcommand == subcommandCode) return &form;
  }
  return nullptr;
}

// --- Headers -----------------------------------------------------------------------------------

std::optional<FrameHeader> binaryDestination(std::span<const uint8_t> bytes, const Layout& layout,
                                             bool fourE) {
  FrameHeader header;
  header.fourE = fourE;
  if (fourE) header.serial = u16(bytes, 2);
  const std::size_t at = layout.destinationAt;
  header.network = bytes[at];
  header.station = bytes[at + 1];
  header.ioNumber = u16(bytes, at + 2);
  header.multidrop = bytes[at + 4];
  return header;
}

std::optional<FrameHeader> asciiDestination(std::span<const uint8_t> text, const Layout& layout,
                                            bool fourE) {
  FrameHeader header;
  header.coding = Coding::Ascii;
  header.fourE = fourE;
  const std::size_t at = layout.destinationAt;
  const auto serial = fourE ? numberAt(text, 4, 4) : std::optional<uint32_t>{0};
  const auto reserved = fourE ? numberAt(text, 8, 4) : std::optional<uint32_t>{0};
  const auto network = numberAt(text, at, 2);
  const auto station = numberAt(text, at + 2, 2);
  const auto io = numberAt(text, at + 4, 4);
  const auto multidrop = numberAt(text, at + 8, 2);
  if (!serial || !reserved || !network || !station || !io || !multidrop) return std::nullopt;
  header.serial = static_cast<uint16_t>(*serial);
  header.network = static_cast<uint8_t>(*network);
  header.station = static_cast<uint8_t>(*station);
  header.ioNumber = static_cast<uint16_t>(*io);
  header.multidrop = static_cast<uint8_t>(*multidrop);
  return header;
}

struct Kind {
  Coding coding;
  bool fourE;
};

// The frame kind that the subheader names; none for bytes that begin no frame. `known` is false
// while too few bytes have come to tell.
std::optional<Kind> kindOf(std::span<const uint8_t> bytes, bool& known) {
  known = true;
  if (bytes.size() < 2) {
    known = false;
    return std::nullopt;
  }
  if (startsWith(bytes, binary3E)) return Kind{Coding::Binary, false};
  if (startsWith(bytes, binary4E)) return Kind{Coding::Binary, true};
  for (const auto& [subheader, fourE] : {std::pair{ascii3E, false}, std::pair{ascii4E, true}}) {
    const std::size_t n = std::min(bytes.size(), subheader.size());
    if (!startsWith(bytes.first(n), asBytes(subheader).first(n))) continue;
    if (n < subheader.size()) known = false;
    if (n < subheader.size()) return std::nullopt;
    return Kind{Coding::Ascii, fourE};
  }
  return std::nullopt;
}

}  // namespace

FrameScan scanFrame(std::span<const uint8_t> bytes, std::size_t maxFrameBytes) {
  using Status = FrameScan::Status;
  bool known = false;
  const auto kind = kindOf(bytes, known);
  if (!kind) return known ? FrameScan{Status::Invalid, 0, {}} : FrameScan{Status::NeedMore, 4, {}};
  const bool ascii = kind->coding == Coding::Ascii;
  const Layout layout = ascii ? asciiLayout(kind->fourE) : binaryLayout(kind->fourE);
  if (bytes.size() < layout.headerSize) return {Status::NeedMore, layout.headerSize, {}};
  const auto header = ascii ? asciiDestination(bytes, layout, kind->fourE)
                            : binaryDestination(bytes, layout, kind->fourE);
  const auto length = ascii ? numberAt(bytes, layout.lengthAt, 4)
                            : std::optional<uint32_t>{u16(bytes, layout.lengthAt)};
  if (!header || !length) return {Status::Invalid, 0, {}};
  const std::size_t size = layout.headerSize + *length;
  if (size > maxFrameBytes) return {Status::TooLong, size, *header};
  if (bytes.size() < size) return {Status::NeedMore, size, *header};
  return {Status::Complete, size, *header};
}

Request decodeRequest(std::span<const uint8_t> frame) {
  const FrameScan scan = scanFrame(frame, frame.size());
  Request request;
  request.header = scan.header;
  if (scan.status != FrameScan::Status::Complete) {
    request.endCode = endCode::wrongLength;
    return request;
  }
  const bool ascii = scan.header.coding == Coding::Ascii;
  const Layout layout = ascii ? asciiLayout(scan.header.fourE) : binaryLayout(scan.header.fourE);
  const auto body = frame.subspan(layout.headerSize);
  if (body.size() < (ascii ? asciiCommandChars : binaryCommandBytes)) {
    request.endCode = endCode::wrongLength;
    return request;
  }
  if (!ascii) {
    request.monitoringTimer = u16(body, 0);
    request.command = u16(body, 2);
    request.subcommand = u16(body, 4);
    request.commandPart.assign(body.begin() + 2, body.end());
    return request;
  }
  const auto timer = numberAt(body, 0, 4);
  const auto commandCode = numberAt(body, 4, 4);
  const auto subcommandCode = numberAt(body, 8, 4);
  if (!timer || !commandCode || !subcommandCode) {
    request.endCode = endCode::notAscii;
    return request;
  }
  request.monitoringTimer = static_cast<uint16_t>(*timer);
  request.command = static_cast<uint16_t>(*commandCode);
  request.subcommand = static_cast<uint16_t>(*subcommandCode);
  putU16(request.commandPart, request.command);
  putU16(request.commandPart, request.subcommand);
  const AsciiForm* form = asciiFormOf(request.command, request.subcommand);
  if (form == nullptr) return request;  // the responder answers it as unsupported
  AsciiReader reader(body.subspan(asciiCommandChars));
  form->request(reader);
  if (reader.cut || !reader.atEnd()) request.endCode = endCode::wrongLength;
  if (reader.notAscii) request.endCode = endCode::notAscii;
  if (request.endCode == endCode::ok &&
      overAsciiLimit(request.command, request.subcommand, reader.out)) {
    request.endCode = endCode::tooManyPoints;
  }
  request.commandPart.insert(request.commandPart.end(), reader.out.begin(), reader.out.end());
  return request;
}

std::vector<uint8_t> encodeAnswer(const Request& request, std::span<const uint8_t> answer) {
  const FrameHeader& h = request.header;
  const uint16_t code = answer.size() >= 2 ? u16(answer, 0) : endCode::wrongLength;
  const auto data = answer.size() >= 2 ? answer.subspan(2) : std::span<const uint8_t>{};
  if (h.coding == Coding::Binary) {
    // D0 00 (D4 00, serial, 00 00), destination, length, end code, data or error information.
    Bytes body;
    putU16(body, code);
    if (code == endCode::ok) {
      body.insert(body.end(), data.begin(), data.end());
    } else {
      body.insert(body.end(), {h.network, h.station});
      putU16(body, h.ioNumber);
      body.push_back(h.multidrop);
      putU16(body, request.command);
      putU16(body, request.subcommand);
    }
    Bytes frame{0xD0, 0x00};
    if (h.fourE) {
      frame[0] = 0xD4;
      putU16(frame, h.serial);
      putU16(frame, 0);
    }
    frame.insert(frame.end(), {h.network, h.station});
    putU16(frame, h.ioNumber);
    frame.push_back(h.multidrop);
    putU16(frame, static_cast<uint16_t>(body.size()));
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
  }
  std::string body;
  putHex(body, code, 4);
  if (code == endCode::ok) {
    const AsciiForm* form = asciiFormOf(request.command, request.subcommand);
    if (form != nullptr && form->answer != nullptr) {
      AsciiWriter writer(data);
      const auto requestData = std::span<const uint8_t>(request.commandPart)
                                   .subspan(std::min<std::size_t>(4, request.commandPart.size()));
      form->answer(writer, requestData);
      body += writer.out;
    }
  } else {
    putHex(body, h.network, 2);
    putHex(body, h.station, 2);
    putHex(body, h.ioNumber, 4);
    putHex(body, h.multidrop, 2);
    putHex(body, request.command, 4);
    putHex(body, request.subcommand, 4);
  }
  std::string frame(h.fourE ? asciiAnswer4E : asciiAnswer3E);
  if (h.fourE) {
    putHex(frame, h.serial, 4);
    frame += "0000";
  }
  putHex(frame, h.network, 2);
  putHex(frame, h.station, 2);
  putHex(frame, h.ioNumber, 4);
  putHex(frame, h.multidrop, 2);
  putHex(frame, static_cast<uint32_t>(body.size()), 4);
  frame += body;
  return {frame.begin(), frame.end()};
}

std::vector<uint8_t> encodeEndCode(const Request& request, uint16_t code) {
  const std::array<uint8_t, 2> answer{static_cast<uint8_t>(code & 0xFF),
                                      static_cast<uint8_t>(code >> 8)};
  return encodeAnswer(request, answer);
}

}  // namespace Morvane::slmp
