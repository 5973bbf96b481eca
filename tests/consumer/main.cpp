// A small application that takes Morvane in as any application would (add_subdirectory,
// find_package or pkg-config): it checks the version it was built against, sets its thread up
// for COM and asks for a connection object, which no server in this process provides.
#include <morvane/com_apartment.h>
#include <morvane/morvane.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

int main() {
  // The version its build system reported must be the one of the headers it compiled with.
  if (std::string_view(MORVANE_VERSION_STRING) != MORVANE_EXPECTED_VERSION) {
    std::printf("headers of Morvane %s, package of %s\n", MORVANE_VERSION_STRING,
                MORVANE_EXPECTED_VERSION);
    return 1;
  }
  Morvane::ComApartment com;
  if (com.result() < 0) {
    std::printf("setting the thread up for COM failed: 0x%08X\n",
                static_cast<unsigned>(com.result()));
    return 1;
  }
  std::unique_ptr<Morvane::MRVCommunicationW> comm;
  const int32_t result = Morvane::MRVCommunicationW::CreateCommunicationW(comm);
  std::printf("Morvane %s: CreateCommunicationW gave 0x%08X\n", MORVANE_VERSION_STRING,
              static_cast<unsigned>(result));
  // No class is registered here, so the runtime's REGDB_E_CLASSNOTREG comes back unchanged.
  constexpr auto kClassNotRegistered = static_cast<int32_t>(0x80040154U);
  return result == kClassNotRegistered && !comm ? 0 : 1;
}
