// The registries through which parsed trees are cloned. A tree is not strictly
// a tree: a node may have several parents (a shared argument, a variable's
// value node, a shared argument array), and some statement nodes point
// sideways at other nodes of their tree (a REFERENCES clause at its
// constraint, a block at another block). While a clone pass runs, the
// registries remember which clone belongs to which source, so that a node
// reached twice is cloned once and sideways pointers can be turned to the
// clones afterwards.
//
// Pairs are kept by address only (nothing counted: the trees own their
// nodes), keyed by the objects' one I_Unknown part, so either face of a node
// finds the same pair. A pass is the scope of an StClonePass: the outermost one
// on a thread waits for any other thread's pass, and clears the registries on
// entry and on exit, so that no address of a freed node outlives its pass.
// The clone helpers open a pass of their own when none is running on their
// thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/faces/nodes/i_node.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/noncopyable.h"
#include "zshared/foundation/interfaces/singleton.h"

namespace tqr {

class NodeRegistry : public UnknownImpl<I_Unknown> {
 public:
  NodeRegistry();

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // Nothing for a null source; a source that has a clone keeps it.
  virtual void Register(I_Unknown const* source, I_Unknown* clone);
  virtual void Unregister(I_Unknown const* source);
  virtual void Clear();

  // The registered clone, or null.
  I_Unknown* Find(I_Unknown const* source) const;
  uint32_t get_PairCount() const;

 protected:
  mutable std::mutex mMutex;
  std::unordered_map<I_Unknown const*, I_Unknown*> mPairs;
};

// A registry that also keeps the order of registration (a source registered
// twice is listed twice).
class NodeRegistryEx : public NodeRegistry {
 public:
  NodeRegistryEx();

  void Register(I_Unknown const* source, I_Unknown* clone) override;
  // Also drops the first listing of the source.
  void Unregister(I_Unknown const* source) override;
  void Clear() override;

  uint32_t get_OrderCount() const;
  // The source at a 1-based position of the order and its clone; false past
  // the end or when the source has no clone.
  bool GetRegisteredPair(uint32_t position, I_Unknown const*& source, I_Unknown*& clone) const;

 private:
  std::vector<I_Unknown const*> mOrder;
};

// How the statement nodes that point sideways at another node of their tree
// are turned to the clones: the node a source points at (null: none), and
// pointing a clone at another (null: at nothing).
struct SidePointers {
  std::function<I_Unknown const*(I_Unknown const* source)> target;
  std::function<void(I_Unknown* clone, I_Unknown* target)> retarget;
};

class NodeCloneRegistries : public UnknownImpl<I_Unknown>, public noncopyable {
 public:
  NodeCloneRegistries();
  ~NodeCloneRegistries() override;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // Every node cloned through the helpers below.
  NodeRegistry& get_General() const { return *mGeneral; }
  // Table constraint nodes, registered by their copy constructor.
  NodeRegistryEx& get_Constraints() const { return *mConstraints; }
  // REFERENCES clauses (each points at a constraint of its tree), registered when cloned.
  NodeRegistryEx& get_References() const { return *mReferences; }
  // Blocks of the procedure language (each may point at another block), registered when cloned.
  NodeRegistryEx& get_Blocks() const { return *mBlocks; }

  void ClearAll();

  // A null source gives null; a source cloned before in this pass gives
  // that clone; otherwise its CloneENode, registered.
  void CloneNode(smart_ptr<I_ENode>& destination, I_ENode const* source);

  // The same for a node class of its own (type definitions, field
  // descriptors, predicates): the clone is handed over as that class.
  template <class T>
  void CloneENode(smart_ptr<T>& destination, T const* source) {
    smart_ptr<I_ENode> clone;
    CloneNode(clone, source);
    destination = AsClass<T>(clone.get());
  }

  // The same for any parsed node class, through its I_Node::Clone.
  template <class T>
  void CloneParsedNode(smart_ptr<T>& destination, T const* source) {
    smart_ptr<I_Node> clone = CloneParsed(source);
    destination = AsClass<T>(clone.get());
  }

  // Nothing for a null source; an array cloned before in this pass is
  // shared; otherwise a new array of the same length, registered, holding
  // each element's clone (nulls stay null).
  void CloneENodeArray(ArrayOfENodes const* source, smart_ptr<ArrayOfENodes>& destination);

  // A whole pass: clears the registries, clones the root, then points the
  // clones of blocks at the clones of their target blocks and the clones of
  // REFERENCES clauses at the clones of their constraints (null where
  // the target was not cloned in the pass).
  smart_ptr<I_Node> ClonePass(I_Node const& root, SidePointers const& blocks, SidePointers const& references);

  // Whether the calling thread runs a pass.
  bool get_InPass() const {
    return mPassThread.load(std::memory_order_acquire) == std::this_thread::get_id();
  }

 private:
  friend class StClonePass;

  template <class T>
  static T* AsClass(I_Unknown* clone) {
    if (clone == nullptr) return nullptr;
    T* typed = dynamic_cast<T*>(clone);
    // A class whose clone is of another class is a fault of that class.
    if (typed == nullptr) TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, "a node's clone is of another class");
    return typed;
  }
  smart_ptr<I_Node> CloneParsed(I_Node const* source);
  static void Retarget(NodeRegistryEx const& sources, NodeRegistryEx const& targets,
                       SidePointers const& side);

  smart_ptr<NodeRegistry> mGeneral;
  smart_ptr<NodeRegistryEx> mConstraints;
  smart_ptr<NodeRegistryEx> mReferences;
  smart_ptr<NodeRegistryEx> mBlocks;

  std::mutex mPassMutex;
  std::atomic<std::thread::id> mPassThread{};
  uint32_t mPassDepth = 0;  // touched by the pass's own thread only
};

// The process's registries; made on first use and kept while the library is loaded.
NodeCloneRegistries& GetNodeCloneRegistries();

// A clone of the node list through the process's registries; null for null.
smart_ptr<ArrayOfENodes> CloneENodes(ArrayOfENodes const* list);

class NodeCloneRegistries_Singleton : public SingletonEternal<NodeCloneRegistries_Singleton> {
 public:
  NodeCloneRegistries_Singleton() : mRegistries(new NodeCloneRegistries()) {}
  NodeCloneRegistries& get_Registries() const { return *mRegistries; }

 private:
  smart_ptr<NodeCloneRegistries> mRegistries;
};

// One clone pass on this thread (see above); nests.
class StClonePass {
 public:
  explicit StClonePass(NodeCloneRegistries& registries = GetNodeCloneRegistries());
  ~StClonePass();
  StClonePass(StClonePass const&) = delete;
  StClonePass& operator=(StClonePass const&) = delete;

 private:
  NodeCloneRegistries& mRegistries;
};

// The rows of a VALUES list, each row a new array of the nodes' clones (null
// rows and nodes stay null). Rows are never shared, so the registries are
// not asked.
void CloneENodeRows(ArrayOfENodeRows const* source, smart_ptr<ArrayOfENodeRows>& destination);

}  // namespace tqr
