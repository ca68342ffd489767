// The segment map of a volume: segments 1 to the map count, right behind
// the 4096-byte header area, hold one 8-byte node record per segment of the
// volume; record n (at volume offset 4096 + (n - 1) * 8) describes segment n.
// The records of one embedded file's segments form a red-black tree ordered
// by logical segment number; its root is named in the file's record.
//
// Node record: one 64-bit value V, little-endian in a native volume, its 8
// bytes reversed as a whole in a swapped one:
//
//   bits  0-20  right child: a segment number, 0x1FFFFF = none
//   bits 21-41  left child: a segment number, 0x1FFFFF = none
//   bits 42-62  key: the logical segment (from 1) the segment holds; 0 = free
//   bit     63  colour: 1 red, 0 black
//
// A free segment's record is eight zero bytes (the colour of an otherwise
// zero record is ignored); a new node is red without children. Segment
// numbers and keys are 21 bits: 0x1FFFFE is the largest usable one.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr {

class I_File_Embedded;
class VolumeOnFile;

inline constexpr uint32_t kNoSegment = 0x1FFFFF;
inline constexpr uint32_t kMaxSegment = 0x1FFFFE;
inline constexpr uint32_t kNodeRecordSize = 8;

struct MapNode {
  uint32_t mKey = 0;
  uint32_t mLeft = kNoSegment;
  uint32_t mRight = kNoSegment;
  bool mRed = false;

  bool IsFree() const { return mKey == 0; }
  uint64_t Pack() const;
  static MapNode Unpack(uint64_t value);
  void Encode(uint8_t* out, bool swapped) const;
  static MapNode Decode(uint8_t const* in, bool swapped);
};

class SegmentMap_RBTree;

// The in-memory image of one node record, kept by an open embedded file
// from its root down through the upper levels that lookups have passed
// (deeper levels are read from the map's memory image, which stays small
// enough for the processor's caches where many objects would not).
// Children are loaded on first use and attached once, so readers holding
// the segment lock shared may load them side by side.
// Every object counts itself in the statistics while it lives.
class RBTree_Node {
 public:
  RBTree_Node(SegmentMap_RBTree& tree, uint32_t segment);
  // Frees the loaded subtrees, writing nothing.
  ~RBTree_Node();
  RBTree_Node(RBTree_Node const&) = delete;
  RBTree_Node& operator=(RBTree_Node const&) = delete;

  // Reads the record of its segment and forgets what changed.
  void Load();
  // Writes the record of its segment.
  void Save();
  // The child object, loaded on first use; null when there is no child.
  // With `changed` the subtree is marked for SaveChanged. A child link that
  // names a free record is a damaged tree.
  RBTree_Node* get_Left(bool changed = false) {
    RBTree_Node* child = mLeft.load(std::memory_order_acquire);
    return child && !changed ? child : Child(mLeft, mNode.mLeft, kLeftChanged, changed);
  }
  RBTree_Node* get_Right(bool changed = false) {
    RBTree_Node* child = mRight.load(std::memory_order_acquire);
    return child && !changed ? child : Child(mRight, mNode.mRight, kRightChanged, changed);
  }
  // The loaded child object, without loading it.
  RBTree_Node* LoadedLeft() const { return mLeft.load(std::memory_order_acquire); }
  RBTree_Node* LoadedRight() const { return mRight.load(std::memory_order_acquire); }
  // Links name segments; a number past the 21 bits is refused.
  void put_LeftLink(uint32_t segment);
  void put_RightLink(uint32_t segment);
  void put_Red(bool red) { mNode.mRed = red; }
  // Writes this node, then the subtrees marked changed, clearing the marks.
  void SaveChanged();

  uint32_t get_Segment() const { return mSegment; }
  // The node's record moved to another segment.
  void put_Segment(uint32_t segment) { mSegment = segment; }
  MapNode const& get_Record() const { return mNode; }

 private:
  static constexpr uint8_t kLeftChanged = 1;
  static constexpr uint8_t kRightChanged = 2;

  RBTree_Node* Child(std::atomic<RBTree_Node*>& slot, uint32_t link, uint8_t changedBit, bool changed);

  SegmentMap_RBTree& mTree;
  uint32_t mSegment;
  MapNode mNode;
  std::atomic<RBTree_Node*> mLeft{nullptr};
  std::atomic<RBTree_Node*> mRight{nullptr};
  std::atomic<uint8_t> mState{0};
};

// The tree operations of one volume, run under the volume's segment lock
// (searches shared, changes exclusively). Records are read and written
// through the volume, which journals a map page before it first changes.
class SegmentMap_RBTree {
 public:
  explicit SegmentMap_RBTree(VolumeOnFile& volume) : mVolume(volume) {}

  // The first free segment after the hint (after the map area when none),
  // or 0 when the map has no free record left.
  uint32_t NextFree();
  void ResetHint() { mHint = 0; }
  // Segment n becomes the file's logical segment count + 1; the caller
  // raises the count.
  void AppendSegment(I_File_Embedded& file, uint32_t n);
  // The segment holding logical segment `key`, or 0 (an error with mustFind).
  uint32_t Search(I_File_Embedded& file, uint32_t key, bool mustFind);
  // Removes the file's largest key and lowers its segment count, `count`
  // times. False when a removal failed: then no further key is removed and
  // the error goes no further; a file that was to lose every segment is left
  // with an empty tree, any other with the tree of the failure and the count
  // of its keys.
  bool DeallocateSegments(I_File_Embedded& file, uint32_t count);
  // The node of segment `from` moves to `to`: its parent's link names `to`,
  // its record moves, `from` is freed. The parent is looked for first among
  // the loaded nodes of the open files, whose objects follow the move, then
  // among the records up to `last`.
  void Relocate(std::vector<I_File_Embedded*> const& openFiles, uint32_t last, uint32_t from, uint32_t to);
  // The file's loaded root, loading it when the file has none or an older
  // one; null when the file has no tree.
  RBTree_Node* LoadRoot(I_File_Embedded& file);
  // The file's loaded nodes no longer match the records (its tree changed).
  static void ForgetNodes(I_File_Embedded& file);
  // A red node with a red child, found by a tree check.
  struct RBError {};
  // Two paths with different numbers of black nodes, found by a tree check.
  struct RBBalanceError {};

  // The file's part of a volume's diagnosis: true when its tree is a
  // red-black tree over the keys 1 to its segment count. The problem lines
  // go to `report` only when the file's level-4 section shows at
  // `verbosity`; a null report only checks.
  bool CheckTree(I_File_Embedded& file, smart_ptr<I_OStream> const& report, int32_t verbosity);
  // The same check where a file is opened: `problem` says what is wrong;
  // an error met on the walk (damage the walk cannot go past, a failed
  // read) passes as it is.
  bool CheckTree(I_File_Embedded& file, std::string& problem);

  MapNode Load(uint32_t segment);
  void Save(uint32_t segment, MapNode const& node);
  // Saves the records as one change: when one cannot be written, those
  // written before are put back and the error passes.
  void SaveAll(std::vector<std::pair<uint32_t, MapNode>> const& nodes);
  // Throws the error of a record that a failed change could not put back,
  // until the map is read anew: the disk's map is torn until its journal
  // rolls it back, and no change may be written or synced over it.
  void RefuseIfTorn() const;
  // Reads the whole map area into memory; afterwards records are read from
  // there and written through. Called whenever the map area is read anew
  // (create, open, reload) or has grown, under the segment lock exclusively.
  void LoadAll();
  // Segment numbers a link may name: past the map, within its capacity.
  bool IsNodeSegment(uint32_t segment) const;
  // A segment that the trees of two files reach, with the two files'
  // positions in `roots` (their root segments); segment 0 when every segment
  // belongs to one file at most. Damage inside one tree (a free record, a
  // link past the map, a cycle) ends that tree's walk there: opening that
  // file refuses it.
  struct SharedSegment {
    uint32_t mSegment = 0;
    size_t mFirst = 0;
    size_t mSecond = 0;
  };
  SharedSegment FindSharedSegment(std::vector<uint32_t> const& roots) const;
  uint32_t Capacity() const;

 private:
  friend class MapTreeOp;
  // The problem line of the file's tree (ending in a line break), empty
  // when the tree is sound; `noRecord` tells that the record names no tree.
  // An error met on the walk passes.
  std::string TreeProblem(I_File_Embedded& file, bool& noRecord);
  // Throws RBError, RBBalanceError or an internal error for a damaged tree;
  // false with `referrer` set when a node links segment 0.
  bool WalkTree(I_File_Embedded& file, MapNode& referrer);
  void WriteRecord(uint32_t segment, uint64_t packed);
  // Old records, last written first, into the memory image and the disk.
  void PutBack(std::vector<std::pair<uint32_t, uint64_t>> const& old);
  VolumeOnFile& mVolume;
  uint32_t mHint = 0;
  // The error of a record that could not be put back after a failed
  // change: the disk's map differs from the memory image until it is read
  // anew, and every change of the map is refused with it until then.
  std::exception_ptr mLostPutBack;
  // The decoded records of the map area, record n at n - 1. Readers holding
  // the segment lock shared only read it; it changes under the exclusive hold.
  std::vector<uint64_t> mRecords;
};

}  // namespace tqr
