// The simulator's own result codes: what a simulated server answers when an operation cannot be
// carried out, and their texts. Every code is distinct, non-zero and positive, so none is
// mistaken for success (0) or for the library's own failure code (-1). docs/simulator.md holds
// the same table. Headers only and free of any pointer size, so that a program that drives the
// simulated plant through the agent (a 64-bit one) names the codes as the simulator does.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace Morvane::sim {

namespace result {
inline constexpr int32_t ok = 0;
// The communication object has no open connection (never opened, closed, or opened without
// success).
inline constexpr int32_t notOpen = 0x0A000001;
// A working object is used before it is attached to a communication object.
inline constexpr int32_t notAttached = 0x0A000002;
// Open names a host address (or USB) at which the plant has no CPU.
inline constexpr int32_t noCpuAtHost = 0x0A000003;
// Open on a communication object that is already open.
inline constexpr int32_t alreadyOpen = 0x0A000004;
// Open with a protocol other than TCP/IP, UDP/IP or USB.
inline constexpr int32_t unsupportedProtocol = 0x0A000005;
// Open with a CPU type code that is neither 0, the CPU's own code, nor its series' default.
inline constexpr int32_t cpuTypeMismatch = 0x0A000006;
// A device name that names no device of the CPU, or whose number is not written in the
// device's radix.
inline constexpr int32_t unknownDevice = 0x0A000007;
// A start address, or a start and count, past the end of the device.
inline constexpr int32_t outOfRange = 0x0A000008;
// A bit read of a word device in a random read.
inline constexpr int32_t notABitDevice = 0x0A000009;
// The connection dropped (a fault of the scenario): every call answers this until Close.
inline constexpr int32_t connectionDropped = 0x0A00000A;
// A missing buffer, a negative size or count, or a buffer smaller than the answer.
inline constexpr int32_t invalidArgument = 0x0A00000B;
// The answer is fetched while the server is still collecting it (the access test is busy).
inline constexpr int32_t notReady = 0x0A00000C;
// An answer is fetched before any request was made.
inline constexpr int32_t noAnswer = 0x0A00000D;
// SLMP: a request is sent before one was set.
inline constexpr int32_t noRequest = 0x0A00000E;
// SLMP: no unit at that network, station and I/O number.
inline constexpr int32_t noUnitAtAddress = 0x0A00000F;
// A catalogue index outside the catalogue.
inline constexpr int32_t indexOutOfRange = 0x0A000010;
// A fault of the scenario or of a test, answered in place of the operation, carries the code
// that the fault names; these are the codes the simulator chooses itself.
}  // namespace result

namespace detail {
inline constexpr std::array<std::pair<int32_t, std::string_view>, 16> kResultTexts{{
    {result::notOpen, "the communication object is not open"},
    {result::notAttached, "the object is not attached to a communication object"},
    {result::noCpuAtHost, "no CPU at that host address (or on USB)"},
    {result::alreadyOpen, "the communication object is already open"},
    {result::unsupportedProtocol, "the protocol is not TCP/IP, UDP/IP or USB"},
    {result::cpuTypeMismatch, "the CPU type code does not match the CPU"},
    {result::unknownDevice, "unknown device name"},
    {result::outOfRange, "address or count past the end of the device"},
    {result::notABitDevice, "a bit read of a word device"},
    {result::connectionDropped, "the connection dropped"},
    {result::invalidArgument, "a missing buffer, a negative size or a buffer too small"},
    {result::notReady, "the answer is not ready yet"},
    {result::noAnswer, "no answer: nothing was requested"},
    {result::noRequest, "no SLMP request was set"},
    {result::noUnitAtAddress, "no unit at that network, station and I/O number"},
    {result::indexOutOfRange, "index outside the catalogue"},
}};
}  // namespace detail

// The simulator's text for one of its own result codes; empty for any other code (0 included).
constexpr std::string_view describeResult(int32_t code) {
  for (const auto& [value, text] : detail::kResultTexts) {
    if (value == code) return text;
  }
  return {};
}

}  // namespace Morvane::sim
