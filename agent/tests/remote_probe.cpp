// A client program for the tests of several clients: one connection to one simulated CPU, of the
// agent that serves, else of one it starts with the simulated plant.
//   remote_probe [--idle-ms MS] work IP DEVICE ROUNDS   writes and reads back DEVICE ROUNDS
//                                    times; prints "working" after the first round, then "ok"
//   remote_probe [--idle-ms MS] hold IP     opens its objects, prints "holding", then waits
// An agent it starts stays MS after its last client (the agent's default without the option).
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
  std::vector<std::string> words(argv + 1, argv + argc);
  AgentOptions options;
  options.simulatedPlant = "default";
  if (words.size() > 1 && words[0] == "--idle-ms") {
    options.idleTime = std::chrono::milliseconds(std::stoi(words[1]));
    words.erase(words.begin(), words.begin() + 2);
  }
  setAgentOptions(options);
  if (words.size() < 2 || (words[0] == "work" && words.size() < 4)) return 2;
  const std::string& mode = words[0];
  std::unique_ptr<MRVCommunicationW> communication;
  std::unique_ptr<MRVDeviceBlockW> block;
  std::unique_ptr<MRVCpuSystemW> cpu;
  try {
    if (int32_t code = MRVCommunicationW::CreateCommunicationW(communication); code != 0) {
      return fail("create", code);
    }
    ECMOPEN open;
    open.lUnitType = UnitType::RETHER;
    open.lpszHostAddress = addressOf(words[1]);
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
    const String device(words[2].begin(), words[2].end());
    const int rounds = std::stoi(words[3]);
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
      if (round == 0) std::cout << "working" << std::endl;
    }
  } catch (const std::exception& error) {
    std::cout << "failed: " << error.what() << std::endl;
    return 1;
  }
  std::cout << "ok" << std::endl;
  return 0;
}
