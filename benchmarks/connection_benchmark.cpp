// Open, and the decode of the CPU list that the Ethernet search fetches, for both text kinds,
// each against the same work done by hand on the same server.
#include <morvane/morvane.h>

#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "answering_server.h"
#include "bare_object.h"
#include "baseline_text.h"
#include "null_server.h"
#include "pairs.h"

namespace Morvane::bench {
namespace {

using interfaces::ESCommunication;
using interfaces::ESCommunicationW;

struct Ansi {
  using Wrapper = MRVCommunication;
  using Interface = ESCommunication;
  using Unit = char;
  static constexpr auto create = &MRVCommunication::CreateCommunication;
  static constexpr std::size_t recordSize = 107;
};

struct Unicode {
  using Wrapper = MRVCommunicationW;
  using Interface = ESCommunicationW;
  using Unit = char16_t;
  static constexpr auto create = &MRVCommunicationW::CreateCommunicationW;
  static constexpr std::size_t recordSize = 94;
};

ECMOPEN overTcp() {
  ECMOPEN parameters;
  parameters.lpszHostAddress = std::vector<uint8_t>{192, 168, 3, 39};
  return parameters;
}

template <class Kind>
void open(benchmark::State& state) {
  const ComApartment apartment;
  NullServer<typename Kind::Interface> server;
  std::unique_ptr<typename Kind::Wrapper> communication;
  Kind::create(communication);
  const ECMOPEN parameters = overTcp();
  for (auto _ : state) benchmark::DoNotOptimize(communication->Open(parameters));
}

// "a.b.c.d" of the first four bytes into `text`, which has room for 15 characters; its length.
template <class Unit>
std::size_t formatHostAddress(const std::vector<uint8_t>& address, Unit* text) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) text[at++] = '.';
    const unsigned value = address[i];
    if (value >= 100) text[at++] = static_cast<Unit>('0' + value / 100);
    if (value >= 10) text[at++] = static_cast<Unit>('0' + value / 10 % 10);
    text[at++] = static_cast<Unit>('0' + value % 10);
  }
  return at;
}

// The host text into `host`, a new NUL-terminated string (the standard owning buffer, which
// keeps a short text in place). ANSI: formed as UTF-16 on the stack and converted by the
// platform in the thread's code page, the conversion that every outgoing ANSI text takes;
// Unicode: formed in place.
void formHostText(const std::vector<uint8_t>& address, std::string& host) {
  std::array<char16_t, 15> units{};
  const std::u16string_view text(units.data(), formatHostAddress(address, units.data()));
  if (!platform::utf16ToAnsi(text, host)) throw std::invalid_argument("host");
}

void formHostText(const std::vector<uint8_t>& address, std::u16string& host) {
  host.resize(15);
  host.resize(formatHostAddress(address, host.data()));
}

// The 128-byte record filled field by field, the host text formed in a new buffer of its own
// and its address at offset 64, one slot call.
template <class Kind>
void openByHand(benchmark::State& state) {
  const ComApartment apartment;
  NullServer<typename Kind::Interface> server;
  const BareObject<typename Kind::Interface> object;
  const ECMOPEN p = overTcp();
  for (auto _ : state) {
    std::array<uint8_t, 128> record{};
    uint8_t* r = record.data();
    std::basic_string<typename Kind::Unit> host;
    const typename Kind::Unit* hostText = nullptr;
    if (p.lProtocolType == ProtocolType::TCPIP || p.lProtocolType == ProtocolType::UDPIP) {
      if (!p.lpszHostAddress || p.lpszHostAddress->size() < 4) throw std::out_of_range("host");
      formHostText(*p.lpszHostAddress, host);
      hostText = host.c_str();
    }
    putField(r, 0, 128);
    putField(r, 4, p.lNetworkNumber);
    putField(r, 8, p.lStationNumber);
    putField(r, 12, p.lUnitNumber);
    putField(r, 16, p.lConnectUnitNumber);
    putField(r, 20, p.lIONumber);
    putField(r, 24, p.lCpuType);
    putField(r, 28, static_cast<int32_t>(p.lUnitType));
    putField(r, 32, static_cast<int32_t>(p.lPacketType));
    putField(r, 36, static_cast<int32_t>(p.lProtocolType));
    putField(r, 40, p.lPortNumber);
    putField(r, 44, p.lBaudRate);
    putField(r, 48, p.lDataBits);
    putField(r, 52, p.lParity);
    putField(r, 56, p.lStopBits);
    putField(r, 60, p.lControl);
    putField(r, 64, static_cast<int32_t>(reinterpret_cast<std::uintptr_t>(hostText)));
    putField(r, 68, p.lCpuTimeOut);
    putField(r, 72, p.lTimeOut);
    putField(r, 80, p.lSumCheck);
    putField(r, 88, p.lSourceNetworkNumber);
    putField(r, 92, p.lSourceStationNumber);
    putField(r, 96, p.lDestinationPortNumber);
    putField(r, 100, p.lDestinationIONumber);
    putField(r, 104, p.lConnectChannelNumber);
    putField(r, 108, p.lMultiDropChannelNumber);
    putField(r, 112, p.lThroughNetworkType);
    putField(r, 116, p.lIntelligentPreferenceBit);
    putField(r, 120, p.lDidPropertyBit);
    putField(r, 124, p.lDsidPropertyBit);
    benchmark::DoNotOptimize(call(object.get(), Kind::Interface::Open, record.data()));
  }
}
const Pair kOpen{"MRVCommunication::Open", &open<Ansi>, &openByHand<Ansi>};
const Pair kOpenW{"MRVCommunicationW::Open", &open<Unicode>, &openByHand<Unicode>};

// The CPU list a plant answers with: IQR CPUs at 192.168.3.n, each with a model name, a label
// and a comment (the Unicode records point at texts the server holds).
constexpr uint8_t kRecordHead[14] = {192, 168, 3,    0,    255,  255,  255,
                                     0,   0,   0x26, 0x92, 0x5A, 0x01, 0};
const char16_t kLabel[] = u"LINE-3";
const char16_t kComment[] = u"Press line 3, main CPU";

template <class Kind>
struct CpuListAnswer {
  static constexpr auto slot = Kind::Interface::GetCpuListOnEther;
  std::array<uint8_t, Kind::recordSize> record{};

  CpuListAnswer() {
    std::memcpy(record.data(), kRecordHead, sizeof kRecordHead);
    if constexpr (Kind::recordSize == Ansi::recordSize) {
      std::memcpy(record.data() + 14, "R08CPU", 6);
      std::memcpy(record.data() + 31, "LINE-3", 6);
      std::memcpy(record.data() + 42, "Press line 3, main CPU", 22);
    } else {
      std::memcpy(record.data() + 14, u"R08CPU", 12);
      putField(record.data(), 84, static_cast<int32_t>(reinterpret_cast<std::uintptr_t>(kLabel)));
      putField(record.data(), 90, static_cast<int32_t>(reinterpret_cast<std::uintptr_t>(kComment)));
    }
  }

  int32_t operator()(int32_t count, uint8_t* buffer) const {
    for (int32_t i = 0; i < count; ++i) {
      uint8_t* target = buffer + static_cast<std::size_t>(i) * Kind::recordSize;
      std::memcpy(target, record.data(), record.size());
      target[3] = static_cast<uint8_t>(i);
    }
    return 0;
  }
};

template <class Kind>
void getCpuList(benchmark::State& state) {
  const ComApartment apartment;
  AnsweringServer<typename Kind::Interface, CpuListAnswer<Kind>> server{CpuListAnswer<Kind>{}};
  std::unique_ptr<typename Kind::Wrapper> communication;
  Kind::create(communication);
  const auto count = static_cast<int32_t>(state.range(0));
  std::vector<CPUINFO> cpuList;
  for (auto _ : state) benchmark::DoNotOptimize(communication->GetCpuListOnEther(count, cpuList));
}

void decodeTexts(const uint8_t* record, CPUINFO& cpu, Ansi) {
  cpu.CpuName(ansiField(record + 14, 17));
  cpu.Label = ansiField(record + 31, 11);
  cpu.Comment = ansiField(record + 42, 65);
}

OptString textAt(const uint8_t* record, std::size_t offset) {
  int32_t address = 0;
  std::memcpy(&address, record + offset, sizeof address);
  if (address == 0) return std::nullopt;
  return String(reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(address)));
}

void decodeTexts(const uint8_t* record, CPUINFO& cpu, Unicode) {
  cpu.CpuName(unicodeField(record + 14, 70));
  cpu.Label = textAt(record, 84);
  cpu.Comment = textAt(record, 90);
}

// A zero-filled buffer of count records, one slot call, and per record a CPUINFO with the
// address bytes copied and the texts converted, made in place at the end of a list of its final
// size that then replaces the caller's.
template <class Kind>
void getCpuListByHand(benchmark::State& state) {
  const ComApartment apartment;
  AnsweringServer<typename Kind::Interface, CpuListAnswer<Kind>> server{CpuListAnswer<Kind>{}};
  const BareObject<typename Kind::Interface> object;
  const auto count = static_cast<int32_t>(state.range(0));
  std::vector<CPUINFO> cpuList;
  for (auto _ : state) {
    const auto size = static_cast<std::size_t>(count) * Kind::recordSize;
    const auto buffer = std::make_unique<uint8_t[]>(size);
    const int32_t result =
        call(object.get(), Kind::Interface::GetCpuListOnEther, count, buffer.get());
    std::vector<CPUINFO> found;
    found.reserve(static_cast<std::size_t>(count));
    for (std::size_t at = 0; at < size; at += Kind::recordSize) {
      const uint8_t* record = buffer.get() + at;
      CPUINFO& cpu = found.emplace_back();
      cpu.ConnectType = ConnectType::Ether;
      std::memcpy(cpu.IpAddress.data(), record, 4);
      std::memcpy(cpu.SubNetMask.data(), record + 4, 4);
      std::memcpy(cpu.MacAddress.data(), record + 8, 6);
      decodeTexts(record, cpu, Kind{});
    }
    cpuList = std::move(found);
    benchmark::DoNotOptimize(result);
  }
}
const Pair kCpuList{"MRVCommunication::GetCpuListOnEther", &getCpuList<Ansi>,
                    &getCpuListByHand<Ansi>, kRecordCounts};
const Pair kCpuListW{"MRVCommunicationW::GetCpuListOnEther", &getCpuList<Unicode>,
                     &getCpuListByHand<Unicode>, kRecordCounts};

}  // namespace
}  // namespace Morvane::bench
