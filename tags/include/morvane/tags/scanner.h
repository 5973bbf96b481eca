// The scanner: tags in groups, each group read on its period over one connection that the
// scanner owns, on a thread of its own; last values with time and quality, subscriptions to
// changes, typed writes between scans, and the connection reopened when it is lost.
//
// Threads. Every member may be called from any thread, also from a callback (which runs on the
// scanner's thread): a callback may add and remove tags, subscribe, unsubscribe, write (without
// waiting for the result there: the scanner's thread makes the write after the callback) and
// stop the scanner. Only destroying the scanner from its own callback is not allowed.
//
// Quality. A tag is bad until its first good read, with the error "not read yet". A call that
// fails makes bad exactly the tags whose words it covers, with its result code (or, for an
// exception, its text); they keep their last good values and time. A tag is good again after
// the next scan whose calls for it all succeed.
//
// The connection. The scanner opens it with the options' ECMOPEN and attaches a block and a
// random-read object. It takes the connection as lost when a call raises an exception (through
// the agent: AgentError) or when every call of a scan fails; then it closes it, marks every tag
// bad ("connection lost", with the code) and reopens it after a wait that doubles with each
// failed try, from firstRetry up to longestRetry, each wait drawn within +/- jitter of its value.
// Open failing waits the same way. It never retries without waiting.
//
// Stopping. stop() and the destructor start no further call and return when the call in
// progress does (through the agent, within its call time limit): the objects are released
// without detaching or closing them first, and the server ends the connection with them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <morvane/records.h>
#include <morvane/tags/address.h>
#include <morvane/tags/plan.h>
#include <morvane/tags/values.h>

namespace Morvane::tags {

using TagId = uint64_t;
using GroupId = uint32_t;
using SubscriptionId = uint64_t;

enum class Quality : uint8_t { Good, Bad };

/// What the scanner knows of a tag.
struct Reading {
  /// The last values read: one, or one per element of an array; empty before the first.
  std::vector<Value> values;
  /// When they were read (the end of the call that read them).
  std::chrono::system_clock::time_point time{};
  Quality quality = Quality::Bad;
  /// The server's code that made the tag bad; 0 when good, or when `error` alone says why.
  int32_t result = 0;
  /// Why the tag is bad, for people; empty when good.
  std::string error = "not read yet";

  bool good() const { return quality == Quality::Good; }
};

/// Counts since the scanner was made.
struct Statistics {
  uint64_t scans = 0;                   ///< group scans completed
  uint64_t calls = 0;                   ///< server calls of scans
  uint64_t failedCalls = 0;             ///< of those, the ones that failed
  uint64_t overruns = 0;                ///< scans that took longer than their group's period
  uint64_t reconnects = 0;              ///< connections opened again after one was lost
  uint64_t failedOpens = 0;             ///< Open (or attaching) that failed
  uint64_t writes = 0;                  ///< writes made
  uint64_t failedWrites = 0;            ///< of those, the ones that failed
  uint64_t callbackErrors = 0;          ///< exceptions out of callbacks, each reported and dropped
  uint64_t droppedChanges = 0;          ///< changes dropped from a full queue, the oldest first
  std::chrono::nanoseconds lastScan{};  ///< the last scan, start to end
  std::chrono::nanoseconds longestScan{};  ///< the longest scan
  std::chrono::nanoseconds scanTime{};     ///< all scans
  std::chrono::nanoseconds callTime{};     ///< all scans' server calls (scanTime less the rest)
  std::string lastCallbackError;           ///< what the last exception out of a callback said
};

struct ScannerOptions {
  ECMOPEN connection;                             ///< the connection's parameters
  PlanRules rules;                                ///< how each group's calls are packed
  std::chrono::milliseconds firstRetry{100};      ///< the first wait before reopening
  std::chrono::milliseconds longestRetry{10000};  ///< the longest
  double jitter = 0.25;            ///< each wait drawn within +/- this share of itself (0 to 1)
  std::size_t queueLimit = 10000;  ///< changes the queue holds before it drops the oldest
  /// Told the text of every exception out of a callback (on the scanner's thread); may be empty.
  std::function<void(const std::string&)> onCallbackError;
};

/// When a subscription delivers.
struct SubscribeOptions {
  enum class On : uint8_t { Change, EveryScan };
  On on = On::Change;  ///< on a change of value, or after every scan that read the tag
  /// A number changes only when it moves more than this from the value last delivered (0: any
  /// move); texts and arrays change when any element does (each number by the deadband).
  double deadband = 0;
  /// Also on every change of quality (good, bad, or the code that makes it bad).
  bool qualityChanges = true;
};

/// One delivery: the tag, its address as written, and what it is now. The first scan after
/// subscribing always delivers.
struct Change {
  SubscriptionId subscription;
  TagId tag;
  std::string address;
  Reading reading;
  bool qualityChanged;  ///< the quality is not what was last delivered
};

/// Called on the scanner's thread.
using ChangeCallback = std::function<void(const Change&)>;

/// How a write went.
struct WriteResult {
  int32_t result = 0;           ///< the server's code of the first call that failed, or 0
  std::string error;            ///< why it failed when no code says it; empty when it did not
  bool mismatch = false;        ///< read back, the values differ from those written
  std::vector<Value> readBack;  ///< with a read back, the values read
  bool ok() const { return result == 0 && error.empty() && !mismatch; }
};

/// The calls of one group's scan and its tags, in the order of the plan's placements.
struct GroupPlan {
  Plan plan;
  std::vector<TagId> tags;
};

class Scanner {
 public:
  explicit Scanner(ScannerOptions options);
  /// Stops the scanner (stop()).
  ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  /// A new group scanned every `period` (at least 1 ms).
  /// @throws std::invalid_argument for a period below 1 ms.
  GroupId addGroup(std::chrono::milliseconds period);
  /// Adds a tag at the address `text` to `group`. It is in the group's next scan, which an add
  /// brings forward to now (at most once a period), so that it has its first value at once.
  /// @throws AddressError for an address that parseAddress() refuses, std::invalid_argument for
  ///         an unknown group; nothing is added then.
  TagId add(std::string_view text, GroupId group);
  /// Removes a tag and its subscriptions' state for it; an unknown id does nothing.
  void remove(TagId tag);

  /// Starts the scanner's thread (which opens the connection); nothing when it runs.
  /// @throws std::logic_error when called from the scanner's own callback.
  void start();
  /// Stops it; the connection is closed and the objects released when the thread ends. From a
  /// callback: the thread ends after the callback, and start() may be called again later.
  void stop();

  /// A tag's reading now.
  /// @throws std::invalid_argument for an unknown tag.
  Reading reading(TagId tag) const;
  /// The address of a tag as it reads back (Address::text()).
  std::string address(TagId tag) const;
  GroupPlan plan(GroupId group) const;
  Statistics statistics() const;
  /// The connection is open now.
  bool connected() const;

  /// Delivers a tag's changes to `callback`, or into the queue (takeChanges) when it is empty.
  /// @throws std::invalid_argument for an unknown tag.
  SubscriptionId subscribe(TagId tag, const SubscribeOptions& options, ChangeCallback callback);
  /// The same for every tag of a group, also those added later.
  SubscriptionId subscribeGroup(GroupId group, const SubscribeOptions& options,
                                ChangeCallback callback);
  /// Ends a subscription; a callback of it running now on the scanner's thread still ends.
  void unsubscribe(SubscriptionId subscription);
  /// The changes queued so far, oldest first; waits up to `wait` for one when there is none.
  std::vector<Change> takeChanges(std::chrono::milliseconds wait = std::chrono::milliseconds{0});

  /// Writes a tag's values between two scans (never inside a scan's calls), with a read back
  /// that compares what the device then holds when readBack. A point of a bit device goes by a
  /// one-point write each, a word type of a bit device by 16 points a word, the bit of a word
  /// by reading the word and writing it back with the bit changed (not atomic against the PLC
  /// program's own writes to that word). The result comes when the write is made; a write that
  /// meets no connection, or a stopped scanner, fails with an error.
  /// @throws std::invalid_argument for an unknown tag or a count of values other than the
  ///         tag's, ValueError for a value its type does not take; nothing is written then.
  std::future<WriteResult> write(TagId tag, const std::vector<Value>& values,
                                 bool readBack = false);
  std::future<WriteResult> write(TagId tag, const Value& value, bool readBack = false);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace Morvane::tags
