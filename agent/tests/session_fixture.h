// A client's session in the agent, driven by raw requests against the recording fake: requests
// built as the client builds them, and the answer read back from its reply kind on.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <vector>

#include "fake/server_test.h"
#include "host/session.h"
#include "protocol/values.h"

namespace Morvane::agent::testing {

template <class... Values>
std::vector<uint8_t> request(uint16_t number, uint64_t handle, const Values&... values) {
  protocol::Writer writer(2 + sizeof...(Values));
  protocol::put(writer, number);
  protocol::put(writer, handle);
  (protocol::put(writer, values), ...);
  const std::span<const uint8_t> message = writer.finish();
  return {message.begin() + protocol::kLengthBytes, message.end()};
}

template <class Op, class... Values>
std::vector<uint8_t> call(uint64_t handle, const Values&... values) {
  return request(Op::number, handle, values...);
}

class SessionFixture : public fake::ServerTest {
 protected:
  // The answer's values after the reply kind, which must be `expected`.
  protocol::Reader answer(const std::vector<uint8_t>& message,
                          protocol::Reply expected = protocol::Reply::Returned) {
    const protocol::MessageBytes reply = session->answer(message).joined();
    reply_.assign(reply.begin() + protocol::kLengthBytes, reply.end());
    protocol::Reader reader(reply_);
    uint8_t kind = 0;
    protocol::get(reader, kind);
    EXPECT_EQ(kind, static_cast<uint8_t>(expected));
    return reader;
  }

  int32_t create(uint64_t handle, protocol::ClassId id) {
    protocol::Reader reader = answer(request(static_cast<uint16_t>(protocol::Control::Create),
                                             handle, static_cast<uint8_t>(id)));
    int32_t result = 1;
    protocol::get(reader, result);
    reader.finish();
    return result;
  }

  template <class T>
  static T next(protocol::Reader& reader) {
    T value{};
    protocol::get(reader, value);
    return value;
  }

  // The whole reply of the last answer, length prefix excluded.
  std::size_t replyBytes() const { return reply_.size(); }

  std::optional<Session> session{std::in_place};

 private:
  std::vector<uint8_t> reply_;
};

}  // namespace Morvane::agent::testing
