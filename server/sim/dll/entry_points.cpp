// The four entry points of the simulator's COM in-process server. The plant is made at the
// first request for a class object: from the scenario file that MORVANE_SIM_SCENARIO names, or
// the default plant; every object of the process works on that one plant.
#include <olectl.h>
#include <windows.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <morvane/sim/plant.h>

#include "com/classes.h"
#include "com/object.h"
#include "dll/registration.h"
#include "kit/class_factory.h"

namespace Morvane::sim::dll {
namespace {

constexpr int32_t kClassNotAvailable = static_cast<int32_t>(0x80040111U);
constexpr int32_t kFail = static_cast<int32_t>(0x80004005U);

// The path of this DLL, as the registry names it.
std::wstring serverPath() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&serverPath), &module);
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) return std::wstring(path.data(), length);
    path.resize(2 * path.size());
  }
}

std::shared_ptr<Plant> makePlant() {
  const wchar_t* const name = L"MORVANE_SIM_SCENARIO";
  const DWORD length = GetEnvironmentVariableW(name, nullptr, 0);
  if (length <= 1) return Plant::makeDefault();
  std::vector<wchar_t> path(length);
  GetEnvironmentVariableW(name, path.data(), length);
  return Plant::fromFile(std::filesystem::path(path.data()));
}

// The plant and a class object per class, made once; a scenario that cannot be read is
// reported once and every request for a class object fails.
class Server {
 public:
  static Server& instance() {
    static Server server;
    return server;
  }

  kit::ClassFactory* factoryOf(const interfaces::Guid& classId) {
    std::call_once(made_, [this] { make(); });
    const auto classes = com::simulatedClasses();
    for (std::size_t i = 0; i < factories_.size(); ++i) {
      if (classes[i].classId == classId) return factories_[i].get();
    }
    return nullptr;
  }

  bool inUse() const {
    if (com::liveObjects() != 0) return true;
    for (const auto& factory : factories_) {
      if (factory->references() != 0) return true;
    }
    return false;
  }

 private:
  void make() {
    try {
      plant_ = makePlant();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "morvane-sim: %s\n", error.what());
      std::fflush(stderr);
      return;
    }
    for (const auto& simulated : com::simulatedClasses()) {
      const std::shared_ptr<Plant> plant = plant_;
      factories_.push_back(std::make_unique<kit::ClassFactory>(
          [&simulated, plant](const interfaces::Guid& interfaceId, void** object) {
            return simulated.create(plant, interfaceId, object);
          }));
    }
  }

  std::once_flag made_;
  std::shared_ptr<Plant> plant_;
  std::vector<std::unique_ptr<kit::ClassFactory>> factories_;
};

}  // namespace
}  // namespace Morvane::sim::dll

using Morvane::sim::dll::Server;

STDAPI DllGetClassObject(REFCLSID classId, REFIID interfaceId, LPVOID* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  const auto& id = *reinterpret_cast<const Morvane::interfaces::Guid*>(&classId);
  Morvane::kit::ClassFactory* factory = nullptr;
  try {
    factory = Server::instance().factoryOf(id);
  } catch (...) {
    return Morvane::sim::dll::kFail;
  }
  if (factory == nullptr) {
    for (const auto& simulated : Morvane::sim::com::simulatedClasses()) {
      if (simulated.classId == id) return Morvane::sim::dll::kFail;  // no plant to serve
    }
    return Morvane::sim::dll::kClassNotAvailable;
  }
  return factory->queryInterface(*reinterpret_cast<const Morvane::interfaces::Guid*>(&interfaceId),
                                 object);
}

STDAPI DllCanUnloadNow() { return Server::instance().inUse() ? S_FALSE : S_OK; }

STDAPI DllRegisterServer() {
  try {
    const auto registered = Morvane::sim::dll::registerServer(Morvane::sim::dll::serverPath());
    if (registered.code != 0) {
      std::fprintf(stderr, "morvane-sim: %s\n", registered.refusal.c_str());
      std::fflush(stderr);
    }
    return registered.code;
  } catch (...) {
    return Morvane::sim::dll::kFail;
  }
}

STDAPI DllUnregisterServer() {
  try {
    return Morvane::sim::dll::unregisterServer(Morvane::sim::dll::serverPath());
  } catch (...) {
    return Morvane::sim::dll::kFail;
  }
}
