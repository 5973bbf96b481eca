// The scanner's connection and the server calls it makes.
#include "link.h"

#include <exception>
#include <functional>

namespace Morvane::tags::detail {
namespace {

String wide(const std::string& name) { return {name.begin(), name.end()}; }

template <class Class>
CallOutcome created(int32_t (*factory)(std::unique_ptr<Class>&), std::unique_ptr<Class>& made) {
  const int32_t result = factory(made);
  if (result != 0 || !made) return {result, result == 0 ? "no object made" : "", false};
  return {};
}

void appendWords(std::vector<uint64_t>& row, uint64_t value, uint32_t words) {
  for (uint32_t i = 0; i < words; ++i) row.push_back((value >> (16 * i)) & 0xFFFFU);
}

// A call, its exception taken as its outcome.
CallOutcome guarded(const std::function<int32_t()>& call) {
  try {
    const int32_t result = call();
    return {result, "", false};
  } catch (const std::exception& error) {
    return {0, error.what(), true};
  }
}

}  // namespace

CallOutcome Link::open(const ECMOPEN& parameters) {
  close();
  CallOutcome outcome = guarded([&] {
    for (const CallOutcome& made :
         {created(MRVCommunicationW::CreateCommunicationW, communication_),
          created(MRVDeviceBlockW::CreateDeviceBlockW, block_),
          created(MRVDeviceRandomW::CreateDeviceRandomW, random_)}) {
      if (!made.ok()) return made.result != 0 ? made.result : -1;
    }
    if (const int32_t result = communication_->Open(parameters); result != 0) return result;
    open_ = true;
    if (const int32_t result = block_->Attach(*communication_); result != 0) return result;
    return random_->Attach(*communication_);
  });
  if (!outcome.ok()) close();
  return outcome;
}

void Link::close() noexcept {
  try {
    if (block_) block_->Detach();
    if (random_) random_->Detach();
    if (communication_ && open_) communication_->Close();
  } catch (const std::exception&) {
    // A connection that is gone (the agent's, say) has nothing left to close.
  }
  release();
}

void Link::release() noexcept {
  open_ = false;
  random_.reset();
  block_.reset();
  communication_.reset();
}

CallOutcome Link::read(const PlannedCall& call, std::vector<uint64_t>& row) {
  if (!open_) return {0, "not connected", false};
  return call.kind == PlannedCall::Kind::Block ? readBlock(call, row) : readRandom(call, row);
}

CallOutcome Link::readBlock(const PlannedCall& call, std::vector<uint64_t>& row) {
  const bool bits = call.family->kind == DeviceKind::Bit;
  return guarded([&] {
    return block_->ReadDirect(call.words, wide(deviceName(*call.family, call.start)), row, bits);
  });
}

CallOutcome Link::readRandom(const PlannedCall& call, std::vector<uint64_t>& row) {
  std::vector<OptString> names[4];
  for (const RandomEntry& entry : call.entries)
    names[static_cast<std::size_t>(entry.kind)].emplace_back(wide(entry.name()));
  std::vector<uint16_t> bits;
  std::vector<uint16_t> words;
  std::vector<uint32_t> doubleWords;
  std::vector<uint64_t> quadWords;
  CallOutcome outcome = guarded([&] {
    return random_->ReadDirect(names[0], names[1], names[2], names[3], ErrCheckFlag::NON_ERR, bits,
                               words, doubleWords, quadWords);
  });
  if (!outcome.ok()) return outcome;
  // The row in the plan's order: points, words, double words, quad words, low words first.
  row.clear();
  for (const uint16_t bit : bits) row.push_back(bit & 1U);
  for (const uint16_t word : words) row.push_back(word);
  for (const uint32_t doubleWord : doubleWords) appendWords(row, doubleWord, 2);
  for (const uint64_t quadWord : quadWords) appendWords(row, quadWord, 4);
  return outcome;
}

CallOutcome Link::write(const Address& address, const std::vector<uint64_t>& elements) {
  if (!open_) return {0, "not connected", false};
  if (address.bit) return writeBitOfWord(address, elements.at(0));
  if (address.onBitDevice() && address.type == ValueType::Bit) {
    // One point a call: the count of a write without the bit form is in points, one element
    // holding the point in bit 0.
    for (uint32_t i = 0; i < address.count; ++i) {
      const String name = wide(deviceName(*address.family, address.number + i));
      const std::vector<uint64_t> point{elements.at(i) & 1U};
      CallOutcome outcome = guarded([&] { return block_->WriteDirect(name, point, false); });
      if (!outcome.ok()) return outcome;
    }
    return {};
  }
  const String name = wide(deviceName(*address.family, address.number));
  return guarded([&] { return block_->WriteDirect(name, elements, address.onBitDevice()); });
}

CallOutcome Link::writeBitOfWord(const Address& address, uint64_t bit) {
  const String name = wide(deviceName(*address.family, address.number));
  std::vector<uint64_t> word;
  CallOutcome outcome = guarded([&] { return block_->ReadDirect(1, name, word, false); });
  if (!outcome.ok()) return outcome;
  const uint64_t mask = uint64_t{1} << *address.bit;
  word.at(0) = (bit & 1U) != 0 ? (word.at(0) | mask) : (word.at(0) & ~mask);
  return guarded([&] { return block_->WriteDirect(name, word, false); });
}

}  // namespace Morvane::tags::detail
