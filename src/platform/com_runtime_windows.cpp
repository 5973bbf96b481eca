// The COM runtime on Windows: the system's own ole32.
#include "platform/com_runtime.h"

#include <objbase.h>
#include <windows.h>

#include <cstring>
#include <string>

namespace Morvane::platform {
namespace {

using interfaces::Guid;

GUID toSystem(const Guid& id) {
  GUID out{};
  out.Data1 = id.data1;
  out.Data2 = id.data2;
  out.Data3 = id.data3;
  std::memcpy(out.Data4, id.data4.data(), sizeof(out.Data4));
  return out;
}

}  // namespace

std::string guidText(const Guid& id) {
  const GUID systemId = toSystem(id);
  wchar_t text[39] = {};
  const int units = StringFromGUID2(systemId, text, 39);
  std::string out;
  for (int i = 0; i + 1 < units; ++i) out.push_back(static_cast<char>(text[i]));
  return out;
}

int32_t createInstance(const Guid& classId, const Guid& interfaceId, void** object) {
  const GUID classGuid = toSystem(classId);
  const GUID interfaceGuid = toSystem(interfaceId);
  return static_cast<int32_t>(
      CoCreateInstance(classGuid, nullptr, CLSCTX_INPROC_SERVER, interfaceGuid, object));
}

int32_t initializeThread(Apartment apartment) {
  const DWORD model =
      apartment == Apartment::multithreaded ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED;
  return static_cast<int32_t>(CoInitializeEx(nullptr, model));
}

void uninitializeThread() { CoUninitialize(); }

int32_t registerClassObject(const Guid& classId, void* classObject, uint32_t& cookie) {
  const GUID classGuid = toSystem(classId);
  DWORD registration = 0;
  const HRESULT result =
      CoRegisterClassObject(classGuid, static_cast<IUnknown*>(classObject), CLSCTX_INPROC_SERVER,
                            REGCLS_MULTIPLEUSE, &registration);
  cookie = static_cast<uint32_t>(registration);
  return static_cast<int32_t>(result);
}

int32_t revokeClassObject(uint32_t cookie) {
  return static_cast<int32_t>(CoRevokeClassObject(static_cast<DWORD>(cookie)));
}

}  // namespace Morvane::platform
