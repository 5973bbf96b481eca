// The recording fake of one server interface, a server object of the kit that answers every
// listed slot. Every call is recorded with its slot and its raw 32-bit arguments; what a slot
// answers is scripted by the test with `on` (any behaviour) or `returns` (a fixed result). A slot
// that the test did not script, and a slot that the interface does not list, fail loudly.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <morvane/interfaces/server.h>

#include "kit/object.h"

namespace Morvane::fake {

struct RecordedCall {
  std::size_t slot;
  const char* name;
  // Every argument after the interface pointer as the 32-bit value the server received.
  std::vector<uint32_t> arguments;
  // Bytes that the slot's script kept during the call (see FakeServer::keep).
  std::vector<std::vector<uint8_t>> kept;
  // The place of the call among the calls to every fake of the process, from 1: it shows the
  // order of calls to different objects (which object was released first).
  std::size_t order = nextCallOrder();

  static std::size_t nextCallOrder() {
    static std::size_t calls = 0;
    return ++calls;
  }
};

template <class Value>
uint32_t asWord(Value value) {
  if constexpr (std::is_pointer_v<Value>) {
    return static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(value));
  } else {
    return static_cast<uint32_t>(value);
  }
}

template <class Interface>
class FakeServer : public kit::Object<Interface, FakeServer<Interface>> {
  using Base = kit::Object<Interface, FakeServer<Interface>>;

 public:
  FakeServer() = default;

  // Scripts a slot: `reply` is called with the slot's own arguments and returns its result.
  template <class Result, class... Arguments, class Reply>
  void on(const interfaces::Slot<Result(Arguments...)>& slot, Reply&& reply) {
    replies_[slot.index] = std::function<Result(Arguments...)>(std::forward<Reply>(reply));
  }

  template <class Result, class... Arguments>
  void returns(const interfaces::Slot<Result(Arguments...)>& slot, Result result) {
    on(slot, [result](Arguments...) { return result; });
  }

  // Keeps a copy of bytes that the server sees during the call being answered (also when the
  // script itself makes further calls first).
  void keep(std::vector<uint8_t> bytes) {
    if (answering_.empty()) {
      ADD_FAILURE() << Interface::name << ": keep() outside a call";
      return;
    }
    calls_[answering_.back()].kept.push_back(std::move(bytes));
  }

  const std::vector<RecordedCall>& calls() const { return calls_; }

  template <class Signature>
  std::size_t callsTo(const interfaces::Slot<Signature>& slot) const {
    std::size_t count = 0;
    for (const auto& recorded : calls_) count += recorded.slot == slot.index ? 1 : 0;
    return count;
  }

  // The recorded calls of one slot, in order.
  template <class Signature>
  std::vector<RecordedCall> callsOf(const interfaces::Slot<Signature>& slot) const {
    std::vector<RecordedCall> found;
    for (const auto& recorded : calls_) {
      if (recorded.slot == slot.index) found.push_back(recorded);
    }
    return found;
  }

  // The slot numbers called, in order (Release included).
  std::vector<std::size_t> slotsCalled() const {
    std::vector<std::size_t> slots;
    for (const auto& recorded : calls_) slots.push_back(recorded.slot);
    return slots;
  }

  uint32_t releases() const { return releases_; }

  // --- called through the method table ---

  uint32_t release() {
    calls_.push_back({interfaces::unknown::Release.index, "Release", {}, {}});
    ++releases_;
    return Base::release();
  }

  void releasedTooOften() {
    ADD_FAILURE() << Interface::name << ": released more often than referenced";
  }

  template <std::size_t Index, class... Arguments>
  auto answer(kit::At<Index> /*slot*/, Arguments... arguments) {
    constexpr auto slot = kit::slotNumbered<Interface, Index>;
    using Reply = typename ReplyOf<std::remove_cv_t<decltype(slot)>>::type;
    calls_.push_back({slot.index, slot.name, {asWord(arguments)...}, {}});
    const Answering answering(answering_, calls_.size() - 1);
    auto scripted = replies_.find(slot.index);
    if (scripted == replies_.end()) {
      std::fprintf(stderr, "\n*** %s::%s (slot %zu) was called, but the test scripted no reply\n",
                   Interface::name, slot.name, slot.index);
      std::fflush(stderr);
      std::abort();
    }
    return std::any_cast<Reply&>(scripted->second)(arguments...);
  }

 private:
  template <class SlotType>
  struct ReplyOf;
  template <class Result, class... Arguments>
  struct ReplyOf<interfaces::Slot<Result(Arguments...)>> {
    using type = std::function<Result(Arguments...)>;
  };

  // Marks a recorded call as the one being answered for the length of its script.
  class Answering {
   public:
    Answering(std::vector<std::size_t>& stack, std::size_t call) : stack_(stack) {
      stack_.push_back(call);
    }
    ~Answering() { stack_.pop_back(); }
    Answering(const Answering&) = delete;
    Answering& operator=(const Answering&) = delete;

   private:
    std::vector<std::size_t>& stack_;
  };

  std::vector<std::size_t> answering_;
  std::map<std::size_t, std::any> replies_;
  std::vector<RecordedCall> calls_;
  uint32_t releases_ = 0;
};

}  // namespace Morvane::fake
