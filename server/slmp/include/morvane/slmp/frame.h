// SLMP frames as they travel over TCP and UDP: the 3E and 4E frames in binary and in ASCII coding,
// read by one bounded reader, and the answer frames built for them. The command part inside a
// frame is answered by the plant's SLMP responder (morvane/sim/slmp.h) in its binary coding; an
// ASCII frame's command part is converted to that coding and its answer back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Morvane::slmp {

enum class Coding : uint8_t { Binary, Ascii };

// The fields of a request frame's header that its answer repeats.
struct FrameHeader {
  Coding coding = Coding::Binary;
  bool fourE = false;   // a 4E frame, with a serial number
  uint16_t serial = 0;  // of a 4E frame
  uint8_t network = 0;
  uint8_t station = 0xFF;
  uint16_t ioNumber = 0x3FF;
  uint8_t multidrop = 0;
};

// What the first bytes of a stream hold.
struct FrameScan {
  enum class Status : uint8_t {
    NeedMore,  // a frame's beginning; `size` is the least number of bytes that can complete it
    Complete,  // a whole frame of `size` bytes
    TooLong,   // a frame header whose length makes the frame larger than the limit; `header` set
    Invalid,   // no SLMP frame: an unknown subheader or a length that is no number
  };
  Status status = Status::NeedMore;
  std::size_t size = 0;
  FrameHeader header;
};

// Reads no byte past `bytes` and no more than the frame's header to decide.
FrameScan scanFrame(std::span<const uint8_t> bytes, std::size_t maxFrameBytes);

// A decoded request frame. `endCode` is 0 when `commandPart` (command, subcommand, data in the
// binary coding) is for the responder; otherwise the frame's own error, to answer as it is.
struct Request {
  FrameHeader header;
  uint16_t monitoringTimer = 0;  // in units of 250 ms; 0: wait as long as it takes
  uint16_t command = 0;
  uint16_t subcommand = 0;
  uint16_t endCode = 0;
  std::vector<uint8_t> commandPart;
};

// `frame` is exactly one frame that scanFrame found Complete.
Request decodeRequest(std::span<const uint8_t> frame);

// The answer frame to `request` for the responder's binary answer (end code, then data). An
// error end code carries the request's destination, command and subcommand as its data.
std::vector<uint8_t> encodeAnswer(const Request& request, std::span<const uint8_t> answer);
// An answer frame of only an end code.
std::vector<uint8_t> encodeEndCode(const Request& request, uint16_t endCode);

}  // namespace Morvane::slmp
