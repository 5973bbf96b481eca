// The texts of the simulator's own result codes.
#include "morvane/sim/result_codes.h"

#include <array>
#include <utility>

namespace Morvane::sim {

namespace {
// Turns a result code into a fixed English text: describeResult walks this table from the top and
// returns the text of the first row whose code is equal. The row count is part of the type, so a
// new row needs the 16 raised with it.
constexpr std::array<std::pair<int32_t, std::string_view>, 16> texts{{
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
}  // namespace

// The view points at a string literal, so it stays valid for the whole run and nobody has to free
// it.
std::string_view describeResult(int32_t code) {
  for (const auto& [value, text] : texts) {
    if (value == code) return text;
  }
  // A code without a row gives an empty view instead of an error.
  return {};
}

}  // namespace Morvane::sim
