// The scanner: its state under one lock, its thread's loop (open, write, scan, deliver, back
// off), and the members callers use.
#include <morvane/tags/scanner.h>

#include <morvane/com_apartment.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include "link.h"

namespace Morvane::tags {
namespace {

using SteadyClock = std::chrono::steady_clock;
using SystemClock = std::chrono::system_clock;

// Two values differ by more than the deadband (numbers), or at all (texts, kinds).
bool movedBeyond(const Value& before, const Value& now, double deadband) {
  if (before.index() != now.index()) return true;
  if (const auto* text = std::get_if<std::string>(&now))
    return *text != std::get<std::string>(before);
  const auto number = [](const Value& value) {
    return std::visit(
        [](const auto& v) -> double {
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
            return 0;
          } else {
            return static_cast<double>(v);
          }
        },
        value);
  };
  const double a = number(before);
  const double b = number(now);
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) != std::isnan(b);
  if (deadband <= 0) return before != now;
  return std::fabs(b - a) > deadband;
}

bool valuesMoved(const Reading& before, const Reading& now, double deadband) {
  if (before.values.size() != now.values.size()) return true;
  for (std::size_t i = 0; i < now.values.size(); ++i)
    if (movedBeyond(before.values[i], now.values[i], deadband)) return true;
  return false;
}

bool sameQuality(const Reading& a, const Reading& b) {
  return a.quality == b.quality && a.result == b.result;
}

Reading badReading(const Reading& last, int32_t result, const std::string& error) {
  Reading bad = last;
  bad.quality = Quality::Bad;
  bad.result = result;
  bad.error = error;
  return bad;
}

std::string describe(const detail::CallOutcome& outcome) {
  if (!outcome.error.empty()) return outcome.error;
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(outcome.result));
  return std::string("result ") + code;
}

}  // namespace

struct Scanner::State {
  struct Tag {
    Address address;
    std::string text;
    GroupId group = 0;
    Reading reading;
  };
  struct GroupPlanData {
    Plan plan;
    std::vector<TagId> tags;
    std::vector<Address> addresses;
  };
  struct Group {
    std::chrono::milliseconds period{};
    SteadyClock::time_point due{};
    std::shared_ptr<const GroupPlanData> plan;
    bool dirty = true;
    SteadyClock::time_point lastEarlyScan{};  // the last scan brought forward by an add
  };
  struct Subscription {
    bool wholeGroup = false;
    TagId tag = 0;
    GroupId group = 0;
    SubscribeOptions options;
    ChangeCallback callback;
    std::map<TagId, Reading> delivered;
  };
  struct PendingWrite {
    TagId tag = 0;
    Address address;
    std::vector<uint64_t> elements;
    bool readBack = false;
    std::promise<WriteResult> promise;
  };
  using Delivery = std::pair<ChangeCallback, Change>;

  explicit State(ScannerOptions chosen) : options(std::move(chosen)) {}

  ScannerOptions options;
  mutable std::mutex mutex;
  std::condition_variable wake;     // the thread: stop, a write, a plan changed
  std::condition_variable changes;  // takeChanges
  std::map<TagId, Tag> tags;
  std::map<GroupId, Group> groups;
  std::map<SubscriptionId, Subscription> subscriptions;
  std::deque<Change> queue;
  std::deque<PendingWrite> writes;
  Statistics statistics;
  TagId nextTag = 1;
  GroupId nextGroup = 1;
  SubscriptionId nextSubscription = 1;
  bool stopRequested = false;
  bool rescheduled = false;  // a group's due time moved: the thread looks again
  bool connected = false;
  std::thread thread;
  std::thread::id threadId;
  std::mt19937 jitterSource{std::random_device{}()};

  // --- under the lock -----------------------------------------------------------------------

  std::shared_ptr<const GroupPlanData> planOf(Group& group, GroupId id) {
    if (group.dirty || !group.plan) {
      auto data = std::make_shared<GroupPlanData>();
      for (const auto& [tagId, tag] : tags) {
        if (tag.group != id) continue;
        data->tags.push_back(tagId);
        data->addresses.push_back(tag.address);
      }
      data->plan = Plan(data->addresses, options.rules);
      group.plan = std::move(data);
      group.dirty = false;
    }
    return group.plan;
  }

  void changeQuality(TagId id, Tag& tag, const Reading& now, std::vector<Delivery>& out) {
    tag.reading = now;
    for (auto& [subscriptionId, subscription] : subscriptions) {
      if (subscription.wholeGroup ? subscription.group != tag.group : subscription.tag != id)
        continue;
      auto last = subscription.delivered.find(id);
      const bool first = last == subscription.delivered.end();
      const bool qualityChanged = first || !sameQuality(last->second, now);
      const bool valueChanged =
          first || (now.good() && valuesMoved(last->second, now, subscription.options.deadband));
      const bool deliver =
          (subscription.options.on == SubscribeOptions::On::EveryScan && now.good()) ||
          (valueChanged && (now.good() || first)) ||
          (qualityChanged && subscription.options.qualityChanges);
      if (!deliver) continue;
      // The deadband counts from the value last delivered, so a slow drift is delivered too.
      if (first || now.good() || !last->second.good()) {
        subscription.delivered[id] = now;
      } else {
        subscription.delivered[id] = badReading(last->second, now.result, now.error);
      }
      out.emplace_back(subscription.callback,
                       Change{subscriptionId, id, tag.text, now, qualityChanged});
    }
  }

  void markAllBad(int32_t result, const std::string& error, std::vector<Delivery>& out) {
    for (auto& [id, tag] : tags) {
      if (!tag.reading.good() && tag.reading.result == result && tag.reading.error == error)
        continue;
      changeQuality(id, tag, badReading(tag.reading, result, error), out);
    }
  }

  void enqueue(const Change& change) {
    if (queue.size() >= std::max<std::size_t>(options.queueLimit, 1)) {
      queue.pop_front();
      ++statistics.droppedChanges;
    }
    queue.push_back(change);
    changes.notify_all();
  }

  // --- on the thread, without the lock -------------------------------------------------------

  void deliver(std::vector<Delivery>& deliveries) {
    for (auto& [callback, change] : deliveries) {
      if (!callback) {
        const std::scoped_lock lock(mutex);
        enqueue(change);
        continue;
      }
      try {
        callback(change);
      } catch (const std::exception& error) {
        reportCallbackError(error.what());
      } catch (...) {
        reportCallbackError("an exception that is no std::exception");
      }
    }
    deliveries.clear();
  }

  void reportCallbackError(const std::string& text) {
    std::function<void(const std::string&)> report;
    {
      const std::scoped_lock lock(mutex);
      ++statistics.callbackErrors;
      statistics.lastCallbackError = text;
      report = options.onCallbackError;
    }
    if (report) {
      try {
        report(text);
      } catch (...) {
        // The report of an error has no one to report its own to.
      }
    }
  }

  std::chrono::milliseconds retryWait(uint32_t attempt) {
    const double first = static_cast<double>(std::max<int64_t>(options.firstRetry.count(), 1));
    const double longest = std::max(first, static_cast<double>(options.longestRetry.count()));
    const double wait = std::min(longest, first * std::pow(2.0, std::min<uint32_t>(attempt, 30)));
    const double share = std::clamp(options.jitter, 0.0, 1.0);
    std::uniform_real_distribution<double> draw(-share, share);
    return std::chrono::milliseconds(
        std::max<int64_t>(1, static_cast<int64_t>(std::llround(wait * (1 + draw(jitterSource))))));
  }

  void run();
  bool openLink(detail::Link& link, bool reopening);
  void waitBeforeRetry(detail::Link& link, std::chrono::milliseconds wait);
  void makeWrites(detail::Link& link);
  WriteResult makeWrite(detail::Link& link, const PendingWrite& write);
  // What the calls of one scan answered.
  struct Calls {
    std::vector<std::vector<uint64_t>> rows;
    std::vector<detail::CallOutcome> outcomes;
    std::vector<SystemClock::time_point> times;
    std::chrono::nanoseconds callTime{};
    std::size_t failed = 0;
    bool raised = false;
    bool lost = false;
    bool stopped = false;  // stop came before the last call
  };
  Calls callAll(detail::Link& link, const Plan& plan);
  // The readings of a group's tags after its calls (under the lock).
  void apply(const GroupPlanData& data, const Calls& made, std::vector<Delivery>& deliveries);
  // Scans one group; false when the connection is lost.
  bool scan(detail::Link& link, GroupId id);
  void failWrites(const std::string& why);
};

bool Scanner::State::openLink(detail::Link& link, bool reopening) {
  const detail::CallOutcome outcome = link.open(options.connection);
  std::vector<Delivery> deliveries;
  {
    const std::scoped_lock lock(mutex);
    connected = outcome.ok();
    if (outcome.ok()) {
      if (reopening) ++statistics.reconnects;
      const auto now = SteadyClock::now();
      for (auto& [id, group] : groups) group.due = now;
    } else {
      ++statistics.failedOpens;
      markAllBad(outcome.result, "open failed: " + describe(outcome), deliveries);
    }
  }
  deliver(deliveries);
  return outcome.ok();
}

void Scanner::State::failWrites(const std::string& why) {
  std::deque<PendingWrite> failed;
  {
    const std::scoped_lock lock(mutex);
    failed.swap(writes);
    statistics.failedWrites += failed.size();
  }
  for (PendingWrite& write : failed) write.promise.set_value(WriteResult{0, why, false, {}});
}

void Scanner::State::waitBeforeRetry(detail::Link& link, std::chrono::milliseconds wait) {
  link.close();
  const auto until = SteadyClock::now() + wait;
  std::unique_lock lock(mutex);
  while (!stopRequested) {
    if (!writes.empty()) {
      lock.unlock();
      failWrites("no connection");
      lock.lock();
      continue;
    }
    if (wake.wait_until(lock, until) == std::cv_status::timeout) return;
  }
}

WriteResult Scanner::State::makeWrite(detail::Link& link, const PendingWrite& write) {
  const detail::CallOutcome outcome = link.write(write.address, write.elements);
  WriteResult result{outcome.result, outcome.error, false, {}};
  if (!outcome.ok() || !write.readBack) return result;
  // The read back: the tag's words in one plan of its own, decoded and encoded again so that
  // the comparison is of what the device holds, word for word.
  const Plan own(std::span<const Address>(&write.address, 1),
                 PlanRules{0, options.rules.maxBlock, false, 1});
  std::vector<std::vector<uint64_t>> rows(own.calls().size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const detail::CallOutcome read = link.read(own.calls()[i], rows[i]);
    if (!read.ok())
      return {read.result, read.error.empty() ? "" : "read back: " + read.error, false, {}};
  }
  result.readBack = valuesAt(write.address, own.placements()[0], rows);
  std::vector<uint64_t> again;
  for (const Value& value : result.readBack) {
    const auto words = write.address.type == ValueType::Text
                           ? encodeText(std::get<std::string>(value), write.address.textBytes)
                           : encodeValue(write.address.type, value);
    again.insert(again.end(), words.begin(), words.end());
  }
  std::vector<uint64_t> written = write.elements;
  if (write.address.type != ValueType::Raw)
    for (uint64_t& word : written) word &= 0xFFFFU;
  result.mismatch = again != written;
  return result;
}

void Scanner::State::makeWrites(detail::Link& link) {
  while (true) {
    PendingWrite write;
    {
      const std::scoped_lock lock(mutex);
      if (writes.empty() || stopRequested) return;
      write = std::move(writes.front());
      writes.pop_front();
    }
    WriteResult result = makeWrite(link, write);
    {
      const std::scoped_lock lock(mutex);
      ++statistics.writes;
      if (!result.ok()) ++statistics.failedWrites;
    }
    write.promise.set_value(std::move(result));
  }
}

Scanner::State::Calls Scanner::State::callAll(detail::Link& link, const Plan& plan) {
  const auto& calls = plan.calls();
  Calls made;
  made.rows.resize(calls.size());
  made.outcomes.resize(calls.size());
  made.times.resize(calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    {
      const std::scoped_lock lock(mutex);
      if (stopRequested) {
        made.stopped = true;
        return made;
      }
    }
    const auto before = SteadyClock::now();
    made.outcomes[i] = link.read(calls[i], made.rows[i]);
    made.callTime += SteadyClock::now() - before;
    made.times[i] = SystemClock::now();
    if (!made.outcomes[i].ok()) ++made.failed;
    made.raised = made.raised || made.outcomes[i].raised;
  }
  made.lost = made.raised || (!calls.empty() && made.failed == calls.size());
  return made;
}

void Scanner::State::apply(const GroupPlanData& data, const Calls& made,
                           std::vector<Delivery>& deliveries) {
  // A lost connection makes every tag bad for one reason: the first failure of the scan.
  const auto firstFailure = std::find_if(made.outcomes.begin(), made.outcomes.end(),
                                         [](const auto& outcome) { return !outcome.ok(); });
  for (std::size_t t = 0; t < data.tags.size(); ++t) {
    auto tag = tags.find(data.tags[t]);
    if (tag == tags.end()) continue;
    const Placement& placement = data.plan.placements()[t];
    const detail::CallOutcome* failure = nullptr;
    Reading now;
    for (const Piece& piece : placement.pieces) {
      if (!made.outcomes[piece.call].ok() && failure == nullptr)
        failure = made.lost ? &*firstFailure : &made.outcomes[piece.call];
      now.time = std::max(now.time, made.times[piece.call]);
    }
    if (failure == nullptr) {
      try {
        now.values = valuesAt(tag->second.address, placement, made.rows);
      } catch (const std::exception& error) {
        // An answer shorter than its request: the tag is bad, the others read on.
        changeQuality(
            tag->first, tag->second,
            badReading(tag->second.reading, 0, std::string("malformed answer: ") + error.what()),
            deliveries);
        continue;
      }
      now.quality = Quality::Good;
      now.error.clear();
      changeQuality(tag->first, tag->second, now, deliveries);
      continue;
    }
    const std::string why = (made.lost ? "connection lost: " : "") + describe(*failure);
    const Reading& last = tag->second.reading;
    if (last.good() || last.result != failure->result || last.error != why)
      changeQuality(tag->first, tag->second, badReading(last, failure->result, why), deliveries);
  }
  if (made.lost) {
    connected = false;
    markAllBad(firstFailure->result, "connection lost: " + describe(*firstFailure), deliveries);
  }
}

bool Scanner::State::scan(detail::Link& link, GroupId id) {
  std::shared_ptr<const GroupPlanData> data;
  SteadyClock::time_point due;
  std::chrono::milliseconds period{};
  {
    const std::scoped_lock lock(mutex);
    auto found = groups.find(id);
    if (found == groups.end()) return true;
    data = planOf(found->second, id);
    due = found->second.due;
    period = found->second.period;
  }
  const auto started = SteadyClock::now();
  const Calls made = callAll(link, data->plan);
  if (made.stopped) return true;
  std::vector<Delivery> deliveries;
  {
    const std::scoped_lock lock(mutex);
    apply(*data, made, deliveries);
    const auto took = SteadyClock::now() - started;
    Statistics& s = statistics;
    ++s.scans;
    s.calls += made.outcomes.size();
    s.failedCalls += made.failed;
    s.lastScan = took;
    s.longestScan = std::max(s.longestScan, s.lastScan);
    s.scanTime += took;
    s.callTime += made.callTime;
    if (took > period) ++s.overruns;
    if (auto group = groups.find(id); group != groups.end())
      group->second.due = std::max(due + period, SteadyClock::now());
  }
  deliver(deliveries);
  return !made.lost;
}

void Scanner::State::run() {
  const ComApartment apartment;
  detail::Link link;
  bool everOpen = false;
  uint32_t attempt = 0;
  while (true) {
    {
      const std::scoped_lock lock(mutex);
      if (stopRequested) break;
    }
    if (!link.isOpen()) {
      if (!openLink(link, everOpen)) {
        waitBeforeRetry(link, retryWait(attempt++));
        continue;
      }
      everOpen = true;
    }
    makeWrites(link);
    // The group due first, or a wait for it (or for a write, a new group, or stop).
    std::optional<GroupId> next;
    {
      std::unique_lock lock(mutex);
      if (stopRequested) break;
      SteadyClock::time_point soonest = SteadyClock::time_point::max();
      for (const auto& [id, group] : groups) {
        if (group.due < soonest) {
          soonest = group.due;
          next = id;
        }
      }
      if (!next || soonest > SteadyClock::now()) {
        rescheduled = false;
        wake.wait_until(lock, next ? soonest : SteadyClock::now() + std::chrono::seconds(1),
                        [this] { return stopRequested || !writes.empty() || rescheduled; });
        continue;
      }
    }
    if (scan(link, *next)) {
      attempt = 0;
      continue;
    }
    waitBeforeRetry(link, retryWait(attempt++));
  }
  link.release();
  {
    const std::scoped_lock lock(mutex);
    connected = false;
  }
  failWrites("the scanner stopped");
}

// --- the members callers use -------------------------------------------------------------------

Scanner::Scanner(ScannerOptions options) : state_(std::make_shared<State>(std::move(options))) {}

Scanner::~Scanner() {
  stop();
  if (state_->thread.joinable() && state_->thread.get_id() != std::this_thread::get_id())
    state_->thread.join();
}

GroupId Scanner::addGroup(std::chrono::milliseconds period) {
  if (period < std::chrono::milliseconds(1))
    throw std::invalid_argument("a group's period must be at least 1 ms");
  const std::scoped_lock lock(state_->mutex);
  const GroupId id = state_->nextGroup++;
  state_->groups[id] = State::Group{period, SteadyClock::now(), nullptr, true, {}};
  state_->rescheduled = true;
  state_->wake.notify_all();
  return id;
}

TagId Scanner::add(std::string_view text, GroupId group) {
  const Address address = parseAddress(text);  // before anything changes
  const std::scoped_lock lock(state_->mutex);
  auto found = state_->groups.find(group);
  if (found == state_->groups.end())
    throw std::invalid_argument("no group " + std::to_string(group));
  const TagId id = state_->nextTag++;
  state_->tags[id] = State::Tag{address, std::string(text), group, Reading{}};
  State::Group& into = found->second;
  into.dirty = true;
  // The group's next scan comes now, so that the tag has its first value within a period; at
  // most once a period, so that tags added one after another do not make the scans back to back.
  const auto now = SteadyClock::now();
  if (into.due > now && now - into.lastEarlyScan >= into.period) {
    into.due = now;
    into.lastEarlyScan = now;
    state_->rescheduled = true;
  }
  state_->wake.notify_all();
  return id;
}

void Scanner::remove(TagId tag) {
  const std::scoped_lock lock(state_->mutex);
  auto found = state_->tags.find(tag);
  if (found == state_->tags.end()) return;
  if (auto group = state_->groups.find(found->second.group); group != state_->groups.end())
    group->second.dirty = true;
  state_->tags.erase(found);
  for (auto it = state_->subscriptions.begin(); it != state_->subscriptions.end();) {
    it->second.delivered.erase(tag);
    it = !it->second.wholeGroup && it->second.tag == tag ? state_->subscriptions.erase(it)
                                                         : std::next(it);
  }
}

void Scanner::start() {
  std::unique_lock lock(state_->mutex);
  if (state_->thread.joinable() && state_->threadId == std::this_thread::get_id())
    throw std::logic_error("start() from the scanner's own callback");
  if (state_->thread.joinable() && !state_->stopRequested) return;
  if (state_->thread.joinable()) {
    lock.unlock();
    state_->thread.join();
    lock.lock();
  }
  state_->stopRequested = false;
  const auto now = SteadyClock::now();
  for (auto& [id, group] : state_->groups) group.due = now;
  state_->thread = std::thread([state = state_] { state->run(); });
  state_->threadId = state_->thread.get_id();
}

void Scanner::stop() {
  std::thread ending;
  {
    const std::scoped_lock lock(state_->mutex);
    state_->stopRequested = true;
    state_->wake.notify_all();
    if (!state_->thread.joinable() || state_->threadId == std::this_thread::get_id()) return;
    ending = std::move(state_->thread);
  }
  ending.join();
}

Reading Scanner::reading(TagId tag) const {
  const std::scoped_lock lock(state_->mutex);
  auto found = state_->tags.find(tag);
  if (found == state_->tags.end()) throw std::invalid_argument("no tag " + std::to_string(tag));
  return found->second.reading;
}

std::string Scanner::address(TagId tag) const {
  const std::scoped_lock lock(state_->mutex);
  auto found = state_->tags.find(tag);
  if (found == state_->tags.end()) throw std::invalid_argument("no tag " + std::to_string(tag));
  return found->second.address.text();
}

GroupPlan Scanner::plan(GroupId group) const {
  const std::scoped_lock lock(state_->mutex);
  auto found = state_->groups.find(group);
  if (found == state_->groups.end())
    throw std::invalid_argument("no group " + std::to_string(group));
  const auto data = state_->planOf(found->second, group);
  return {data->plan, data->tags};
}

Statistics Scanner::statistics() const {
  const std::scoped_lock lock(state_->mutex);
  return state_->statistics;
}

bool Scanner::connected() const {
  const std::scoped_lock lock(state_->mutex);
  return state_->connected;
}

SubscriptionId Scanner::subscribe(TagId tag, const SubscribeOptions& options,
                                  ChangeCallback callback) {
  const std::scoped_lock lock(state_->mutex);
  if (state_->tags.find(tag) == state_->tags.end())
    throw std::invalid_argument("no tag " + std::to_string(tag));
  const SubscriptionId id = state_->nextSubscription++;
  state_->subscriptions[id] = State::Subscription{false, tag, 0, options, std::move(callback), {}};
  return id;
}

SubscriptionId Scanner::subscribeGroup(GroupId group, const SubscribeOptions& options,
                                       ChangeCallback callback) {
  const std::scoped_lock lock(state_->mutex);
  if (state_->groups.find(group) == state_->groups.end())
    throw std::invalid_argument("no group " + std::to_string(group));
  const SubscriptionId id = state_->nextSubscription++;
  state_->subscriptions[id] = State::Subscription{true, 0, group, options, std::move(callback), {}};
  return id;
}

void Scanner::unsubscribe(SubscriptionId subscription) {
  const std::scoped_lock lock(state_->mutex);
  state_->subscriptions.erase(subscription);
}

std::vector<Change> Scanner::takeChanges(std::chrono::milliseconds wait) {
  std::unique_lock lock(state_->mutex);
  if (state_->queue.empty() && wait.count() > 0)
    state_->changes.wait_for(lock, wait, [this] { return !state_->queue.empty(); });
  std::vector<Change> taken(std::make_move_iterator(state_->queue.begin()),
                            std::make_move_iterator(state_->queue.end()));
  state_->queue.clear();
  return taken;
}

std::future<WriteResult> Scanner::write(TagId tag, const std::vector<Value>& values,
                                        bool readBack) {
  Address address;
  {
    const std::scoped_lock lock(state_->mutex);
    auto found = state_->tags.find(tag);
    if (found == state_->tags.end()) throw std::invalid_argument("no tag " + std::to_string(tag));
    address = found->second.address;
  }
  const std::size_t expected = address.type == ValueType::Text ? 1 : address.count;
  if (values.size() != expected)
    throw std::invalid_argument(address.text() + " takes " + std::to_string(expected) +
                                " values, not " + std::to_string(values.size()));
  std::vector<uint64_t> elements;
  for (const Value& value : values) {
    std::vector<uint64_t> words;
    if (address.type == ValueType::Text) {
      const auto* text = std::get_if<std::string>(&value);
      if (text == nullptr) throw std::invalid_argument(address.text() + " takes a text");
      words = encodeText(*text, address.textBytes);
    } else {
      words = encodeValue(address.type, value);
    }
    elements.insert(elements.end(), words.begin(), words.end());
  }
  State::PendingWrite pending{tag, address, std::move(elements), readBack, {}};
  std::future<WriteResult> result = pending.promise.get_future();
  const std::scoped_lock lock(state_->mutex);
  state_->writes.push_back(std::move(pending));
  state_->wake.notify_all();
  return result;
}

std::future<WriteResult> Scanner::write(TagId tag, const Value& value, bool readBack) {
  return write(tag, std::vector<Value>{value}, readBack);
}

}  // namespace Morvane::tags
