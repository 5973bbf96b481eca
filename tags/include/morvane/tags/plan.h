// The scan plan: which server calls read a set of tags, and where each tag's value lies in what
// they return.
//
// Rules, per device family:
// - Every tag covers a run of 16-bit words: the words of a word device, or for a bit device the
//   16-point words its points fall in (point p in word p / 16, bit p % 16), read with the block
//   read's bit form from point 16 x word.
// - Runs are read as blocks. A block grows over the next run when the gap of unread words
//   between them is at most PlanRules::maxGap (reading a few words is cheaper than a second
//   call), and never beyond PlanRules::maxBlock words; a run longer than that is split over
//   several blocks.
// - With PlanRules::randomRead, blocks become entries of random reads, whatever their device,
//   when that makes fewer calls. A block is covered by the fewest entries of its needed words:
//   from the first word not yet covered, a quad word when one of the next three is needed too,
//   a double word when the next is, else a word (a block of one word whose only tag is one point
//   of a bit device: a bit entry). The blocks needing the fewest entries go first, as many as
//   make the fewest calls in all: the blocks left, and one random read for every
//   PlanRules::maxRandomEntries entries.
// The plan is a value: the same tags and rules always give the same calls.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <morvane/tags/address.h>

namespace Morvane::tags {

/// The packing rules of a plan.
struct PlanRules {
  uint32_t maxGap = 16;     ///< words left unread between two runs that one block still covers
  uint32_t maxBlock = 960;  ///< words of one block read, at least 1
  bool randomRead = true;   ///< gather small blocks into random reads
  uint32_t maxRandomEntries = 192;  ///< entries of one random read, at least 1
};

/// The four kinds of the random read.
enum class RandomKind : uint8_t { Bit, Word, DoubleWord, QuadWord };

/// One device of a random read: a point of a bit device (Bit), or the 1, 2 or 4 words from a
/// word, or 16, 32 or 64 points of a bit device from a point that is a multiple of 16.
struct RandomEntry {
  RandomKind kind;
  const DeviceFamily* family;
  uint32_t number;  ///< the point or word, in the family's units
  std::string name() const { return deviceName(*family, number); }
  friend bool operator==(const RandomEntry&, const RandomEntry&) = default;
};

/// One server call of a plan. What it returns is a row of 16-bit elements: a block's words in
/// order; a random read's bit entries (one element each, 0 or 1), then its words, its double
/// words (two elements each, the low word first), then its quad words (four each).
struct PlannedCall {
  enum class Kind : uint8_t { Block, Random };
  Kind kind = Kind::Block;
  const DeviceFamily* family = nullptr;  ///< a block's device
  uint32_t start = 0;  ///< a block's first word, or its first point (a multiple of 16)
  uint32_t words = 0;  ///< a block's words (for a bit device, of 16 points)
  std::vector<RandomEntry> entries;  ///< a random read's, in the order of the row
  /// Elements of the row.
  uint32_t elements() const;
  /// "block D100 x12", "block M0 x2 (bits)", "random X10:bit D100:word ZR0:dword"
  std::string text() const;
};

/// A stretch of a call's row that holds part of a tag's words.
struct Piece {
  uint32_t call;     ///< index into Plan::calls()
  uint32_t element;  ///< first element of the stretch
  uint32_t words;    ///< its elements
  friend bool operator==(const Piece&, const Piece&) = default;
};

/// Where a tag's value lies: its pieces, joined in order, make the tag's window of words; the
/// value starts `shift` bits into the window (the point's bit for a bit device, the bit of a
/// word; 0 for an entry of the random read's bit kind and for word devices).
struct Placement {
  std::vector<Piece> pieces;
  uint32_t shift = 0;
};

/// The calls for a set of addresses, and each one's placement (in the order given).
class Plan {
 public:
  Plan() = default;
  Plan(std::span<const Address> addresses, const PlanRules& rules);

  const std::vector<PlannedCall>& calls() const { return calls_; }
  const std::vector<Placement>& placements() const { return placements_; }
  /// One line a call, for people and tests.
  std::string text() const;

 private:
  std::vector<PlannedCall> calls_;
  std::vector<Placement> placements_;
};

/// The values of a tag from the rows its plan's calls returned (rows[i] for calls()[i]): one
/// value, or one per element of an array; a text is one value.
/// @throws std::out_of_range when a row is shorter than the plan says.
std::vector<Value> valuesAt(const Address& address, const Placement& placement,
                            std::span<const std::vector<uint64_t>> rows);

/// The words of the window a tag reads (from the first word of its first piece on) and the shift
/// into it, before any call: what a plan must cover.
struct Window {
  const DeviceFamily* family;
  uint32_t firstWord;  ///< a word of a word device, or a 16-point word of a bit device
  uint32_t words;
  uint32_t shift;
};
Window windowOf(const Address& address);

}  // namespace Morvane::tags
