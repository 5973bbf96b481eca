// The scanner's connection: the communication object opened with its parameters, the block and
// random-read objects attached to it, and the calls a plan and a write make through them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <morvane/communication_w.h>
#include <morvane/device_block_w.h>
#include <morvane/device_random_w.h>
#include <morvane/records.h>
#include <morvane/tags/address.h>
#include <morvane/tags/plan.h>

namespace Morvane::tags::detail {

/// How one call went: its code, or the text of the exception it raised.
struct CallOutcome {
  int32_t result = 0;
  std::string error;
  bool raised = false;  ///< an exception: the connection is taken as lost
  bool ok() const { return result == 0 && !raised; }
};

class Link {
 public:
  Link() = default;
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;
  ~Link() { release(); }

  /// Makes the objects, opens and attaches them; on failure everything is released again.
  CallOutcome open(const ECMOPEN& parameters);
  /// Detaches, closes and releases everything; never throws.
  void close() noexcept;
  /// Releases everything without a call, so that stopping waits for no server: the server ends
  /// the connection with its communication object.
  void release() noexcept;
  bool isOpen() const { return open_; }

  /// One call of a plan; `row` holds its elements as PlannedCall describes them.
  CallOutcome read(const PlannedCall& call, std::vector<uint64_t>& row);
  /// Writes a tag's encoded elements as Scanner::write describes.
  CallOutcome write(const Address& address, const std::vector<uint64_t>& elements);

 private:
  CallOutcome readBlock(const PlannedCall& call, std::vector<uint64_t>& row);
  CallOutcome readRandom(const PlannedCall& call, std::vector<uint64_t>& row);
  CallOutcome writeBitOfWord(const Address& address, uint64_t bit);

  std::unique_ptr<MRVCommunicationW> communication_;
  std::unique_ptr<MRVDeviceBlockW> block_;
  std::unique_ptr<MRVDeviceRandomW> random_;
  bool open_ = false;
};

}  // namespace Morvane::tags::detail
