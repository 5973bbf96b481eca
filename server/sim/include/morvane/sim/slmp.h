// The SLMP requests that a simulated unit answers, and their end codes. All numbers are
// little-endian.
//
// Request:  command (16 bits), subcommand (16 bits), data.
// Answer:   end code (16 bits), data; the end code 0 means success, and only a successful answer
//           carries data.
//
// Commands (subcommand 0 only; any other command or subcommand ends with endCode::unsupported):
// - loopback: data = n (16 bits) and n bytes; the answer's data echoes n and the bytes.
// - readModelName: no data; the answer's data is the target's model name in 16 ASCII bytes,
//   padded with spaces, then its CPU type code (16 bits; 0 for a unit).
// - batchReadWords: data = start (24 bits), device code (8 bits, slmp::deviceCode), count of
//   words (16 bits); the answer's data is count words. A bit device is read sixteen points to a
//   word, as a block read lays them.
// - batchWriteWords: data = start (24 bits), device code (8 bits), count (16 bits), count words;
//   the answer has no data.
#pragma once

#include <cstdint>
#include <optional>

#include "morvane/sim/devices.h"

namespace Morvane::sim::slmp {

namespace command {
inline constexpr uint16_t loopback = 0x0619;
inline constexpr uint16_t readModelName = 0x0101;
inline constexpr uint16_t batchReadWords = 0x0401;
inline constexpr uint16_t batchWriteWords = 0x1401;
}  // namespace command

namespace endCode {
inline constexpr uint16_t ok = 0x0000;
inline constexpr uint16_t unsupported = 0xC059;    // no such command or subcommand
inline constexpr uint16_t wrongLength = 0xC061;    // the data is shorter or longer than its form
inline constexpr uint16_t unknownDevice = 0xC05C;  // a device code of no device
inline constexpr uint16_t outOfRange = 0xC056;     // start and count past the device's end
inline constexpr uint16_t tooManyPoints = 0xC051;  // a count of 0 or above maxWords
}  // namespace endCode

// Most words one batch read or write carries.
inline constexpr uint16_t maxWords = 960;

// The device codes of the batch commands.
uint8_t deviceCode(DeviceCode code);
std::optional<DeviceCode> deviceFromCode(uint8_t code);

}  // namespace Morvane::sim::slmp
