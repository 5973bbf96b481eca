// The plant both agent benchmarks read: one IQR CPU at 192.168.3.39 with 1,048,576 ZR words,
// and the sizes of a read, in words.
#pragma once

#include <morvane/morvane.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Morvane::bench {

inline void benchmarkSizes(auto* benchmark) {
  for (int64_t words : {1, 1024, 65536, 1048576}) benchmark->Arg(words);
}

inline ECMOPEN benchPlantCpu() {
  ECMOPEN open;
  open.lpszHostAddress = std::vector<uint8_t>{192, 168, 3, 39};
  return open;
}

// An open connection with a block object attached, through whichever Morvane is linked.
struct OpenBlock {
  std::unique_ptr<MRVCommunicationW> communication;
  std::unique_ptr<MRVDeviceBlockW> block;

  OpenBlock() {
    MRVCommunicationW::CreateCommunicationW(communication);
    communication->Open(benchPlantCpu());
    MRVDeviceBlockW::CreateDeviceBlockW(block);
    block->Attach(*communication);
  }
};

}  // namespace Morvane::bench
