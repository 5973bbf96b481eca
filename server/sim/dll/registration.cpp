// Writing and removing the class keys under HKEY_CLASSES_ROOT\CLSID.
#include "dll/registration.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "com/classes.h"
#include "com/texts.h"

namespace Morvane::sim::dll {
namespace {

// SELFREG_E_CLASS: a class could not be registered.
constexpr int32_t kClassRefused = static_cast<int32_t>(0x80040201U);

std::wstring wide(const std::string& text) {
  const std::u16string units = com::utf16FromUtf8(text);
  return std::wstring(units.begin(), units.end());
}

std::string narrow(const std::wstring& text) {
  return com::utf8FromUtf16(std::u16string(text.begin(), text.end()));
}

std::wstring classKey(const interfaces::Guid& classId) {
  return L"CLSID\\" + wide(platform::guidText(classId));
}

// An open registry key, closed at the end of its scope.
class Key {
 public:
  Key() = default;
  explicit Key(HKEY key) : key_(key) {}
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  HKEY get() const { return key_; }
  HKEY* out() { return &key_; }

 private:
  HKEY key_ = nullptr;
};

// The default value of HKCR\<path>, if the key exists; an empty text when it has none.
std::optional<std::wstring> defaultValue(const std::wstring& path) {
  Key key;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD type = 0;
  DWORD bytes = 0;
  if (RegQueryValueExW(key.get(), nullptr, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return std::wstring();
  }
  std::vector<wchar_t> value(bytes / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                       &bytes) != ERROR_SUCCESS) {
    return std::wstring();
  }
  return std::wstring(value.data());
}

bool sameServer(const std::wstring& registered, const std::wstring& ours) {
  return CompareStringOrdinal(registered.c_str(), -1, ours.c_str(), -1, TRUE) == CSTR_EQUAL;
}

LSTATUS setValue(HKEY key, const wchar_t* name, const std::wstring& value) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

LSTATUS writeClass(const com::SimulatedClass& simulated, const std::wstring& serverPath) {
  Key classKeyHandle;
  LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, classKey(simulated.classId).c_str(), 0,
                                   nullptr, 0, KEY_WRITE, nullptr, classKeyHandle.out(), nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = setValue(classKeyHandle.get(), nullptr, L"Morvane simulated " + wide(simulated.name));
  if (status != ERROR_SUCCESS) return status;
  Key server;
  status = RegCreateKeyExW(classKeyHandle.get(), L"InprocServer32", 0, nullptr, 0, KEY_WRITE,
                           nullptr, server.out(), nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = setValue(server.get(), nullptr, serverPath);
  if (status != ERROR_SUCCESS) return status;
  // The objects lock their own state, so they live in any apartment.
  return setValue(server.get(), L"ThreadingModel", L"Both");
}

}  // namespace

RegistrationResult registerServer(const std::wstring& serverPath) {
  // Every class is checked before anything is written.
  for (const auto& simulated : com::simulatedClasses()) {
    const auto registered = defaultValue(classKey(simulated.classId) + L"\\InprocServer32");
    const bool classKeyExists = defaultValue(classKey(simulated.classId)).has_value();
    if (classKeyExists && !(registered && sameServer(*registered, serverPath))) {
      const std::string holder = registered ? narrow(*registered) : std::string("(no server)");
      return {kClassRefused, std::string("the class ") + simulated.name + " " +
                                 platform::guidText(simulated.classId) +
                                 " is registered for another server: " + holder +
                                 "; nothing was registered"};
    }
  }
  for (const auto& simulated : com::simulatedClasses()) {
    const LSTATUS status = writeClass(simulated, serverPath);
    if (status != ERROR_SUCCESS) {
      unregisterServer(serverPath);
      return {kClassRefused, std::string("the class ") + simulated.name +
                                 " could not be written to the registry (error " +
                                 std::to_string(status) + "); nothing stays registered"};
    }
  }
  return {};
}

int32_t unregisterServer(const std::wstring& serverPath) {
  for (const auto& simulated : com::simulatedClasses()) {
    const auto registered = defaultValue(classKey(simulated.classId) + L"\\InprocServer32");
    if (registered && sameServer(*registered, serverPath)) {
      const std::wstring path = classKey(simulated.classId);
      RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());  // what lies below the class key
      RegDeleteKeyW(HKEY_CLASSES_ROOT, path.c_str());
    }
  }
  return 0;
}

}  // namespace Morvane::sim::dll
