// Building a scan plan: runs of words per device, packed into blocks, small blocks gathered into
// random reads, and every tag's place in the calls' rows.
#include <morvane/tags/plan.h>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace Morvane::tags {
namespace {

// A block before the random reads take some: its device, its words, and the tags it holds.
struct Block {
  const DeviceFamily* family;
  uint32_t firstWord;
  uint32_t words;
  std::vector<std::size_t> tags;
  // An entry that reads past the end of the block it came from (a quad word over its last three
  // words) places only the words of that block: the next block places the others.
  uint32_t placedWords = 0;  // 0: all its words
  uint32_t end() const { return firstWord + words; }
  uint32_t placedEnd() const { return firstWord + (placedWords == 0 ? words : placedWords); }
};

// The words of one device that tags need, as runs [first, end) sorted and merged.
std::vector<std::pair<uint32_t, uint32_t>> runsOf(
    std::vector<std::pair<uint32_t, uint32_t>> spans) {
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  for (const auto& span : spans) {
    if (!runs.empty() && span.first <= runs.back().second) {
      runs.back().second = std::max(runs.back().second, span.second);
    } else {
      runs.push_back(span);
    }
  }
  return runs;
}

// Blocks over the runs: a block starts at the first word not yet covered and takes in the next
// run while the gap before it is at most maxGap and the block stays within maxBlock words; a run
// that does not fit goes on in the next block. Each block starts as late and ends as far as the
// rules let it, which makes the fewest blocks.
std::vector<Block> blocksOver(const DeviceFamily* family,
                              const std::vector<std::pair<uint32_t, uint32_t>>& runs,
                              const PlanRules& rules) {
  std::vector<Block> blocks;
  for (auto [first, end] : runs) {
    while (first < end) {
      if (!blocks.empty()) {
        Block& last = blocks.back();
        const uint64_t limit = uint64_t{last.firstWord} + rules.maxBlock;
        if (first - last.end() <= rules.maxGap && first < limit) {
          const auto taken = static_cast<uint32_t>(std::min<uint64_t>(end, limit));
          last.words = taken - last.firstWord;
          first = taken;
          continue;
        }
      }
      const auto taken =
          static_cast<uint32_t>(std::min<uint64_t>(end, uint64_t{first} + rules.maxBlock));
      blocks.push_back({family, first, taken - first, {}});
      first = taken;
    }
  }
  return blocks;
}

bool isLonePoint(const Block& block, std::span<const Address> addresses) {
  if (block.tags.size() != 1) return false;
  const Address& address = addresses[block.tags[0]];
  return address.onBitDevice() && address.type == ValueType::Bit && address.count == 1;
}

// The entry a small block becomes in a random read.
RandomEntry entryFor(const Block& block, std::span<const Address> addresses) {
  const bool bitDevice = block.family->kind == DeviceKind::Bit;
  if (bitDevice && block.words == 1 && isLonePoint(block, addresses))
    return {RandomKind::Bit, block.family, addresses[block.tags[0]].number};
  const RandomKind kind = block.words == 1   ? RandomKind::Word
                          : block.words == 2 ? RandomKind::DoubleWord
                                             : RandomKind::QuadWord;
  return {kind, block.family, bitDevice ? block.firstWord * 16 : block.firstWord};
}

uint32_t elementsOf(RandomKind kind) {
  switch (kind) {
    case RandomKind::DoubleWord:
      return 2;
    case RandomKind::QuadWord:
      return 4;
    default:
      return 1;
  }
}

std::string_view kindName(RandomKind kind) {
  switch (kind) {
    case RandomKind::Bit:
      return "bit";
    case RandomKind::Word:
      return "word";
    case RandomKind::DoubleWord:
      return "dword";
    default:
      return "qword";
  }
}

// The stretch of a block (whose row starts at `element` of its call) that a tag's window covers,
// with the word of the device where it begins.
std::pair<uint32_t, Piece> pieceOf(const Window& window, const Block& block, uint32_t call,
                                   uint32_t element) {
  const uint32_t first = std::max(window.firstWord, block.firstWord);
  const uint32_t end = std::min(window.firstWord + window.words, block.placedEnd());
  return {first, Piece{call, element + first - block.firstWord, end - first}};
}

// The blocks of every device in the order of the device table, each with the tags it holds.
std::vector<Block> blocksFor(const std::vector<Window>& windows, const PlanRules& rules) {
  std::map<const DeviceFamily*, std::vector<std::pair<uint32_t, uint32_t>>> spans;
  for (const Window& window : windows)
    spans[window.family].emplace_back(window.firstWord, window.firstWord + window.words);
  std::vector<Block> blocks;
  for (const DeviceFamily& family : deviceFamilies()) {
    auto found = spans.find(&family);
    if (found == spans.end()) continue;
    for (Block& block : blocksOver(&family, runsOf(found->second), rules))
      blocks.push_back(std::move(block));
  }
  // The blocks lie in order of device and word: each tag's first one is found by halving.
  const auto before = [](const Block& block, const Window& window) {
    return block.family != window.family ? block.family < window.family
                                         : block.end() <= window.firstWord;
  };
  for (std::size_t tag = 0; tag < windows.size(); ++tag) {
    const Window& window = windows[tag];
    for (auto it = std::lower_bound(blocks.begin(), blocks.end(), window, before);
         it != blocks.end() && it->family == window.family &&
         it->firstWord < window.firstWord + window.words;
         ++it)
      it->tags.push_back(tag);
  }
  return blocks;
}

// The words of a block that its tags read.
std::vector<bool> neededWords(const Block& block, const std::vector<Window>& windows) {
  std::vector<bool> needed(block.words, false);
  for (std::size_t tag : block.tags) {
    const uint32_t first = std::max(windows[tag].firstWord, block.firstWord);
    const uint32_t end = std::min(windows[tag].firstWord + windows[tag].words, block.end());
    for (uint32_t w = first; w < end; ++w) needed[w - block.firstWord] = true;
  }
  return needed;
}

// The entries of a random read that cover a block's needed words, each as a block of its own:
// from the first word not yet covered, a quad word when one of the next three words is needed
// too (a double word where a quad word would pass the device's end), a double word when the
// next one is, else a word. Each entry holds the tags whose windows it meets.
std::vector<Block> entriesOver(const Block& block, const std::vector<Window>& windows) {
  const std::vector<bool> needed = neededWords(block, windows);
  const uint32_t deviceWords =
      block.family->kind == DeviceKind::Bit ? block.family->size / 16 : block.family->size;
  std::vector<Block> entries;
  for (uint32_t w = 0; w < block.words;) {
    if (!needed[w]) {
      ++w;
      continue;
    }
    uint32_t last = 0;
    for (uint32_t k = 1; k < 4 && w + k < block.words; ++k)
      if (needed[w + k]) last = k;
    uint32_t span = last == 0 ? 1 : last == 1 ? 2 : 4;
    if (block.firstWord + w + span > deviceWords) span = std::min<uint32_t>(span, 2);
    Block entry{block.family, block.firstWord + w, span, {}, std::min(span, block.words - w)};
    for (std::size_t tag : block.tags)
      if (windows[tag].firstWord < entry.placedEnd() &&
          windows[tag].firstWord + windows[tag].words > entry.firstWord)
        entry.tags.push_back(tag);
    entries.push_back(std::move(entry));
    w += span;
  }
  return entries;
}

// Which blocks become entries of random reads: those that need the fewest entries first, as
// many as make the fewest calls in all (the blocks left, and one random read for every
// maxRandomEntries entries). Their entries, in the order of the blocks.
std::vector<Block> randomEntries(std::vector<Block>& blocks, const std::vector<Window>& windows,
                                 const PlanRules& rules) {
  if (!rules.randomRead) return {};
  std::vector<std::vector<Block>> covers;
  covers.reserve(blocks.size());
  for (const Block& block : blocks) covers.push_back(entriesOver(block, windows));
  std::vector<std::size_t> order(blocks.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return covers[a].size() < covers[b].size();
  });
  std::size_t best = 0;
  std::size_t bestCalls = blocks.size();
  std::size_t entries = 0;
  for (std::size_t taken = 1; taken <= order.size(); ++taken) {
    entries += covers[order[taken - 1]].size();
    const std::size_t calls =
        blocks.size() - taken + (entries + rules.maxRandomEntries - 1) / rules.maxRandomEntries;
    if (calls < bestCalls) {
      bestCalls = calls;
      best = taken;
    }
  }
  std::vector<bool> chosen(blocks.size(), false);
  for (std::size_t i = 0; i < best; ++i) chosen[order[i]] = true;
  std::vector<Block> gathered;
  std::vector<Block> kept;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (!chosen[i]) {
      kept.push_back(std::move(blocks[i]));
      continue;
    }
    for (Block& entry : covers[i]) gathered.push_back(std::move(entry));
  }
  blocks = std::move(kept);
  return gathered;
}

// Makes a plan's calls and places each tag's pieces in them.
class Builder {
 public:
  Builder(const std::vector<Window>& windows, std::vector<PlannedCall>& calls,
          std::vector<Placement>& placements)
      : windows_(windows), calls_(calls), placements_(placements), parts_(windows.size()) {
    placements_.resize(windows.size());
    for (std::size_t tag = 0; tag < windows.size(); ++tag)
      placements_[tag].shift = windows[tag].shift;
  }

  void addBlock(const Block& block) {
    const auto call = static_cast<uint32_t>(calls_.size());
    PlannedCall planned;
    planned.family = block.family;
    planned.start = block.family->kind == DeviceKind::Bit ? block.firstWord * 16 : block.firstWord;
    planned.words = block.words;
    calls_.push_back(std::move(planned));
    for (std::size_t tag : block.tags)
      parts_[tag].push_back(pieceOf(windows_[tag], block, call, 0));
  }

  // One random read of small blocks, its entries ordered by kind as its row is.
  void addRandom(std::span<const Block* const> small, std::span<const Address> addresses) {
    std::vector<std::pair<RandomEntry, const Block*>> entries;
    entries.reserve(small.size());
    for (const Block* block : small) entries.emplace_back(entryFor(*block, addresses), block);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first.kind < b.first.kind; });
    const auto call = static_cast<uint32_t>(calls_.size());
    PlannedCall planned;
    planned.kind = PlannedCall::Kind::Random;
    uint32_t element = 0;
    for (const auto& [entry, block] : entries) {
      planned.entries.push_back(entry);
      for (std::size_t tag : block->tags) {
        parts_[tag].push_back(pieceOf(windows_[tag], *block, call, element));
        if (entry.kind == RandomKind::Bit) placements_[tag].shift = 0;
      }
      element += elementsOf(entry.kind);
    }
    calls_.push_back(std::move(planned));
  }

  // Each tag's pieces in the order of its window.
  void finish() {
    for (std::size_t tag = 0; tag < parts_.size(); ++tag) {
      std::sort(parts_[tag].begin(), parts_[tag].end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& part : parts_[tag]) placements_[tag].pieces.push_back(part.second);
    }
  }

 private:
  const std::vector<Window>& windows_;
  std::vector<PlannedCall>& calls_;
  std::vector<Placement>& placements_;
  // Each tag's pieces with the word of the device where each begins.
  std::vector<std::vector<std::pair<uint32_t, Piece>>> parts_;
};

}  // namespace

uint32_t PlannedCall::elements() const {
  if (kind == Kind::Block) return words;
  uint32_t total = 0;
  for (const RandomEntry& entry : entries) total += elementsOf(entry.kind);
  return total;
}

std::string PlannedCall::text() const {
  if (kind == Kind::Block) {
    return "block " + deviceName(*family, start) + " x" + std::to_string(words) +
           (family->kind == DeviceKind::Bit ? " (bits)" : "");
  }
  std::string line = "random";
  for (const RandomEntry& entry : entries)
    line += " " + entry.name() + ":" + std::string(kindName(entry.kind));
  return line;
}

Window windowOf(const Address& address) {
  if (!address.onBitDevice())
    return {address.family, address.number, address.extent(), address.bit.value_or(0)};
  const uint32_t firstWord = address.number / 16;
  const uint32_t lastWord = (address.number + address.extent() - 1) / 16;
  return {address.family, firstWord, lastWord - firstWord + 1, address.number % 16};
}

Plan::Plan(std::span<const Address> addresses, const PlanRules& rules) {
  const PlanRules checked{rules.maxGap, std::max<uint32_t>(rules.maxBlock, 1), rules.randomRead,
                          std::max<uint32_t>(rules.maxRandomEntries, 1)};
  std::vector<Window> windows;
  windows.reserve(addresses.size());
  for (const Address& address : addresses) windows.push_back(windowOf(address));
  std::vector<Block> blocks = blocksFor(windows, checked);
  const std::vector<Block> entries = randomEntries(blocks, windows, checked);
  std::vector<const Block*> small;
  small.reserve(entries.size());
  for (const Block& entry : entries) small.push_back(&entry);
  Builder builder(windows, calls_, placements_);
  for (const Block& block : blocks) builder.addBlock(block);
  for (std::size_t from = 0; from < small.size(); from += checked.maxRandomEntries) {
    const std::size_t to = std::min(small.size(), from + checked.maxRandomEntries);
    builder.addRandom(std::span(small).subspan(from, to - from), addresses);
  }
  builder.finish();
}

std::vector<Value> valuesAt(const Address& address, const Placement& placement,
                            std::span<const std::vector<uint64_t>> rows) {
  std::vector<uint64_t> window;
  for (const Piece& piece : placement.pieces) {
    const std::vector<uint64_t>& row = rows[piece.call];
    if (std::size_t{piece.element} + piece.words > row.size())
      throw std::out_of_range("a row shorter than its plan");
    const auto stretch = std::span<const uint64_t>(row).subspan(piece.element, piece.words);
    window.insert(window.end(), stretch.begin(), stretch.end());
  }
  std::vector<Value> values;
  if (address.type == ValueType::Bit) {
    for (uint32_t i = 0; i < address.count; ++i) {
      const uint32_t bit = placement.shift + i;
      values.emplace_back((window.at(bit / 16) >> (bit % 16)) & 1U);
    }
    return values;
  }
  // A bit device's words start `shift` points into the window.
  const uint32_t shift = placement.shift;
  if (shift != 0) {
    for (std::size_t k = 0; k + 1 < window.size(); ++k)
      window[k] = ((window[k] & 0xFFFFU) >> shift | window[k + 1] << (16 - shift)) & 0xFFFFU;
  }
  const std::span<const uint64_t> words(window);
  if (words.size() < std::size_t{address.count} * address.wordsPerItem())
    throw std::out_of_range("a window shorter than its tag");
  if (address.type == ValueType::Text)
    return {decodeText(words.first(address.wordsPerItem()), address.textBytes)};
  const uint32_t step = address.wordsPerItem();
  for (uint32_t i = 0; i < address.count; ++i)
    values.push_back(decodeValue(address.type, words.subspan(std::size_t{i} * step, step)));
  return values;
}

std::string Plan::text() const {
  std::string lines;
  for (const PlannedCall& call : calls_) lines += call.text() + "\n";
  return lines;
}

}  // namespace Morvane::tags
