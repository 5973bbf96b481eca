// Typed values over device words: the types a tag may have, how each is laid into 16-bit words,
// and how a value is typed in as text.
//
// Word order: a value of several words has its lowest word first, at the lowest address, as
// the CPUs store it (D100:u32 is D100 + 65536 x D101; D100:f64 holds its IEEE 754 bits in D100
// to D103, the low 16 bits in D100).
//
// Text: byte k of a text is the low byte of word k / 2 for even k and its high byte for odd k
// ("AB" in D0 is D0 = 0x4241). A text of N bytes takes (N + 1) / 2 words; read, it ends at its
// first NUL byte or after N bytes; written, it is padded with NUL bytes to N, and an odd N
// writes the high byte of its last word as NUL too (a write covers whole words). The bytes go
// unconverted both ways: std::string holds the bytes the CPU holds, in whatever code page the
// PLC program uses (ASCII in practice; 932 for Japanese text); no conversion is made.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Morvane::tags {

/// The type of a tag's value. Raw is the element as the server's block read gives it (a word of
/// a word device, 16 points of a bit device); Bit is one point, or one bit of a word.
enum class ValueType : uint8_t { Raw, Bit, S16, U16, S32, U32, F32, F64, Text };

/// One value: a signed number (s16, s32), an unsigned one (raw, bit, u16, u32), a floating-point
/// number (f32, f64) or a text.
using Value = std::variant<int64_t, uint64_t, double, std::string>;

/// One row of the type table.
struct ValueTypeInfo {
  ValueType type;
  std::string_view name;  ///< as written after ':' in an address ("u32")
  uint32_t words;         ///< words one value takes; 0 for bit and text
};

/// Every type, in the order of ValueType.
std::span<const ValueTypeInfo> valueTypes();
/// The type named `name` (lower case, as the table has it), or none. A number is no name.
std::optional<ValueType> findValueType(std::string_view name);
std::string_view valueTypeName(ValueType type);
/// "raw, bit, s16, u16, s32, u32, f32, f64, text[N]": the names, for messages.
std::string valueTypeList();
/// Words one value takes: 1 for raw, s16 and u16, 2 for s32, u32 and f32, 4 for f64; 0 for bit
/// and text, whose size the address gives.
uint32_t wordsPerValue(ValueType type);
/// The values a number type takes, as a message shows them ("-32768 to 32767"); empty for text.
std::string valueRange(ValueType type);

/// A value that does not fit its type, or a text that is not a value of it.
class ValueError : public std::invalid_argument {
 public:
  enum class Kind : uint8_t {
    NotANumber,  ///< the text is no number of the type
    OutOfRange,  ///< a number outside the type's range (range() gives it)
    WrongKind,   ///< a value of another kind (a text for a number, a fraction for an integer)
    TooLong,     ///< a text longer than its tag's bytes
  };
  ValueError(Kind kind, ValueType type, std::string text, const std::string& message);
  Kind kind() const { return kind_; }
  ValueType type() const { return type_; }
  /// The value as the caller gave it.
  const std::string& text() const { return text_; }

 private:
  Kind kind_;
  ValueType type_;
  std::string text_;
};

/// The value of `elements`, which hold exactly wordsPerValue(type) elements (one for raw and
/// bit). Number types read the low 16 bits of each element; raw keeps the whole element; bit is
/// 0 or 1 from bit 0. Text reads two bytes from each element (decodeText).
/// @throws std::invalid_argument when the count of elements does not fit the type.
Value decodeValue(ValueType type, std::span<const uint64_t> elements);
/// The text in `elements`: at most `bytes` bytes (at most two per element), ending at the first
/// NUL.
std::string decodeText(std::span<const uint64_t> elements, uint32_t bytes);

/// The elements of a value of a number type (not text), lowest word first.
/// @throws ValueError for a value outside the type's range (OutOfRange, with the range), and for
///         a text, or a fraction for an integer type (WrongKind); maxRaw bounds a raw element.
std::vector<uint64_t> encodeValue(ValueType type, const Value& value, uint64_t maxRaw = UINT64_MAX);
/// The elements of a text of `bytes` bytes, NUL-padded; bytes 0 takes the text's own length.
/// @throws ValueError (TooLong) for a text longer than bytes.
std::vector<uint64_t> encodeText(std::string_view text, uint32_t bytes);

/// A value typed as text: integers in decimal, or hexadecimal after 0x, with '-' before a
/// negative one; bit 0 or 1; f32 and f64 in decimal or exponent form, "nan", "inf" and "-inf";
/// text as it is. maxRaw bounds a raw element.
/// @throws ValueError naming the text, the type and, for a number out of range, the range
///         ("70000 is out of range for u16 (0 to 65535)").
Value parseValue(ValueType type, std::string_view text, uint64_t maxRaw = UINT64_MAX);

}  // namespace Morvane::tags
