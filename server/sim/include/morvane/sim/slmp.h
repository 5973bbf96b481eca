// The SLMP requests that a simulated CPU or unit answers, their codes and their limits: one table
// per kind (commands, device codes, end codes). All numbers are little-endian; this is the
// binary coding of a request's command part, which the frames of the SLMP service
// (server/slmp/) and the library's SLMP pass-through both carry.
//
// Request:  command (16 bits), subcommand (16 bits), data.
// Answer:   end code (16 bits), data; the end code 0 means success, and only a successful answer
//           carries data.
//
// A device is given as start (24 bits) and device code (8 bits, slmp::deviceCode). Points of a
// bit device in bit units travel two to a byte, the first point in the high four bits (a
// written point is on when its four bits are not 0); in word units sixteen points to a word, the
// first point in bit 0, as a block read lays them.
//
// Commands (any other command or subcommand ends with endCode::unsupported):
// - loopback (subcommand 0): data = n (16 bits) and n bytes; the answer's data echoes n and the
//   bytes.
// - readModelName (0): no data; the answer's data is the target's model name in 16 ASCII bytes,
//   padded with spaces, then its CPU type code (16 bits; 0 for a unit).
// - batchRead in word units (0): data = device, count of words (16 bits, 1 to maxWords); the
//   answer's data is count words.
// - batchRead in bit units (1): data = device of a bit device, count of points (16 bits, 1 to
//   maxBits); the answer's data is the points, two to a byte.
// - batchWrite in word units (0): data = device, count (16 bits), count words; no answer data.
// - batchWrite in bit units (1): data = device, count of points, the points two to a byte.
// - randomRead (0): data = w (8 bits), d (8 bits), w devices, d devices (w + d from 1 to
//   maxRandomReadPoints); the answer's data is w words, then d double words (the first word in
//   the low half).
// - randomWrite in word units (0): data = w (8 bits), d (8 bits), w times device and word, d
//   times device and double word (w * 12 + d * 14 from 1 to maxRandomWriteWordLoad); no answer
//   data.
// - randomWrite in bit units (1): data = n (8 bits, 1 to maxRandomWriteBits), n times device and
//   a byte (0 off, 1 on); no answer data.
// A request that ends with an error code changes nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "morvane/sim/devices.h"

namespace Morvane::sim::slmp {

namespace command {
inline constexpr uint16_t loopback = 0x0619;
inline constexpr uint16_t readModelName = 0x0101;
inline constexpr uint16_t batchRead = 0x0401;
inline constexpr uint16_t batchWrite = 0x1401;
inline constexpr uint16_t randomRead = 0x0403;
inline constexpr uint16_t randomWrite = 0x1402;
// The names the word forms had first.
inline constexpr uint16_t batchReadWords = batchRead;
inline constexpr uint16_t batchWriteWords = batchWrite;
}  // namespace command

namespace subcommand {
inline constexpr uint16_t words = 0x0000;  // word units, and the commands without units
inline constexpr uint16_t bits = 0x0001;   // bit units
}  // namespace subcommand

namespace endCode {
inline constexpr uint16_t ok = 0x0000;
inline constexpr uint16_t unsupported = 0xC059;    // no such command or subcommand
inline constexpr uint16_t wrongLength = 0xC061;    // the data is shorter or longer than its form
inline constexpr uint16_t unknownDevice = 0xC05C;  // a device code of no device, or bit units
                                                   // on a word device
inline constexpr uint16_t outOfRange = 0xC056;     // start and count past the device's end
inline constexpr uint16_t tooManyPoints = 0xC051;  // a count of 0 or above the command's limit
// Of the frames (server/slmp/), not of the command part:
inline constexpr uint16_t notAscii = 0xC050;          // ASCII text that is no number
inline constexpr uint16_t wrongDestination = 0xC05F;  // no unit at the header's destination
inline constexpr uint16_t frameTooLong = 0xCEE1;      // a frame above the service's size limit
}  // namespace endCode

// The protocol's point limits of one request.
inline constexpr uint16_t maxWords = 960;       // batch read and write, word units
inline constexpr uint16_t maxBits = 7168;       // batch read and write, bit units
inline constexpr uint16_t maxAsciiBits = 3584;  // the same in the ASCII coding of a network face
inline constexpr uint16_t maxRandomReadPoints = 192;      // words and double words together
inline constexpr uint16_t maxRandomWriteWordLoad = 1920;  // words * 12 + double words * 14
inline constexpr uint16_t maxRandomWriteBits = 188;

// The device codes, binary (one byte) and ASCII (two characters, '*' after a one-letter name).
uint8_t deviceCode(DeviceCode code);
std::optional<DeviceCode> deviceFromCode(uint8_t code);
// The two ASCII characters of a device ("D*", "ZR"), and the device of two characters.
const char* deviceSymbol(DeviceCode code);
std::optional<DeviceCode> deviceFromSymbol(char first, char second);

}  // namespace Morvane::sim::slmp
