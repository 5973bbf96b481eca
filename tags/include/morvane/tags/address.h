// A typed device address, the one text form a tag is written in, and its parser.
//
//   address := device [ "." bit ] [ ":" type [ "[" count "]" ] ]
//   device  := letters number        the family's letters, the number in its radix: D100, X1F
//   bit     := one hexadecimal digit a bit of a word device: D100.F is bit 15 of D100
//   type    := raw | bit | s16 | u16 | s32 | u32 | f32 | f64 | text   (values.h)
//   count   := decimal number         values of an array; for text, its bytes (required)
//
// A word device alone is u16 (D100), a bit device alone one point (M0, X1F). Letters, type names
// and hexadecimal digits are taken in either case. On a bit device a word type takes 16 points a
// word from the address on, as the block read lays them (M0:u16 is M0 to M15, M0 in bit 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <morvane/tags/devices.h>
#include <morvane/tags/values.h>

namespace Morvane::tags {

/// A parsed address. Build one with parseAddress(); the fields are what it read.
struct Address {
  const DeviceFamily* family = nullptr;  ///< a row of deviceFamilies()
  uint32_t number = 0;                   ///< the first point (bit device) or word
  ValueType type = ValueType::U16;
  uint32_t count = 1;          ///< values of the array; 1 for a single value and for text
  uint32_t textBytes = 0;      ///< bytes of a text; 0 for other types
  std::optional<uint8_t> bit;  ///< the bit of a word (D100.F: 15)
  bool array = false;          ///< written with a count: the value is a list

  bool onBitDevice() const { return family->kind == DeviceKind::Bit; }
  /// What the address covers in its device's units, from `number`: points of a bit device,
  /// words of a word device.
  uint32_t extent() const;
  /// Elements of the device one value takes: words of a word device; for a bit device, the
  /// 16-point words of a word type (0 for its points).
  uint32_t wordsPerItem() const;
  /// The address as parseAddress() reads it back, in upper-case letters and lower-case types,
  /// with nothing left implicit but the default type ("D100", "M0", "ZR0:u32[64]", "D100.F").
  std::string text() const;

  friend bool operator==(const Address& a, const Address& b) = default;
};

/// A text that is no address; what() names the text, the position and what was expected there.
class AddressError : public std::invalid_argument {
 public:
  AddressError(std::string_view text, std::size_t position, const std::string& expected);
  /// Where the fault lies: 1 for the first character, one past the end for a text cut short.
  std::size_t position() const { return position_; }
  const std::string& expected() const { return expected_; }

 private:
  std::size_t position_;
  std::string expected_;
};

/// Parses an address, checked against the family's size (deviceFamilies()).
/// @throws AddressError for a malformed address, an unknown device, a type that does not fit
///         the device (bit on a word device: write D100.F; a text of 0 bytes) or an address
///         that runs past the device's end.
Address parseAddress(std::string_view text);

}  // namespace Morvane::tags
