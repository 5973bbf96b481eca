// A client program for the tests of several clients: one connection to one simulated CPU.
//   remote_probe work IP DEVICE ROUNDS   writes and reads back DEVICE ROUNDS times; prints "ok"
//   remote_probe hold IP                 opens its objects, prints "holding", then waits
#include <morvane/agent.h>
#include <morvane/morvane.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Morvane;

std::vector<uint8_t> addressOf(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t dot = text.find('.', at);
    bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(at, dot - at))));
    at = dot + 1;
  }
  return bytes;
}

int fail(const std::string& what, int32_t code) {
  std::cout << "failed: " << what << " " << code << std::endl;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  std::unique_ptr<MRVCommunicationW> communication;
  std::unique_ptr<MRVDeviceBlockW> block;
  std::unique_ptr<MRVCpuSystemW> cpu;
  try {
    if (int32_t code = MRVCommunicationW::CreateCommunicationW(communication); code != 0) {
      return fail("create", code);
    }
    ECMOPEN open;
    open.lUnitType = UnitType::RETHER;
    open.lpszHostAddress = addressOf(argv[2]);
    if (int32_t code = communication->Open(open); code != 0) return fail("open", code);
    if (int32_t code = MRVDeviceBlockW::CreateDeviceBlockW(block); code != 0) {
      return fail("create block", code);
    }
    if (int32_t code = block->Attach(*communication); code != 0) return fail("attach", code);
    if (int32_t code = MRVCpuSystemW::CreateCpuSystemW(cpu); code != 0) {
      return fail("create cpu", code);
    }
    if (mode == "hold") {
      std::cout << "holding" << std::endl;
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    const String device(argv[3], argv[3] + std::char_traits<char>::length(argv[3]));
    const int rounds = std::atoi(argv[4]);
    for (int round = 0; round < rounds; ++round) {
      const std::vector<uint64_t> written{static_cast<uint64_t>(round), 0xBEEF};
      if (int32_t code = block->WriteDirect(device, written, false); code != 0) {
        return fail("write", code);
      }
      std::vector<uint64_t> read;
      if (int32_t code = block->ReadDirect(2, device, read, false); code != 0) {
        return fail("read", code);
      }
      if (read != written) return fail("read back another value in round", round);
    }
  } catch (const std::exception& error) {
    std::cout << "failed: " << error.what() << std::endl;
    return 1;
  }
  std::cout << "ok" << std::endl;
  return 0;
}
