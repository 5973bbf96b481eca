// The two communication classes side by side, for tests that run the same cases on both:
// the wrapper, its interface, and how each kind's texts look in server memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <morvane/communication.h>
#include <morvane/communication_w.h>

#include "fake/classes.h"
#include "fake/server_test.h"

namespace Morvane::connection_tests {

struct AnsiKind : fake::ClassOf<MRVCommunication> {
  // The bytes of an ANSI text, its NUL included, read during the call.
  static std::vector<uint8_t> textBytesAt(const void* address) {
    const auto text = fake::ansiAt(static_cast<const char*>(address));
    if (!text) return {};
    std::vector<uint8_t> bytes(text->begin(), text->end());
    bytes.push_back(0);
    return bytes;
  }
  // What textBytesAt gives for a text of plain ASCII characters.
  static std::vector<uint8_t> expectedText(std::string_view ascii) {
    std::vector<uint8_t> bytes(ascii.begin(), ascii.end());
    bytes.push_back(0);
    return bytes;
  }
};

struct UnicodeKind : fake::ClassOf<MRVCommunicationW> {
  // The bytes of a UTF-16 text, little-endian, its NUL unit included, read during the call.
  static std::vector<uint8_t> textBytesAt(const void* address) {
    const auto text = fake::utf16At(static_cast<const char16_t*>(address));
    if (!text) return {};
    std::vector<uint8_t> bytes;
    for (char16_t unit : *text + u'\0') {
      bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
  }
  static std::vector<uint8_t> expectedText(std::string_view ascii) {
    std::vector<uint8_t> bytes;
    for (char c : ascii) {
      bytes.push_back(static_cast<uint8_t>(c));
      bytes.push_back(0);
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
  }
};

using BothKinds = ::testing::Types<AnsiKind, UnicodeKind>;

// A fixture with the kind's fake installed and one wrapper created on it.
template <class Kind>
class CommunicationTest : public fake::ServerTest {
 protected:
  CommunicationTest() : server(this->template install<typename Kind::Interface>()) {
    EXPECT_EQ(Kind::create(wrapper), 0);
  }

  fake::FakeServer<typename Kind::Interface>& server;
  std::unique_ptr<typename Kind::Wrapper> wrapper;
};

}  // namespace Morvane::connection_tests
