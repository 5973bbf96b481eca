// The simulator as a COM in-process server DLL: registered with regsvr32 in this Wine prefix,
// found through the registry by the library's unchanged factories, unregistered again; and a
// registration that meets a class of another server refuses, says which, and changes nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include <morvane/morvane.h>

#include <morvane/com_apartment.h>

namespace Morvane::simtest {
namespace {

constexpr int32_t kClassNotRegistered = static_cast<int32_t>(0x80040154U);
const wchar_t* const kForeignServer = L"C:\\elsewhere\\other-server.dll";
// ESSystemW's class: the one another server holds in the refusal test.
const wchar_t* const kHeldClass = L"CLSID\\{51D9D080-AEA9-4F14-86B6-A22CDF91F0F4}";
const wchar_t* const kCommunicationWClass = L"CLSID\\{BB2BD370-CAE4-4A9E-A6A2-7F6E99868453}";

// The DLL, copied next to this test by the build.
std::wstring serverDll() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dll(path, length);
  return dll.substr(0, dll.find_last_of(L'\\') + 1) + L"morvane-sim.dll";
}

struct Ran {
  DWORD exitCode = 0xFFFFFFFF;
  std::string output;  // what the program wrote to its standard output and error
};

Ran run(std::wstring commandLine) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  Ran ran;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return ran;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdError = writeEnd;
  startup.hStdOutput = writeEnd;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  CloseHandle(writeEnd);
  if (started) {
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      ran.output.append(buffer, got);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &ran.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(readEnd);
  return ran;
}

// The client program next to this test, run with MORVANE_SIM_SCENARIO naming `scenario`.
Ran clientWithScenario(const std::wstring& scenario) {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring client(path, length);
  client = client.substr(0, client.find_last_of(L'\\') + 1) + L"sim_dll_client.exe";
  SetEnvironmentVariableW(L"MORVANE_SIM_SCENARIO", scenario.c_str());
  Ran ran = run(L"\"" + client + L"\"");
  SetEnvironmentVariableW(L"MORVANE_SIM_SCENARIO", nullptr);
  return ran;
}

Ran regsvr32(const wchar_t* options) {
  return run(std::wstring(L"regsvr32.exe ") + options + L" \"" + serverDll() + L"\"");
}

// The default value of HKCR\<path>\InprocServer32, or empty when there is none.
std::wstring serverOf(const std::wstring& classKey) {
  wchar_t value[MAX_PATH] = {};
  LONG bytes = sizeof value;
  const std::wstring path = classKey + L"\\InprocServer32";
  if (RegQueryValueW(HKEY_CLASSES_ROOT, path.c_str(), value, &bytes) != ERROR_SUCCESS) return {};
  return value;
}

bool classKeyExists(const wchar_t* classKey) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, classKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

class ServerDll : public ::testing::Test {
 protected:
  ServerDll() { regsvr32(L"/s /u"); }
  ~ServerDll() override {
    regsvr32(L"/s /u");
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kHeldClass);
    RegDeleteKeyW(HKEY_CLASSES_ROOT, kHeldClass);
  }

  ComApartment apartment_;
};

TEST_F(ServerDll, RegisteredWithRegsvr32ItServesTheLibrarysFactoriesFromTheRegistry) {
  ASSERT_EQ(regsvr32(L"/s").exitCode, 0U);
  EXPECT_TRUE(CompareStringOrdinal(serverOf(kCommunicationWClass).c_str(), -1, serverDll().c_str(),
                                   -1, TRUE) == CSTR_EQUAL);
  {
    std::unique_ptr<MRVCommunicationW> communication;
    ASSERT_EQ(MRVCommunicationW::CreateCommunicationW(communication), 0);
    int32_t count = 0;
    ASSERT_EQ(communication->SearchCpuListOnEther(1000, count), 0);
    ASSERT_GT(count, 0);
    std::vector<CPUINFO> cpus;
    ASSERT_EQ(communication->GetCpuListOnEther(count, cpus), 0);
    ASSERT_EQ(communication->Open(ECMOPEN(cpus[0])), 0);
    std::unique_ptr<MRVDeviceBlockW> block;
    ASSERT_EQ(MRVDeviceBlockW::CreateDeviceBlockW(block), 0);
    ASSERT_EQ(block->Attach(*communication), 0);
    ASSERT_EQ(block->WriteDirect(u"D500", {0x5150}, false), 0);
    std::vector<uint64_t> values;
    ASSERT_EQ(block->ReadDirect(1, u"D500", values, false), 0);
    EXPECT_EQ(values, std::vector<uint64_t>{0x5150});
    EXPECT_EQ(block->Detach(), 0);
    EXPECT_EQ(communication->Close(), 0);
  }
  CoFreeUnusedLibraries();

  ASSERT_EQ(regsvr32(L"/s /u").exitCode, 0U);
  EXPECT_FALSE(classKeyExists(kCommunicationWClass));
  std::unique_ptr<MRVSystemW> system;
  EXPECT_EQ(MRVSystemW::CreateSystemW(system), kClassNotRegistered);
}

// A scenario file in the temporary folder, removed at the end.
class ScenarioFile {
 public:
  explicit ScenarioFile(const std::string& text) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    path_ = std::wstring(folder) + L"morvane-sim-dll-test.json";
    const HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
  }
  ~ScenarioFile() { DeleteFileW(path_.c_str()); }
  ScenarioFile(const ScenarioFile&) = delete;
  ScenarioFile& operator=(const ScenarioFile&) = delete;
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

TEST_F(ServerDll, AProgramGetsThePlantOfTheScenarioThatTheEnvironmentNames) {
  ASSERT_EQ(regsvr32(L"/s").exitCode, 0U);
  const ScenarioFile one(
      R"({"cpus": [{"id": "only", "series": "Q", "model": "Q99SCENARIO", "ip": "10.1.2.3"}]})");
  const Ran ran = clientWithScenario(one.path());
  EXPECT_EQ(ran.exitCode, 0U) << ran.output;
  EXPECT_EQ(ran.output.rfind("found 1 Q99SCENARIO", 0), 0U) << ran.output;

  // A bad file: one line that names it, and no object.
  const ScenarioFile bad(R"({"cpus": [{"id": "only", "series": "X"}]})");
  const Ran refused = clientWithScenario(bad.path());
  EXPECT_NE(refused.exitCode, 0U);
  EXPECT_NE(refused.output.find("morvane-sim: "), std::string::npos) << refused.output;
  EXPECT_NE(refused.output.find("morvane-sim-dll-test.json:1:"), std::string::npos)
      << refused.output;
  EXPECT_NE(refused.output.find("created 0x80004005"), std::string::npos) << refused.output;
}

TEST_F(ServerDll, AClassOfAnotherServerIsNeitherReplacedNorRemoved) {
  HKEY held = nullptr;
  const std::wstring heldServer = std::wstring(kHeldClass) + L"\\InprocServer32";
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, heldServer.c_str(), 0, nullptr, 0, KEY_WRITE,
                            nullptr, &held, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(held, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kForeignServer),
                 static_cast<DWORD>((wcslen(kForeignServer) + 1) * sizeof(wchar_t)));
  RegCloseKey(held);

  const Ran refused = regsvr32(L"/s");
  EXPECT_NE(refused.exitCode, 0U);
  EXPECT_NE(refused.output.find("ESSystemW"), std::string::npos) << refused.output;
  EXPECT_NE(refused.output.find("other-server.dll"), std::string::npos) << refused.output;
  EXPECT_FALSE(classKeyExists(kCommunicationWClass)) << "nothing was registered";
  EXPECT_EQ(serverOf(kHeldClass), kForeignServer);

  EXPECT_EQ(regsvr32(L"/s /u").exitCode, 0U);
  EXPECT_EQ(serverOf(kHeldClass), kForeignServer) << "another server's class stays";
}

}  // namespace
}  // namespace Morvane::simtest
