// The registry entries of the simulator's COM server: one class key per class, with the
// server's path under InprocServer32. Registering never replaces another server's class;
// unregistering removes only the entries that name this server.
#pragma once

#include <cstdint>
#include <string>

namespace Morvane::sim::dll {

// Registers the ten classes for the server at `serverPath`. When another server holds one of
// the classes, nothing is written and the refusal names the class and that server.
struct RegistrationResult {
  int32_t code = 0;     // 0, or the code that DllRegisterServer answers
  std::string refusal;  // one line, when refused
};
RegistrationResult registerServer(const std::wstring& serverPath);

// Removes the class keys whose server is `serverPath`; others are left alone.
int32_t unregisterServer(const std::wstring& serverPath);

}  // namespace Morvane::sim::dll
