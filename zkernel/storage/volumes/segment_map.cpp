#include "zkernel/storage/volumes/segment_map.h"

#include <algorithm>
#include <memory>
#include <set>
#include <unordered_map>

#include "zkernel/base/reporting/statistics.h"
#include "zkernel/storage/volumes/byte_order.h"
#include "zkernel/storage/volumes/i_file_embedded.h"
#include "zkernel/storage/volumes/segment_map_file.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/logs/i_log_file.h"

namespace tqr {
namespace {

// A red-black tree of 0x1FFFFE nodes is at most 42 levels deep; a longer
// walk can only be a cycle or a damaged tree.
constexpr int kMaxDepth = 48;
// Levels of a tree that searches keep as node objects: at most 63 objects
// per open file.
constexpr int kNodeObjectLevels = 6;

[[noreturn]] void Corrupted(char const* what) {
  TQR_THROW_INTERNAL(ERR_INTERNAL_SEGMENTMAP_CORRUPTED, what);
}

}  // namespace

uint64_t MapNode::Pack() const {
  return uint64_t{mRight & kNoSegment} | uint64_t{mLeft & kNoSegment} << 21 |
         uint64_t{mKey & kNoSegment} << 42 | uint64_t{mRed ? 1u : 0u} << 63;
}

MapNode MapNode::Unpack(uint64_t value) {
  MapNode node;
  node.mRight = static_cast<uint32_t>(value & kNoSegment);
  node.mLeft = static_cast<uint32_t>(value >> 21 & kNoSegment);
  node.mKey = static_cast<uint32_t>(value >> 42 & kNoSegment);
  node.mRed = (value >> 63) != 0;
  return node;
}

void MapNode::Encode(uint8_t* out, bool swapped) const {
  StoreOrdered(out, IsFree() ? uint64_t{0} : Pack(), swapped);
}

MapNode MapNode::Decode(uint8_t const* in, bool swapped) {
  return Unpack(LoadOrdered<uint64_t>(in, swapped));
}

uint32_t SegmentMap_RBTree::Capacity() const {
  uint64_t const capacity = uint64_t{mVolume.MapArea()} * (mVolume.get_SegmentSize() / kNodeRecordSize);
  return static_cast<uint32_t>(std::min<uint64_t>(capacity, kMaxSegment));
}

bool SegmentMap_RBTree::IsNodeSegment(uint32_t segment) const {
  return segment > mVolume.MapArea() && segment <= Capacity();
}

SegmentMap_RBTree::SharedSegment SegmentMap_RBTree::FindSharedSegment(
    std::vector<uint32_t> const& roots) const {
  // Which file (its position + 1) first reached each segment. Every record
  // of the map is in memory, so the walk reads no page; each segment is
  // claimed once, so it takes one step per used segment at most.
  std::vector<uint32_t> owners(mRecords.size() + 1, 0);
  std::vector<std::pair<uint32_t, int>> pending;
  for (size_t file = 0; file < roots.size(); ++file) {
    auto const claim = static_cast<uint32_t>(file + 1);
    pending.assign(1, {roots[file], 0});
    while (!pending.empty()) {
      auto const [segment, depth] = pending.back();
      pending.pop_back();
      if (!IsNodeSegment(segment) || segment > mRecords.size() || depth > kMaxDepth) continue;
      MapNode const node = MapNode::Unpack(mRecords[segment - 1]);
      if (node.IsFree() || owners[segment] == claim) continue;
      if (owners[segment] != 0) return {segment, size_t{owners[segment] - 1}, file};
      owners[segment] = claim;
      if (node.mLeft != kNoSegment) pending.emplace_back(node.mLeft, depth + 1);
      if (node.mRight != kNoSegment) pending.emplace_back(node.mRight, depth + 1);
    }
  }
  return {};
}

MapNode SegmentMap_RBTree::Load(uint32_t segment) {
  if (segment == 0 || segment > Capacity()) Corrupted("Embedded file's tree names a segment outside the map");
  if (segment <= mRecords.size()) return MapNode::Unpack(mRecords[segment - 1]);
  uint8_t bytes[kNodeRecordSize] = {};
  mVolume.ReadAt(bytes, kVolumeHeaderArea + uint64_t{segment - 1} * kNodeRecordSize, kNodeRecordSize);
  return MapNode::Decode(bytes, mVolume.get_NeedByteSwap());
}

void SegmentMap_RBTree::Save(uint32_t segment, MapNode const& node) {
  RefuseIfTorn();
  uint32_t const capacity = Capacity();
  if (segment == 0 || segment > capacity) Corrupted("Embedded file's tree names a segment outside the map");
  uint64_t const packed = node.IsFree() ? 0 : node.Pack();
  WriteRecord(segment, packed);
  // While the map grows its new segment is all zero but the records
  // written into it, which the memory image takes in as they come.
  if (segment > mRecords.size()) mRecords.resize(capacity, 0);
  mRecords[segment - 1] = packed;
}

void SegmentMap_RBTree::RefuseIfTorn() const {
  if (mLostPutBack) std::rethrow_exception(mLostPutBack);
}

void SegmentMap_RBTree::WriteRecord(uint32_t segment, uint64_t packed) {
  uint8_t bytes[kNodeRecordSize];
  StoreOrdered(bytes, packed, mVolume.get_NeedByteSwap());
  mVolume.MapFile().WriteNodeRecord(uint64_t{segment - 1} * kNodeRecordSize, bytes);
}

void SegmentMap_RBTree::SaveAll(std::vector<std::pair<uint32_t, MapNode>> const& nodes) {
  std::vector<std::pair<uint32_t, uint64_t>> old;
  old.reserve(nodes.size());
  try {
    for (auto const& [segment, node] : nodes) {
      MapNode const before = Load(segment);
      old.emplace_back(segment, before.IsFree() ? 0 : before.Pack());
      Save(segment, node);
    }
  } catch (...) {
    PutBack(old);
    throw;
  }
}

void SegmentMap_RBTree::PutBack(std::vector<std::pair<uint32_t, uint64_t>> const& old) {
  // The memory image takes every old record back whatever the disk takes:
  // the failed change never happened for this process. A record the disk
  // does not take back leaves it torn until the journal rolls it back, and
  // no later change of the map may be written over it until then.
  for (auto it = old.rbegin(); it != old.rend(); ++it) {
    auto const [segment, packed] = *it;
    if (segment <= mRecords.size()) mRecords[segment - 1] = packed;
    try {
      WriteRecord(segment, packed);
    } catch (...) {
      if (!mLostPutBack) mLostPutBack = std::current_exception();
    }
  }
}

// Node objects.

RBTree_Node::RBTree_Node(SegmentMap_RBTree& tree, uint32_t segment) : mTree(tree), mSegment(segment) {
  gKernelStatistics.Increment(Kernel_Statistics::kSegmentMapRBTreeNodes);
}

RBTree_Node::~RBTree_Node() {
  delete mLeft.load(std::memory_order_acquire);
  delete mRight.load(std::memory_order_acquire);
  gKernelStatistics.Decrement(Kernel_Statistics::kSegmentMapRBTreeNodes);
}

void RBTree_Node::Load() {
  mNode = mTree.Load(mSegment);
  mState.store(0, std::memory_order_relaxed);
}

void RBTree_Node::Save() {
  mTree.Save(mSegment, mNode);
}

void RBTree_Node::put_LeftLink(uint32_t segment) {
  if (segment > kNoSegment) throw xOSFileError(ERR_OS_FILE_EOF, "embedded file");
  mNode.mLeft = segment;
}

void RBTree_Node::put_RightLink(uint32_t segment) {
  if (segment > kNoSegment) throw xOSFileError(ERR_OS_FILE_EOF, "embedded file");
  mNode.mRight = segment;
}

RBTree_Node* RBTree_Node::Child(std::atomic<RBTree_Node*>& slot, uint32_t link, uint8_t changedBit,
                                bool changed) {
  RBTree_Node* child = slot.load(std::memory_order_acquire);
  if (!child && link != kNoSegment) {
    auto fresh = std::make_unique<RBTree_Node>(mTree, link);
    fresh->Load();
    if (fresh->mNode.IsFree()) Corrupted("Embedded file's tree corrupted: 0 node found");
    RBTree_Node* attached = nullptr;
    // A reader that loaded the same child first wins; this copy goes.
    if (slot.compare_exchange_strong(attached, fresh.get(), std::memory_order_acq_rel))
      child = fresh.release();
    else
      child = attached;
  }
  if (changed) mState.fetch_or(changedBit, std::memory_order_relaxed);
  return child;
}

void RBTree_Node::SaveChanged() {
  // Iterative: a damaged map must not run the stack out.
  std::vector<RBTree_Node*> pending{this};
  while (!pending.empty()) {
    RBTree_Node* node = pending.back();
    pending.pop_back();
    node->Save();
    uint8_t const state = node->mState.exchange(0, std::memory_order_relaxed);
    if (pending.size() > 2 * kMaxDepth) Corrupted("Embedded file's tree is deeper than the format allows");
    if ((state & kRightChanged) != 0)
      if (RBTree_Node* right = node->LoadedRight()) pending.push_back(right);
    if ((state & kLeftChanged) != 0)
      if (RBTree_Node* left = node->LoadedLeft()) pending.push_back(left);
  }
}

RBTree_Node* SegmentMap_RBTree::LoadRoot(I_File_Embedded& file) {
  uint32_t const root = file.get_Record().mRootSegment;
  RBTree_Node* held = file.get_RootNode();
  if (held && held->get_Segment() == root) return held;
  // An older root only survives a change of the tree, which runs under the
  // segment lock exclusively: no reader walks it.
  if (held) ForgetNodes(file);
  if (root == 0) return nullptr;
  auto fresh = std::make_unique<RBTree_Node>(*this, root);
  fresh->Load();
  if (fresh->get_Record().IsFree()) Corrupted("Embedded file's tree corrupted: 0 node found");
  fresh->put_Red(false);
  return file.put_RootNode(fresh.release());
}

void SegmentMap_RBTree::ForgetNodes(I_File_Embedded& file) {
  if (file.get_RootNode()) file.put_RootNode(nullptr);
}

void SegmentMap_RBTree::LoadAll() {
  // Read anew, the memory image is the disk's map again.
  mLostPutBack = nullptr;
  uint64_t const area = uint64_t{mVolume.Header().mMapCount} * mVolume.get_SegmentSize();
  uint64_t const length = mVolume.get_File()->get_Length();
  uint64_t const readable = length > kVolumeHeaderArea ? std::min(area, length - kVolumeHeaderArea) : 0;
  std::vector<uint8_t> bytes(static_cast<size_t>(readable));
  // Through the map file, past its cache: this runs only while the cache
  // holds no changed page of the map (after opening, after a rollback, and
  // after the map's pages were written back for its growth).
  if (!bytes.empty()) bytes.resize(mVolume.MapFile().Read(bytes.data(), 0, static_cast<uint32_t>(readable)));
  mRecords.assign(static_cast<size_t>(std::min<uint64_t>(area / kNodeRecordSize, Capacity())), 0);
  bool const swapped = mVolume.get_NeedByteSwap();
  for (size_t i = 0; i < mRecords.size() && (i + 1) * kNodeRecordSize <= bytes.size(); ++i)
    mRecords[i] = LoadOrdered<uint64_t>(bytes.data() + i * kNodeRecordSize, swapped);
}

uint32_t SegmentMap_RBTree::NextFree() {
  // A segment taken now would only join a change that is refused.
  RefuseIfTorn();
  uint32_t const capacity = Capacity();
  uint32_t n = mHint != 0 ? mHint + 1 : mVolume.MapArea() + 1;
  if (n <= mVolume.MapArea()) n = mVolume.MapArea() + 1;
  uint32_t found = 0;
  for (; n <= capacity; ++n) {
    if (Load(n).IsFree()) {
      found = n;
      break;
    }
  }
  mHint = found;
  return found;
}

// The nodes one change of a tree touches, loaded once and written back
// together when the change is complete.
class MapTreeOp {
 public:
  struct Node {
    MapNode mNode;
    uint32_t mParent = kNoSegment;
    bool mDirty = false;
    bool mFreed = false;
  };

  MapTreeOp(SegmentMap_RBTree& map, uint32_t root) : mMap(map), mRoot(root == 0 ? kNoSegment : root) {}
  ~MapTreeOp() {
    for (size_t i = 0; i < mNodes.size(); ++i)
      gKernelStatistics.Decrement(Kernel_Statistics::kSegmentMapRBTreeNodes);
  }
  MapTreeOp(MapTreeOp const&) = delete;
  MapTreeOp& operator=(MapTreeOp const&) = delete;

  Node& Get(uint32_t segment) {
    auto it = mNodes.find(segment);
    if (it != mNodes.end()) return it->second;
    Node node;
    node.mNode = mMap.Load(segment);
    if (node.mNode.IsFree()) Corrupted("Embedded file's tree corrupted: 0 node found");
    gKernelStatistics.Increment(Kernel_Statistics::kSegmentMapRBTreeNodes);
    return mNodes.emplace(segment, node).first->second;
  }
  Node& Create(uint32_t segment, uint32_t key) {
    if (mNodes.count(segment) != 0) Corrupted("Embedded file's tree already holds the new segment");
    Node node;
    node.mNode.mKey = key;
    node.mNode.mRed = true;
    node.mDirty = true;
    gKernelStatistics.Increment(Kernel_Statistics::kSegmentMapRBTreeNodes);
    return mNodes.emplace(segment, node).first->second;
  }
  bool Red(uint32_t segment) { return segment != kNoSegment && Get(segment).mNode.mRed; }
  void SetRed(uint32_t segment, bool red) {
    Node& node = Get(segment);
    if (node.mNode.mRed != red) node.mDirty = true;
    node.mNode.mRed = red;
  }

  // Top-down insertion: four-nodes split on the way down, rotations on the
  // way back up; `link` is the slot that names the current node.
  void Insert(uint32_t& link, uint32_t key, uint32_t segment, bool fromRight, int depth) {
    if (depth > kMaxDepth) Corrupted("Embedded file's tree is deeper than the format allows");
    if (link == kNoSegment) {
      Create(segment, key);
      link = segment;
      return;
    }
    {
      Node& h = Get(link);
      if (!h.mNode.mRed && Red(h.mNode.mLeft) && Red(h.mNode.mRight)) {
        SetRed(link, true);
        SetRed(h.mNode.mLeft, false);
        SetRed(h.mNode.mRight, false);
      }
    }
    Node& h = Get(link);
    if (key < h.mNode.mKey) {
      uint32_t child = h.mNode.mLeft;
      Insert(child, key, segment, false, depth + 1);
      SetLeft(link, child);
      if (Red(link) && Red(Get(link).mNode.mLeft) && fromRight) RotateRight(link);
      Node& top = Get(link);
      if (Red(top.mNode.mLeft) && Red(Get(top.mNode.mLeft).mNode.mLeft)) {
        RotateRight(link);
        SetRed(link, false);
        SetRed(Get(link).mNode.mRight, true);
      }
    } else {
      uint32_t child = h.mNode.mRight;
      Insert(child, key, segment, true, depth + 1);
      SetRight(link, child);
      if (Red(link) && Red(Get(link).mNode.mRight) && !fromRight) RotateLeft(link);
      Node& top = Get(link);
      if (Red(top.mNode.mRight) && Red(Get(top.mNode.mRight).mNode.mRight)) {
        RotateLeft(link);
        SetRed(link, false);
        SetRed(Get(link).mNode.mLeft, true);
      }
    }
  }

  // Removes the largest key, which must be `key`; returns its segment.
  uint32_t RemoveMax(uint32_t key) {
    if (mRoot == kNoSegment) Corrupted("Embedded file's tree has no root");
    uint32_t z = mRoot;
    Get(z).mParent = kNoSegment;
    for (int depth = 0; Get(z).mNode.mRight != kNoSegment; ++depth) {
      if (depth > kMaxDepth) Corrupted("Embedded file's tree is deeper than the format allows");
      uint32_t const next = Get(z).mNode.mRight;
      Get(next).mParent = z;
      z = next;
    }
    Node& zn = Get(z);
    if (zn.mNode.mKey != key) Corrupted("Embedded file's tree misses its last key");
    uint32_t const x = zn.mNode.mLeft;
    uint32_t const parent = zn.mParent;
    bool const wasBlack = !zn.mNode.mRed;
    Transplant(z, x);
    zn.mFreed = true;
    zn.mDirty = true;
    if (wasBlack) Fixup(x, parent);
    if (mRoot != kNoSegment) SetRed(mRoot, false);
    return z;
  }

  // Writes every changed record, freed ones as zeros; all or none of them.
  void Commit() {
    std::vector<std::pair<uint32_t, MapNode>> changed;
    for (auto const& [segment, node] : mNodes)
      if (node.mDirty) changed.emplace_back(segment, node.mFreed ? MapNode{0, 0, 0, false} : node.mNode);
    mMap.SaveAll(changed);
    for (auto& [segment, node] : mNodes) node.mDirty = false;
  }

  uint32_t Root() const { return mRoot == kNoSegment ? 0 : mRoot; }
  uint32_t& RootLink() { return mRoot; }

 private:
  void SetLeft(uint32_t segment, uint32_t child) {
    Node& node = Get(segment);
    if (node.mNode.mLeft != child) node.mDirty = true;
    node.mNode.mLeft = child;
    if (child != kNoSegment) Get(child).mParent = segment;
  }
  void SetRight(uint32_t segment, uint32_t child) {
    Node& node = Get(segment);
    if (node.mNode.mRight != child) node.mDirty = true;
    node.mNode.mRight = child;
    if (child != kNoSegment) Get(child).mParent = segment;
  }
  void RotateRight(uint32_t& link) {
    uint32_t const h = link;
    uint32_t const x = Get(h).mNode.mLeft;
    SetLeft(h, Get(x).mNode.mRight);
    SetRight(x, h);
    link = x;
  }
  void RotateLeft(uint32_t& link) {
    uint32_t const h = link;
    uint32_t const x = Get(h).mNode.mRight;
    SetRight(h, Get(x).mNode.mLeft);
    SetLeft(x, h);
    link = x;
  }
  // Rotations with parent links, for the removal's repairs.
  void Replace(uint32_t parent, uint32_t old, uint32_t replacement) {
    if (parent == kNoSegment) {
      mRoot = replacement;
      if (replacement != kNoSegment) Get(replacement).mParent = kNoSegment;
    } else if (Get(parent).mNode.mLeft == old) {
      SetLeft(parent, replacement);
    } else {
      SetRight(parent, replacement);
    }
  }
  void Transplant(uint32_t node, uint32_t replacement) { Replace(Get(node).mParent, node, replacement); }
  void LeftRotateAt(uint32_t x) {
    uint32_t const parent = Get(x).mParent;
    uint32_t const y = Get(x).mNode.mRight;
    SetRight(x, Get(y).mNode.mLeft);
    Replace(parent, x, y);
    SetLeft(y, x);
  }
  void RightRotateAt(uint32_t x) {
    uint32_t const parent = Get(x).mParent;
    uint32_t const y = Get(x).mNode.mLeft;
    SetLeft(x, Get(y).mNode.mRight);
    Replace(parent, x, y);
    SetRight(y, x);
  }
  // Children reached during a repair learn their parent.
  uint32_t Left(uint32_t s) {
    uint32_t const child = Get(s).mNode.mLeft;
    if (child != kNoSegment) Get(child).mParent = s;
    return child;
  }
  uint32_t Right(uint32_t s) {
    uint32_t const child = Get(s).mNode.mRight;
    if (child != kNoSegment) Get(child).mParent = s;
    return child;
  }

  void Fixup(uint32_t x, uint32_t parent) {
    for (int guard = 0; x != mRoot && !Red(x); ++guard) {
      if (guard > 2 * kMaxDepth || parent == kNoSegment) Corrupted("Embedded file's tree is not balanced");
      if (x == Left(parent)) {
        uint32_t w = Right(parent);
        if (w == kNoSegment) Corrupted("Embedded file's tree is not balanced");
        if (Red(w)) {
          SetRed(w, false);
          SetRed(parent, true);
          LeftRotateAt(parent);
          w = Right(parent);
          if (w == kNoSegment) Corrupted("Embedded file's tree is not balanced");
        }
        if (!Red(Left(w)) && !Red(Right(w))) {
          SetRed(w, true);
          x = parent;
          parent = Get(x).mParent;
        } else {
          if (!Red(Right(w))) {
            SetRed(Left(w), false);
            SetRed(w, true);
            RightRotateAt(w);
            w = Right(parent);
          }
          SetRed(w, Red(parent));
          SetRed(parent, false);
          if (Right(w) != kNoSegment) SetRed(Right(w), false);
          LeftRotateAt(parent);
          x = mRoot;
          break;
        }
      } else {
        uint32_t w = Left(parent);
        if (w == kNoSegment) Corrupted("Embedded file's tree is not balanced");
        if (Red(w)) {
          SetRed(w, false);
          SetRed(parent, true);
          RightRotateAt(parent);
          w = Left(parent);
          if (w == kNoSegment) Corrupted("Embedded file's tree is not balanced");
        }
        if (!Red(Right(w)) && !Red(Left(w))) {
          SetRed(w, true);
          x = parent;
          parent = Get(x).mParent;
        } else {
          if (!Red(Left(w))) {
            SetRed(Right(w), false);
            SetRed(w, true);
            LeftRotateAt(w);
            w = Left(parent);
          }
          SetRed(w, Red(parent));
          SetRed(parent, false);
          if (Left(w) != kNoSegment) SetRed(Left(w), false);
          RightRotateAt(parent);
          x = mRoot;
          break;
        }
      }
    }
    if (x != kNoSegment) SetRed(x, false);
  }

  SegmentMap_RBTree& mMap;
  uint32_t mRoot;
  std::unordered_map<uint32_t, Node> mNodes;  // references stay valid as it grows
};

void SegmentMap_RBTree::AppendSegment(I_File_Embedded& file, uint32_t n) {
  FileRecord& record = file.get_Record();
  if (uint64_t{record.mSegmentCount} + 1 > kMaxSegment)
    throw xVolumeError(ERR_SEGMENT_LIMIT, mVolume.PathText());
  if (!IsNodeSegment(n)) Corrupted("A segment outside the map cannot join a file");
  // The change runs on nodes of its own; the file's loaded ones are reloaded
  // on the next lookup.
  ForgetNodes(file);
  if (record.mRootSegment == 0) {
    SaveAll({{n, MapNode{1, kNoSegment, kNoSegment, true}}});
    record.mRootSegment = n;
    return;
  }
  MapTreeOp op(*this, record.mRootSegment);
  // The root is taken as black, as a loaded root is: a file's single node
  // is stored red, and a red root would be rotated away under its new right
  // child instead of keeping it.
  op.SetRed(op.Root(), false);
  op.Insert(op.RootLink(), record.mSegmentCount + 1, n, false, 0);
  op.SetRed(op.Root(), false);
  op.Commit();
  record.mRootSegment = op.Root();
}

uint32_t SegmentMap_RBTree::Search(I_File_Embedded& file, uint32_t key, bool mustFind) {
  FileRecord const& record = file.get_Record();
  if (record.mSegmentCount == 1 && key == 1 && record.mRootSegment != 0) return record.mRootSegment;
  uint32_t cachedKey = 0, cachedSegment = 0;
  file.get_SearchCache(cachedKey, cachedSegment);
  if (cachedKey == key && cachedSegment != 0) return cachedSegment;
  // The upper levels are walked through the file's node objects, loaded once
  // and kept; below them the records are read from the map's memory image,
  // which is as quick as the objects while it stays small enough for the
  // processor's caches, and the objects of a large tree would not.
  RBTree_Node* node = file.get_RootNode();
  if (!node || node->get_Segment() != record.mRootSegment) node = LoadRoot(file);
  uint32_t segment = kNoSegment;
  int depth = 0;
  for (; node; ++depth) {
    MapNode const& found = node->get_Record();
    if (found.mKey == key) {
      file.put_SearchCache(key, node->get_Segment());
      return node->get_Segment();
    }
    bool const right = found.mKey < key;
    if (depth + 1 >= kNodeObjectLevels) {
      segment = right ? found.mRight : found.mLeft;
      ++depth;
      break;
    }
    node = right ? node->get_Right() : node->get_Left();
  }
  for (; segment != kNoSegment; ++depth) {
    if (depth > kMaxDepth) Corrupted("Embedded file's tree is deeper than the format allows");
    MapNode const found = Load(segment);
    if (found.IsFree()) Corrupted("Embedded file's tree corrupted: 0 node found");
    if (found.mKey == key) {
      file.put_SearchCache(key, segment);
      return segment;
    }
    segment = found.mKey < key ? found.mRight : found.mLeft;
  }
  if (mustFind) Corrupted("Embedded file's tree misses a segment");
  return 0;
}

bool SegmentMap_RBTree::DeallocateSegments(I_File_Embedded& file, uint32_t count) {
  FileRecord& record = file.get_Record();
  bool const all = count >= record.mSegmentCount;
  // The removals run on nodes of their own; the file's loaded ones are
  // reloaded on the next lookup.
  ForgetNodes(file);
  try {
    for (uint32_t i = 0; i < count; ++i) {
      if (record.mRootSegment == 0 || record.mSegmentCount == 0)
        Corrupted("Embedded file's tree has no root");
      MapTreeOp op(*this, record.mRootSegment);
      uint32_t const freed = op.RemoveMax(record.mSegmentCount);
      op.Commit();
      record.mRootSegment = op.Root();
      --record.mSegmentCount;
      uint32_t cachedKey = 0, cachedSegment = 0;
      file.get_SearchCache(cachedKey, cachedSegment);
      if (cachedSegment == freed) file.put_SearchCache(0, 0);
    }
  } catch (xException const&) {
    // A tree that cannot give up a key must not keep its file from shrinking
    // or going: one that was to lose every key is taken as empty, any other
    // keeps what the failure left and no further key is tried.
    if (all) {
      record.mRootSegment = 0;
      record.mSegmentCount = 0;
    }
    file.put_SearchCache(0, 0);
    return false;
  }
  return true;
}

namespace {

// Looks for the loaded node whose link names `from` below `root`; it and the
// moved child's object now name `to`. True when one was found.
bool RelocateBelow(RBTree_Node* root, uint32_t from, uint32_t to) {
  std::vector<RBTree_Node*> pending{root};
  size_t visited = 0;
  while (!pending.empty()) {
    // Each loaded object is visited once; more visits can only be a cycle.
    if (++visited > kMaxSegment) Corrupted("Embedded file's tree corrupted: a cycle of loaded nodes");
    RBTree_Node* node = pending.back();
    pending.pop_back();
    MapNode const& record = node->get_Record();
    bool const left = record.mLeft == from;
    if (left || record.mRight == from) {
      RBTree_Node* child = left ? node->LoadedLeft() : node->LoadedRight();
      if (left)
        node->put_LeftLink(to);
      else
        node->put_RightLink(to);
      node->Save();
      // The child's record itself moves with the map's copy below.
      if (child) child->put_Segment(to);
      return true;
    }
    if (RBTree_Node* child = node->LoadedLeft()) pending.push_back(child);
    if (RBTree_Node* child = node->LoadedRight()) pending.push_back(child);
  }
  return false;
}

}  // namespace

void SegmentMap_RBTree::Relocate(std::vector<I_File_Embedded*> const& openFiles, uint32_t last, uint32_t from,
                                 uint32_t to) {
  bool parentFound = false;
  // Every open object of a file follows the move, also a second object of
  // the same file, so none keeps a node under its old segment.
  for (I_File_Embedded* file : openFiles) {
    RBTree_Node* root = file->get_RootNode();
    if (!root) continue;
    if (root->get_Segment() == from)
      root->put_Segment(to);
    else if (RelocateBelow(root, from, to))
      parentFound = true;
  }
  uint32_t const end = parentFound ? 0 : std::min(last, Capacity());
  for (uint32_t n = mVolume.MapArea() + 1; n <= end; ++n) {
    MapNode node = Load(n);
    if (node.IsFree()) continue;
    if (node.mLeft == from) {
      node.mLeft = to;
    } else if (node.mRight == from) {
      node.mRight = to;
    } else {
      continue;
    }
    Save(n, node);
    break;
  }
  Save(to, Load(from));
  Save(from, MapNode{0, 0, 0, false});
}

bool SegmentMap_RBTree::WalkTree(I_File_Embedded& file, MapNode& referrer) {
  FileRecord const& record = file.get_Record();
  std::set<uint32_t> seen;
  uint32_t nextKey = 1;
  bool zeroLink = false;
  // Black height of the subtree below `segment`.
  auto walk = [&](auto& self, uint32_t segment, bool parentRed, int depth) -> int {
    if (segment == kNoSegment || zeroLink) return 1;
    if (depth > kMaxDepth || !seen.insert(segment).second)
      Corrupted("Embedded file's tree corrupted: a cycle or a path longer than the format allows");
    if (!IsNodeSegment(segment)) Corrupted("Embedded file's tree names a segment outside the map");
    MapNode const node = Load(segment);
    if (node.IsFree()) Corrupted("Embedded file's tree corrupted: 0 node found");
    if (parentRed && node.mRed) throw RBError{};
    if (node.mLeft == 0 || node.mRight == 0) {
      referrer = node;
      zeroLink = true;
      return 1;
    }
    int const left = self(self, node.mLeft, node.mRed, depth + 1);
    if (zeroLink) return 1;
    if (node.mKey != nextKey++) Corrupted("Embedded file's tree corrupted: keys out of order");
    int const right = self(self, node.mRight, node.mRed, depth + 1);
    if (zeroLink) return 1;
    if (left != right) throw RBBalanceError{};
    return left + (node.mRed ? 0 : 1);
  };
  walk(walk, record.mRootSegment, false, 0);
  if (zeroLink) return false;
  if (nextKey - 1 != record.mSegmentCount)
    Corrupted(("Embedded file's tree holds " + std::to_string(nextKey - 1) + " segments, its record " +
               std::to_string(record.mSegmentCount))
                  .c_str());
  return true;
}

std::string SegmentMap_RBTree::TreeProblem(I_File_Embedded& file, bool& noRecord) {
  FileRecord const& record = file.get_Record();
  std::string const name = std::to_string(record.get_Name());
  noRecord = record.mRootSegment == 0 || record.mSegmentCount == 0;
  if (noRecord)
    return "File record not found: {Name: " + name + "First segment: " + std::to_string(record.mRootSegment) +
           "Used segments: " + std::to_string(record.mSegmentCount) +
           "Logical len: " + std::to_string(record.mLength) + "}\n";
  try {
    MapNode referrer;
    if (WalkTree(file, referrer)) return std::string();
    return "File's node references 0 volume segment: {" + std::to_string(referrer.mKey) + "(0) " +
           std::to_string(referrer.mLeft) + " " + std::to_string(referrer.mRight) + "}\n";
  } catch (RBError const&) {
    return "File {" + name + "}: the tree corrupted: definition violated.\n";
  } catch (RBBalanceError const&) {
    return "File {" + name + "}: the tree corrupted: balance violated.\n";
  } catch (xException const&) {
    throw;
  } catch (...) {
    // Whatever else a damaged tree causes (such as running out of memory on
    // a huge walk) is reported as a failed check, never passed on.
    return "Tree of Segment Map - unknown error.\n";
  }
}

bool SegmentMap_RBTree::CheckTree(I_File_Embedded& file, smart_ptr<I_OStream> const& report,
                                  int32_t verbosity) {
  // A file's lines belong to a level-4 section of the report, which shows
  // from the verbosity High on; the section has neither title nor verdict
  // of its own (the volume's section gives the verdict), so only its lines
  // are written, and only when it shows.
  bool const shown = report && verbosity >= kVerbose_High;
  bool noRecord = false;
  std::string line;
  try {
    line = TreeProblem(file, noRecord);
  } catch (xException const& error) {
    line = std::string(error.what()) + "\n";
  }
  if (!line.empty() && shown && (!noRecord || verbosity > kVerbose_None)) report->put(line.c_str());
  return line.empty();
}

bool SegmentMap_RBTree::CheckTree(I_File_Embedded& file, std::string& problem) {
  bool noRecord = false;
  problem = TreeProblem(file, noRecord);
  if (!problem.empty() && problem.back() == '\n') problem.pop_back();
  return problem.empty();
}

}  // namespace tqr
