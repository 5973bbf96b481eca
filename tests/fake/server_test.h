// The fixture of every test against the fake: the test thread is set up for COM, and each
// installed fake is registered as its class, so the wrappers go through their real creation.
// When the test ends, every installed fake must have been released as often as it was
// referenced (a Release too many fails at the call itself).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake/fake_server.h"
#include "kit/class_factory.h"
#include "platform/com_runtime.h"

namespace Morvane::fake {

// A fake, its class object and its registration; destroyed in the reverse order.
template <class Interface>
struct InstalledFake {
  InstalledFake()
      : factory([this](const interfaces::Guid& iid, void** object) { return create(iid, object); }),
        registration(Interface::classId, factory) {}

  int32_t create(const interfaces::Guid& iid, void** object) {
    if (factoryAnswer) return factoryAnswer(iid, object);
    if (creationResult) return *creationResult;
    return server.queryInterface(iid, object);
  }

  FakeServer<Interface> server;
  // When set, CreateInstance answers this code and hands out no object.
  std::optional<int32_t> creationResult;
  // When set, answers CreateInstance in place of the fake (takes precedence).
  std::function<int32_t(const interfaces::Guid&, void**)> factoryAnswer;
  kit::ClassFactory factory;
  kit::ClassRegistration registration;
};

class ServerTest : public ::testing::Test {
 public:
  // Runs after the test's own members are gone, so a wrapper that they held has let go too.
  ~ServerTest() override {
    for (const Installed& installed : installed_) {
      EXPECT_EQ(installed.references(), 0U)
          << installed.name << ": referenced more often than released by the end of the test";
    }
    installed_.clear();
    platform::uninitializeThread();
  }

 protected:
  ServerTest() { platform::initializeThread(platform::Apartment::singleThreaded); }

  // Registers a fake for Interface's class and returns it; it lives until the test ends.
  template <class Interface>
  FakeServer<Interface>& install() {
    return installClass<Interface>().server;
  }

  template <class Interface>
  InstalledFake<Interface>& installClass() {
    auto installed = std::make_shared<InstalledFake<Interface>>();
    EXPECT_EQ(installed->registration.result(), platform::kOk);
    installed_.push_back(
        {installed, [fake = &installed->server] { return fake->references(); }, Interface::name});
    return *installed;
  }

 private:
  struct Installed {
    std::shared_ptr<void> fake;
    std::function<uint32_t()> references;
    const char* name;
  };
  std::vector<Installed> installed_;
};

// Copies of what the server saw, for use inside a script while the call runs.
inline std::vector<uint8_t> bytesAt(const void* address, std::size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(address);
  return bytes == nullptr ? std::vector<uint8_t>{} : std::vector<uint8_t>(bytes, bytes + length);
}

inline std::optional<std::string> ansiAt(const char* text) {
  return text == nullptr ? std::nullopt : std::optional<std::string>(text);
}

inline std::optional<std::u16string> utf16At(const char16_t* text) {
  return text == nullptr ? std::nullopt : std::optional<std::u16string>(text);
}

// Little-endian values out of kept bytes.
inline uint32_t u32At(const std::vector<uint8_t>& bytes, std::size_t offset) {
  return static_cast<uint32_t>(bytes.at(offset)) |
         (static_cast<uint32_t>(bytes.at(offset + 1)) << 8) |
         (static_cast<uint32_t>(bytes.at(offset + 2)) << 16) |
         (static_cast<uint32_t>(bytes.at(offset + 3)) << 24);
}

inline uint16_t u16At(const std::vector<uint8_t>& bytes, std::size_t offset) {
  return static_cast<uint16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

// Writes `address` into a record the library lent, as a server writes an address it hands back.
inline void putAddressAt(uint8_t* record, std::size_t offset, const void* address) {
  const auto value = static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(address));
  for (std::size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

template <class Pointer>
Pointer pointerAt(const std::vector<uint8_t>& bytes, std::size_t offset) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): records hold addresses as 32-bit numbers
  return reinterpret_cast<Pointer>(static_cast<std::uintptr_t>(u32At(bytes, offset)));
}

}  // namespace Morvane::fake
