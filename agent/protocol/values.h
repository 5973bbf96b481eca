// How each value of the public API travels in a message: numbers as MessagePack integers,
// texts as their UTF-16 units in a byte string (nil for an absent text), element arrays whole as
// little-endian bytes (the byte length gives the count), records as arrays of their members in
// declared order. put() writes one value, get() replaces the variable with the value read.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include <morvane/records.h>

#include "protocol/message.h"

namespace Morvane::protocol {

template <class T>
concept Integral = std::is_integral_v<T> && !std::is_same_v<T, bool>;

template <class T>
concept Enumeration = std::is_enum_v<T>;

template <Integral T>
void put(Writer& out, T value) {
  if constexpr (std::is_signed_v<T>) {
    out.integer(value);
  } else {
    out.unsignedInteger(value);
  }
}

template <Integral T>
void get(Reader& in, T& value) {
  if constexpr (std::is_signed_v<T>) {
    value =
        static_cast<T>(in.integer(std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
  } else {
    value = static_cast<T>(in.unsignedInteger(std::numeric_limits<T>::max()));
  }
}

inline void put(Writer& out, bool value) { out.boolean(value); }
inline void get(Reader& in, bool& value) { value = in.boolean(); }

// Any value of the underlying type travels unchanged, named enumerator or not.
template <Enumeration T>
void put(Writer& out, T value) {
  put(out, static_cast<std::underlying_type_t<T>>(value));
}

template <Enumeration T>
void get(Reader& in, T& value) {
  std::underlying_type_t<T> raw{};
  get(in, raw);
  value = static_cast<T>(raw);
}

// Elements of an integral type, whole, little-endian.
template <Integral T>
void put(Writer& out, const std::vector<T>& elements) {
  const std::span<uint8_t> room = out.binary(elements.size() * sizeof(T));
  if constexpr (std::endian::native == std::endian::little) {
    if (!elements.empty()) std::memcpy(room.data(), elements.data(), room.size());
  } else {
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const auto value = static_cast<std::make_unsigned_t<T>>(elements[i]);
      for (std::size_t byte = 0; byte < sizeof(T); ++byte) {
        room[i * sizeof(T) + byte] = static_cast<uint8_t>(value >> (8U * byte));
      }
    }
  }
}

// The same from an array that is not needed afterwards: a large one on a little-endian machine
// is kept by the writer and sent from its own storage, uncopied.
template <Integral T>
void put(Writer& out, std::vector<T>&& elements) {
  if (std::endian::native == std::endian::little && elements.size() * sizeof(T) >= kHeldFromBytes) {
    out.held(std::move(elements));
  } else {
    put(out, std::as_const(elements));
  }
}

// An element array as received: checked, still in the message it came in.
template <Integral T>
struct ReceivedElements {
  std::span<const uint8_t> bytes;
};

template <Integral T>
void get(Reader& in, ReceivedElements<T>& elements) {
  const std::span<const uint8_t> data = in.bytes();
  if (data.size() % sizeof(T) != 0) {
    throw ProtocolError("an element array whose length is no multiple of its element size");
  }
  elements.bytes = data;
}

// Decodes the elements straight into `elements`, whose storage is kept when it is large enough.
template <Integral T>
void assign(std::vector<T>& elements, const ReceivedElements<T>& received) {
  const std::span<const uint8_t> data = received.bytes;
  elements.resize(data.size() / sizeof(T));
  if constexpr (std::endian::native == std::endian::little) {
    if (!data.empty()) std::memcpy(elements.data(), data.data(), data.size());
  } else {
    for (std::size_t i = 0; i < elements.size(); ++i) {
      std::make_unsigned_t<T> value = 0;
      for (std::size_t byte = sizeof(T); byte-- > 0;) {
        value = static_cast<std::make_unsigned_t<T>>(value << 8U | data[i * sizeof(T) + byte]);
      }
      elements[i] = static_cast<T>(value);
    }
  }
}

// `received` is an rvalue: T is fixed by `variable`, so it is no forwarding reference.
template <class T>
void assign(T& variable, T&& received) {
  variable = std::move(received);  // NOLINT(bugprone-move-forwarding-reference)
}

template <Integral T>
void get(Reader& in, std::vector<T>& elements) {
  ReceivedElements<T> received;
  get(in, received);
  assign(elements, received);
}

// How a value waits between its reading and its assignment: element arrays in the message.
template <class T>
struct Pending {
  using type = T;
};
template <Integral T>
struct Pending<std::vector<T>> {
  using type = ReceivedElements<T>;
};

template <std::size_t N>
void put(Writer& out, const std::array<uint8_t, N>& bytes) {
  out.bytes(bytes);
}

template <std::size_t N>
void get(Reader& in, std::array<uint8_t, N>& bytes) {
  const std::span<const uint8_t> data = in.bytes();
  if (data.size() != N) throw ProtocolError("a fixed byte array of the wrong length");
  std::copy(data.begin(), data.end(), bytes.begin());
}

void put(Writer& out, const String& text);
void get(Reader& in, String& text);

// std::nullopt travels as nil, apart from every text, the empty one included.
template <class T>
void put(Writer& out, const std::optional<T>& value) {
  if (value) {
    put(out, *value);
  } else {
    out.nil();
  }
}

template <class T>
void get(Reader& in, std::optional<T>& value) {
  if (in.takeNil()) {
    value.reset();
    return;
  }
  T present{};
  get(in, present);
  value = std::move(present);
}

void put(Writer& out, const SYSTEMINFORMATION& record);
void get(Reader& in, SYSTEMINFORMATION& value);
void put(Writer& out, const CcSlaveInfo& record);
void get(Reader& in, CcSlaveInfo& value);
void put(Writer& out, const PlcUnitInfo& record);
void get(Reader& in, PlcUnitInfo& value);
void put(Writer& out, const ProductNumInfo& record);
void get(Reader& in, ProductNumInfo& value);
void put(Writer& out, const CPUINFO& record);
void get(Reader& in, CPUINFO& value);
void put(Writer& out, const ECMOPEN& record);
void get(Reader& in, ECMOPEN& value);

template <class T>
concept Listed = !Integral<T>;

// Lists of records or texts: an array with one value per element.
template <Listed T>
void put(Writer& out, const std::vector<T>& list) {
  if (list.size() > kMaxListElements) {
    throw ProtocolError("a list of more than " + std::to_string(kMaxListElements) + " elements");
  }
  out.array(static_cast<uint32_t>(list.size()));
  for (const T& element : list) put(out, element);
}

template <Listed T>
void get(Reader& in, std::vector<T>& list) {
  Reader elements = in.array();
  std::vector<T> result(elements.remaining());
  for (T& element : result) get(elements, element);
  list = std::move(result);
}

}  // namespace Morvane::protocol
