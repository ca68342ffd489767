#include "zkernel/faces/nodes/node_registry.h"

#include <algorithm>

namespace tqr {

namespace {
constexpr size_t kInitialBuckets = 8;
constexpr size_t kInlineOrder = 10;
}  // namespace

// ---- NodeRegistry

NodeRegistry::NodeRegistry() : mPairs(kInitialBuckets) {
  mPairs.max_load_factor(1.0f);
}

INTERFACE_ITEM const* NodeRegistry::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{1, 0}, {0, 0}};
  return kTable;
}

void NodeRegistry::Register(I_Unknown const* source, I_Unknown* clone) {
  if (source == nullptr) return;
  std::lock_guard<std::mutex> guard(mMutex);
  mPairs.emplace(source, clone);
}

void NodeRegistry::Unregister(I_Unknown const* source) {
  if (source == nullptr) return;
  std::lock_guard<std::mutex> guard(mMutex);
  mPairs.erase(source);
}

void NodeRegistry::Clear() {
  std::lock_guard<std::mutex> guard(mMutex);
  mPairs.clear();
}

I_Unknown* NodeRegistry::Find(I_Unknown const* source) const {
  std::lock_guard<std::mutex> guard(mMutex);
  auto found = mPairs.find(source);
  return found == mPairs.end() ? nullptr : found->second;
}

uint32_t NodeRegistry::get_PairCount() const {
  std::lock_guard<std::mutex> guard(mMutex);
  return static_cast<uint32_t>(mPairs.size());
}

// ---- NodeRegistryEx

NodeRegistryEx::NodeRegistryEx() {
  mOrder.reserve(kInlineOrder);
}

void NodeRegistryEx::Register(I_Unknown const* source, I_Unknown* clone) {
  if (source == nullptr) return;
  std::lock_guard<std::mutex> guard(mMutex);
  mPairs.emplace(source, clone);
  mOrder.push_back(source);
}

void NodeRegistryEx::Unregister(I_Unknown const* source) {
  if (source == nullptr) return;
  std::lock_guard<std::mutex> guard(mMutex);
  mPairs.erase(source);
  auto listed = std::find(mOrder.begin(), mOrder.end(), source);
  if (listed != mOrder.end()) mOrder.erase(listed);
}

void NodeRegistryEx::Clear() {
  std::lock_guard<std::mutex> guard(mMutex);
  mPairs.clear();
  mOrder.clear();
}

uint32_t NodeRegistryEx::get_OrderCount() const {
  std::lock_guard<std::mutex> guard(mMutex);
  return static_cast<uint32_t>(mOrder.size());
}

bool NodeRegistryEx::GetRegisteredPair(uint32_t position, I_Unknown const*& source, I_Unknown*& clone) const {
  std::lock_guard<std::mutex> guard(mMutex);
  if (position == 0 || position > mOrder.size()) return false;
  auto found = mPairs.find(mOrder[position - 1]);
  if (found == mPairs.end()) return false;
  source = found->first;
  clone = found->second;
  return true;
}

// ---- NodeCloneRegistries

NodeCloneRegistries::NodeCloneRegistries()
    : mGeneral(new NodeRegistry()),
      mConstraints(new NodeRegistryEx()),
      mReferences(new NodeRegistryEx()),
      mBlocks(new NodeRegistryEx()) {}

NodeCloneRegistries::~NodeCloneRegistries() = default;

INTERFACE_ITEM const* NodeCloneRegistries::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{1, 0}, {0, 0}};
  return kTable;
}

void NodeCloneRegistries::ClearAll() {
  mGeneral->Clear();
  mConstraints->Clear();
  mReferences->Clear();
  mBlocks->Clear();
}

void NodeCloneRegistries::CloneNode(smart_ptr<I_ENode>& destination, I_ENode const* source) {
  if (source == nullptr) {
    destination = nullptr;
    return;
  }
  StClonePass pass(*this);
  if (I_Unknown* known = mGeneral->Find(source)) {
    destination = AsClass<I_ENode>(known);
    return;
  }
  smart_ptr<I_ENode> clone = source->CloneENode();
  mGeneral->Register(source, clone.get());
  destination = std::move(clone);
}

smart_ptr<I_Node> NodeCloneRegistries::CloneParsed(I_Node const* source) {
  if (source == nullptr) return nullptr;
  StClonePass pass(*this);
  if (I_Unknown* known = mGeneral->Find(source)) return AsClass<I_Node>(known);
  smart_ptr<I_Node> clone = source->Clone();
  mGeneral->Register(source, clone.get());
  return clone;
}

smart_ptr<ArrayOfENodes> CloneENodes(ArrayOfENodes const* list) {
  smart_ptr<ArrayOfENodes> copy;
  GetNodeCloneRegistries().CloneENodeArray(list, copy);
  return copy;
}

void NodeCloneRegistries::CloneENodeArray(ArrayOfENodes const* source,
                                          smart_ptr<ArrayOfENodes>& destination) {
  if (source == nullptr) return;
  StClonePass pass(*this);
  if (I_Unknown* known = mGeneral->Find(source)) {
    destination = AsClass<ArrayOfENodes>(known);
    return;
  }
  uint32_t const count = source->get_Count();
  smart_ptr<ArrayOfENodes> copy(new ArrayOfENodes(count));
  // Registered before its elements are cloned, as an element's clone may
  // reach the array again.
  mGeneral->Register(source, copy.get());
  for (uint32_t i = 1; i <= count; ++i) {
    smart_ptr<I_ENode> element;
    CloneNode(element, source->get_ItemAt(i).get());
    copy->AddItem(std::move(element));
  }
  destination = std::move(copy);
}

smart_ptr<I_Node> NodeCloneRegistries::ClonePass(I_Node const& root, SidePointers const& blocks,
                                                 SidePointers const& references) {
  StClonePass pass(*this);
  smart_ptr<I_Node> clone = root.Clone();
  Retarget(*mBlocks, *mBlocks, blocks);
  Retarget(*mReferences, *mConstraints, references);
  return clone;
}

void NodeCloneRegistries::Retarget(NodeRegistryEx const& sources, NodeRegistryEx const& targets,
                                   SidePointers const& side) {
  if (!side.target || !side.retarget) return;
  for (uint32_t i = 1, n = sources.get_OrderCount(); i <= n; ++i) {
    I_Unknown const* source = nullptr;
    I_Unknown* clone = nullptr;
    if (!sources.GetRegisteredPair(i, source, clone)) continue;
    I_Unknown const* target = side.target(source);
    if (target != nullptr) side.retarget(clone, targets.Find(target));
  }
}

NodeCloneRegistries& GetNodeCloneRegistries() {
  return NodeCloneRegistries_Singleton::Instance()->get_Registries();
}

// ---- StClonePass

StClonePass::StClonePass(NodeCloneRegistries& registries) : mRegistries(registries) {
  if (registries.get_InPass()) {
    ++registries.mPassDepth;
    return;
  }
  registries.mPassMutex.lock();
  registries.mPassThread.store(std::this_thread::get_id(), std::memory_order_release);
  registries.mPassDepth = 1;
  registries.ClearAll();
}

StClonePass::~StClonePass() {
  if (--mRegistries.mPassDepth != 0) return;
  mRegistries.ClearAll();
  mRegistries.mPassThread.store(std::thread::id(), std::memory_order_release);
  mRegistries.mPassMutex.unlock();
}

// ---- rows

void CloneENodeRows(ArrayOfENodeRows const* source, smart_ptr<ArrayOfENodeRows>& destination) {
  if (source == nullptr) return;
  uint32_t const rowCount = source->get_Count();
  smart_ptr<ArrayOfENodeRows> rows(new ArrayOfENodeRows(rowCount));
  for (uint32_t r = 1; r <= rowCount; ++r) {
    ArrayOfENodes const* row = source->get_ItemAt(r).get();
    if (row == nullptr) {
      rows->AddItem(smart_ptr<ArrayOfENodes>());
      continue;
    }
    uint32_t const count = row->get_Count();
    smart_ptr<ArrayOfENodes> copy(new ArrayOfENodes(count));
    for (uint32_t i = 1; i <= count; ++i) {
      I_ENode const* node = row->get_ItemAt(i).get();
      copy->AddItem(node ? node->CloneENode() : smart_ptr<I_ENode>());
    }
    rows->AddItem(std::move(copy));
  }
  destination = std::move(rows);
}

}  // namespace tqr
