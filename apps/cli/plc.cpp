// The operations of both text kinds, written once over a table of the kind's classes.
#include "plc.h"

#include <morvane/morvane.h>

#include "failure.h"
#include "text.h"

namespace Morvane::cli {
namespace {
// Each wrapper class with its name and factory, for the result-code lines.
template <class Wrapper>
struct WrapperInfo;
// A macro: it spells the class and factory names as text and defines a specialisation.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define MORVANE_CLI_WRAPPER(Class, Factory)                                        \
  template <>                                                                      \
  struct WrapperInfo<Class> {                                                      \
    static constexpr const char* name = #Class;                                    \
    static constexpr const char* factory = #Factory;                               \
    static int32_t create(std::unique_ptr<Class>& p) { return Class::Factory(p); } \
  };
MORVANE_CLI_WRAPPER(MRVCommunication, CreateCommunication)
MORVANE_CLI_WRAPPER(MRVCommunicationW, CreateCommunicationW)
MORVANE_CLI_WRAPPER(MRVCpuSystem, CreateCpuSystem)
MORVANE_CLI_WRAPPER(MRVCpuSystemW, CreateCpuSystemW)
MORVANE_CLI_WRAPPER(MRVDeviceBlock, CreateDeviceBlock)
MORVANE_CLI_WRAPPER(MRVDeviceBlockW, CreateDeviceBlockW)
MORVANE_CLI_WRAPPER(MRVDeviceRandomW, CreateDeviceRandomW)
MORVANE_CLI_WRAPPER(MRVSpecialUnitW, CreateSpecialUnitW)
MORVANE_CLI_WRAPPER(MRVSystem, CreateSystem)
MORVANE_CLI_WRAPPER(MRVSystemW, CreateSystemW)
#undef MORVANE_CLI_WRAPPER

// "MRVDeviceBlockW::ReadDirect"
template <class Wrapper>
std::string operation(const char* name) {
  return std::string(WrapperInfo<Wrapper>::name) + "::" + name;
}

// Without the server's objects there is nothing to talk to: exit status 3, whichever object
// could not be made, with the way to the simulated plant when it was the registered server.
template <class Wrapper>
Failure noServer(const Server& server, int32_t code) {
  std::string line =
      resultLine(operation<Wrapper>(WrapperInfo<Wrapper>::factory), code, server.describe(code));
  if (!server.simulated())
    line += "; no PLC communication server is registered here: --sim drives the simulated plant";
  return {ExitStatus::Connection, line};
}

template <class Wrapper>
std::unique_ptr<Wrapper> make(const Server& server) {
  std::unique_ptr<Wrapper> object;
  const int32_t created = WrapperInfo<Wrapper>::create(object);
  if (created != 0) throw noServer<Wrapper>(server, created);
  return object;
}

// One operation of a wrapper class with its name, for the result-code line.
template <class Class, class... Args>
struct Named {
  int32_t (Class::*method)(Args...);
  const char* name;
  int32_t operator()(Class& object, Args... arguments) const {
    return (object.*method)(arguments...);
  }
};
template <class Class, class... Args>
constexpr Named<Class, Args...> named(int32_t (Class::*method)(Args...), const char* name) {
  return {method, name};
}
// A macro: it spells the method's name as text.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define MORVANE_CLI_NAMED(Class, Method) named(&Class::Method, #Method)

// The classes of one text kind, and the two catalogue operations, whose names differ.
template <class CommunicationClass, class CpuSystemClass, class DeviceBlockClass, class SystemClass>
struct Classes {
  using Communication = CommunicationClass;
  using CpuSystem = CpuSystemClass;
  using DeviceBlock = DeviceBlockClass;
  using System = SystemClass;
};
struct Unicode : Classes<MRVCommunicationW, MRVCpuSystemW, MRVDeviceBlockW, MRVSystemW> {
  static constexpr auto catalogueSize = MORVANE_CLI_NAMED(MRVSystemW, GetSupportCpuTypeSize);
  static constexpr auto catalogueEntry = MORVANE_CLI_NAMED(MRVSystemW, GetSupportCpuType);
};
struct Ansi : Classes<MRVCommunication, MRVCpuSystem, MRVDeviceBlock, MRVSystem> {
  static constexpr auto catalogueSize = MORVANE_CLI_NAMED(MRVSystem, GetSupportCpuTypeSizeEX);
  static constexpr auto catalogueEntry = MORVANE_CLI_NAMED(MRVSystem, GetSupportCpuTypeEX);
};
#undef MORVANE_CLI_NAMED

// A working object attached to the connection for its life.
template <class Wrapper>
class Attached {
 public:
  template <class Communication>
  Attached(const Server& server, Communication& communication) : object_(make<Wrapper>(server)) {
    check(server, operation<Wrapper>("Attach"), object_->Attach(communication));
  }
  ~Attached() { object_->Detach(); }
  Attached(const Attached&) = delete;
  Attached& operator=(const Attached&) = delete;
  Wrapper& operator*() { return *object_; }
  Wrapper* operator->() { return object_.get(); }

 private:
  std::unique_ptr<Wrapper> object_;
};

template <class Kind>
class PlcOf final : public Plc {
  using Communication = typename Kind::Communication;
  using CpuSystem = typename Kind::CpuSystem;
  using DeviceBlock = typename Kind::DeviceBlock;

 public:
  PlcOf(const Server& server, const ECMOPEN& parameters)
      : server_(server), communication_(make<Communication>(server)) {
    const int32_t opened = communication_->Open(parameters);
    if (opened != 0)
      throw Failure(ExitStatus::Connection,
                    resultLine(operation<Communication>("Open"), opened, server_.describe(opened)));
    open_ = true;
  }
  ~PlcOf() override {
    cpuSystem_.reset();
    deviceBlock_.reset();
    if (open_) communication_->Close();
  }
  PlcOf(const PlcOf&) = delete;
  PlcOf& operator=(const PlcOf&) = delete;

  std::string model() override {
    String cpuName;
    check(server_, operation<CpuSystem>("CheckCPUType"), cpuSystem()->CheckCPUType(cpuName));
    return utf8(cpuName);
  }
  std::string cpuProductNumber() override {
    String productNumber;
    check(server_, operation<CpuSystem>("GetCpuProductNumberInformation"),
          cpuSystem()->GetCpuProductNumberInformation(productNumber));
    return utf8(productNumber);
  }
  std::vector<ProductNumInfo> unitProductNumbers() override {
    std::vector<ProductNumInfo> units;
    check(server_, operation<CpuSystem>("GetUnitProductNumberInformation"),
          cpuSystem()->GetUnitProductNumberInformation(units));
    return units;
  }
  std::vector<PlcUnitInfo> ccLinkMasters() override {
    std::vector<PlcUnitInfo> units;
    check(server_, operation<CpuSystem>("SearchCCLinkMaster"),
          cpuSystem()->SearchCCLinkMaster(units));
    return units;
  }
  std::vector<uint64_t> read(const std::string& device, uint32_t count,
                             const BlockForm& form) override;
  void write(const std::string& device, const std::vector<uint64_t>& elements,
             const BlockForm& form) override;
  RandomValues readRandom(const RandomLists& lists) override;
  std::vector<uint8_t> slmp(const std::vector<uint8_t>& request, const SlmpTarget& target) override;
  void close() override {
    cpuSystem_.reset();
    deviceBlock_.reset();
    open_ = false;
    check(server_, operation<Communication>("Close"), communication_->Close());
  }

 private:
  Attached<CpuSystem>& cpuSystem() {
    if (!cpuSystem_) cpuSystem_ = std::make_unique<Attached<CpuSystem>>(server_, *communication_);
    return *cpuSystem_;
  }
  Attached<DeviceBlock>& deviceBlock() {
    if (!deviceBlock_)
      deviceBlock_ = std::make_unique<Attached<DeviceBlock>>(server_, *communication_);
    return *deviceBlock_;
  }

  const Server& server_;
  std::unique_ptr<Communication> communication_;
  bool open_ = false;
  std::unique_ptr<Attached<CpuSystem>> cpuSystem_;
  std::unique_ptr<Attached<DeviceBlock>> deviceBlock_;
};

template <>
std::vector<uint64_t> PlcOf<Unicode>::read(const std::string& device, uint32_t count,
                                           const BlockForm& form) {
  std::vector<uint64_t> elements;
  check(server_, operation<DeviceBlock>("ReadDirect"),
        deviceBlock()->ReadDirect(count, utf16(device), elements, form.bitDevice));
  return elements;
}

template <>
void PlcOf<Unicode>::write(const std::string& device, const std::vector<uint64_t>& elements,
                           const BlockForm& form) {
  check(server_, operation<DeviceBlock>("WriteDirect"),
        deviceBlock()->WriteDirect(utf16(device), elements, form.bitDevice));
}

template <>
RandomValues PlcOf<Unicode>::readRandom(const RandomLists& lists) {
  auto names = [](const std::vector<std::string>& list) {
    std::vector<OptString> converted;
    converted.reserve(list.size());
    for (const std::string& name : list) converted.emplace_back(utf16(name));
    return converted;
  };
  Attached<MRVDeviceRandomW> random(server_, *communication_);
  RandomValues values;
  check(server_, operation<MRVDeviceRandomW>("ReadDirect"),
        random->ReadDirect(names(lists.bits), names(lists.words), names(lists.dwords),
                           names(lists.qwords), ErrCheckFlag::NON_ERR, values.bits, values.words,
                           values.dwords, values.qwords));
  return values;
}

template <>
std::vector<uint8_t> PlcOf<Unicode>::slmp(const std::vector<uint8_t>& request,
                                          const SlmpTarget& target) {
  Attached<MRVSpecialUnitW> unit(server_, *communication_);
  check(server_, operation<MRVSpecialUnitW>("SetSLMPData"), unit->SetSLMPData(request));
  check(server_, operation<MRVSpecialUnitW>("SLMPCommandSendRecieve"),
        unit->SLMPCommandSendRecieve(target.network, target.station, target.ioNumber,
                                     target.bufferSize));
  int32_t size = 0;
  check(server_, operation<MRVSpecialUnitW>("GetSLMPSize"), unit->GetSLMPSize(size));
  std::vector<uint8_t> answer;
  if (size <= 0) return answer;
  int32_t offset = 0;
  check(server_, operation<MRVSpecialUnitW>("GetSLMPData"),
        unit->GetSLMPData(offset, size, answer));
  // The server may say that it wrote fewer bytes than it was lent.
  if (size >= 0 && static_cast<size_t>(size) < answer.size())
    answer.resize(static_cast<size_t>(size));
  return answer;
}

template <>
std::vector<uint64_t> PlcOf<Ansi>::read(const std::string& device, uint32_t count,
                                        const BlockForm& form) {
  std::vector<uint64_t> elements;
  if (form.width == 32) {
    std::vector<uint32_t> narrow;
    check(server_, operation<DeviceBlock>("ReadDirect"),
          deviceBlock()->ReadDirect(count, utf16(device), narrow));
    elements.assign(narrow.begin(), narrow.end());
  } else {
    check(server_, operation<DeviceBlock>("ReadDirect"),
          deviceBlock()->ReadDirect(count, utf16(device), elements));
  }
  return elements;
}

template <>
void PlcOf<Ansi>::write(const std::string& device, const std::vector<uint64_t>& elements,
                        const BlockForm& form) {
  if (form.width == 32) {
    const std::vector<uint32_t> narrow(elements.begin(), elements.end());
    check(server_, operation<DeviceBlock>("WriteDirect"),
          deviceBlock()->WriteDirect(utf16(device), narrow));
  } else {
    check(server_, operation<DeviceBlock>("WriteDirect"),
          deviceBlock()->WriteDirect(utf16(device), elements));
  }
}

template <>
RandomValues PlcOf<Ansi>::readRandom(const RandomLists& /*lists*/) {
  throw UsageError("the random read exists only in the Unicode classes: leave out --ansi");
}

template <>
std::vector<uint8_t> PlcOf<Ansi>::slmp(const std::vector<uint8_t>& /*request*/,
                                       const SlmpTarget& /*target*/) {
  throw UsageError("SLMP exists only in the Unicode classes: leave out --ansi");
}

template <class Kind>
std::vector<CPUINFO> searchWith(const Server& server, int32_t timeout) {
  using Communication = typename Kind::Communication;
  const auto communication = make<Communication>(server);
  int32_t count = 0;
  check(server, operation<Communication>("SearchCpuListOnEther"),
        communication->SearchCpuListOnEther(timeout, count));
  std::vector<CPUINFO> cpus;
  check(server, operation<Communication>("GetCpuListOnEther"),
        communication->GetCpuListOnEther(count, cpus));
  return cpus;
}

template <class Kind>
std::vector<CatalogueEntry> catalogueWith(const Server& server) {
  using System = typename Kind::System;
  auto system = make<System>(server);
  int32_t size = 0;
  check(server, operation<System>(Kind::catalogueSize.name), Kind::catalogueSize(*system, size));
  std::vector<CatalogueEntry> entries;
  for (int32_t index = 0; index < size; ++index) {
    CatalogueEntry entry;
    check(server, operation<System>(Kind::catalogueEntry.name),
          Kind::catalogueEntry(*system, index, entry.cpuType, entry.name));
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

void check(const Server& server, const std::string& operation, int32_t code) {
  if (code != 0)
    throw Failure(ExitStatus::ResultCode, resultLine(operation, code, server.describe(code)));
}

std::unique_ptr<Plc> Plc::open(const Server& server, TextKind kind, const ECMOPEN& parameters) {
  if (kind == TextKind::Ansi) return std::make_unique<PlcOf<Ansi>>(server, parameters);
  return std::make_unique<PlcOf<Unicode>>(server, parameters);
}

std::vector<CPUINFO> searchCpus(const Server& server, TextKind kind, int32_t timeout) {
  return kind == TextKind::Ansi ? searchWith<Ansi>(server, timeout)
                                : searchWith<Unicode>(server, timeout);
}

std::vector<CatalogueEntry> catalogue(const Server& server, TextKind kind) {
  return kind == TextKind::Ansi ? catalogueWith<Ansi>(server) : catalogueWith<Unicode>(server);
}

}  // namespace Morvane::cli
