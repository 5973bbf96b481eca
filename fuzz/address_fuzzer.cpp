// The tags library's parsers of what people type: an address either parses into one that reads
// back to itself, or is refused with an AddressError whose position lies within the text or just
// past it; a value of each type is parsed, or refused with a ValueError, and a parsed number
// encodes into the words of its type.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <morvane/tags/address.h>
#include <morvane/tags/values.h>

using namespace Morvane::tags;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const Address address = parseAddress(text);
    if (!(parseAddress(address.text()) == address)) std::abort();
    if (uint64_t{address.number} + address.extent() > address.family->size) std::abort();
  } catch (const AddressError& error) {
    if (error.position() < 1 || error.position() > size + 1) std::abort();
  }
  for (const ValueTypeInfo& info : valueTypes()) {
    try {
      const Value value = parseValue(info.type, text);
      if (info.type == ValueType::Text) continue;
      const auto words = encodeValue(info.type, value);
      if (info.words != 0 && words.size() != info.words) std::abort();
    } catch (const ValueError&) {
    }
  }
  return 0;
}
