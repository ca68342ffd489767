// The clone registries: pairs kept by address (the first clone of a source
// stays), the order of the ordered registries, cloning trees whose nodes and
// argument arrays are reached twice, the fix-up of nodes that point sideways
// at other nodes of their tree, rows of a VALUES list, and passes that leave
// no address behind.
#include "zkernel/faces/nodes/node_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "zkernel/sql/expressions/enode.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

NodeCloneRegistries& Registries() {
  return GetNodeCloneRegistries();
}

// A leaf; clones count how often one was made.
class Leaf final : public ENode {
 public:
  explicit Leaf(int* clones = nullptr, ENodeType type = kENode_IntConst) : ENode(type), mClones(clones) {}
  smart_ptr<I_Node> Clone() const override {
    if (mClones) ++*mClones;
    return smart_ptr<I_Node>(new Leaf(*this));
  }

 private:
  int* mClones;
};

// A function over an argument array, cloned through the array helper.
class Call final : public ENode {
 public:
  explicit Call(smart_ptr<ArrayOfENodes> args) : ENode(kENode_Function), mArgs(std::move(args)) {}
  static smart_ptr<Call> Of(std::vector<smart_ptr<I_ENode>> const& args) {
    smart_ptr<ArrayOfENodes> array(new ArrayOfENodes());
    for (smart_ptr<I_ENode> const& arg : args) array->AddItem(arg);
    return smart_ptr<Call>(new Call(array));
  }
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Call(*this)); }
  uint32_t get_ArgCount() const override { return mArgs ? mArgs->get_Count() : 0; }
  I_ENode* get_Arg(uint32_t position) const override {
    return position >= 1 && position <= get_ArgCount() ? mArgs->get_ItemAt(position).get() : nullptr;
  }
  ArrayOfENodes* get_Args() const { return mArgs.get(); }

 private:
  Call(Call const& other) : I_Unknown(other), ENode(other) {
    GetNodeCloneRegistries().CloneENodeArray(other.mArgs.get(), mArgs);
  }

  smart_ptr<ArrayOfENodes> mArgs;
};

// A node with two operands kept apart, each cloned through CloneNode.
class Pair final : public ENode {
 public:
  Pair(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right)
      : ENode(kENode_Function), mLeft(std::move(left)), mRight(std::move(right)) {}
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Pair(*this)); }
  uint32_t get_ArgCount() const override { return 2; }
  I_ENode* get_Arg(uint32_t position) const override {
    return position == 1 ? mLeft.get() : position == 2 ? mRight.get() : nullptr;
  }

 private:
  Pair(Pair const& other) : I_Unknown(other), ENode(other) {
    GetNodeCloneRegistries().CloneNode(mLeft, other.mLeft.get());
    GetNodeCloneRegistries().CloneNode(mRight, other.mRight.get());
  }

  smart_ptr<I_ENode> mLeft;
  smart_ptr<I_ENode> mRight;
};

// A node whose clone is of another class.
class Impostor final : public ENode {
 public:
  Impostor() : ENode(kENode_Plain) {}
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Leaf()); }
};

// Statement nodes of a procedure: a block may name another block (the one a
// LEAVE ends); a reference names a constraint; the body holds them all.
class Block final : public Node {
 public:
  smart_ptr<I_Node> Clone() const override {
    smart_ptr<Block> copy(new Block(*this));
    GetNodeCloneRegistries().get_Blocks().Register(this, copy.get());
    return copy;
  }
  Block const* mTarget = nullptr;
  int mName = 0;
};

class Constraint final : public Node {
 public:
  Constraint() = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Constraint(*this)); }
  int mName = 0;

 private:
  Constraint(Constraint const& other) : I_Unknown(other), Node(other), mName(other.mName) {
    GetNodeCloneRegistries().get_Constraints().Register(&other, this);
  }
};

class Reference final : public Node {
 public:
  smart_ptr<I_Node> Clone() const override {
    smart_ptr<Reference> copy(new Reference(*this));
    GetNodeCloneRegistries().get_References().Register(this, copy.get());
    return copy;
  }
  Constraint const* mConstraint = nullptr;
};

class Body final : public Node {
 public:
  Body() = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Body(*this)); }
  std::vector<smart_ptr<I_Node>> mItems;

 private:
  Body(Body const& other) : I_Unknown(other), Node(other) {
    for (smart_ptr<I_Node> const& item : other.mItems) {
      smart_ptr<I_Node> copy;
      GetNodeCloneRegistries().CloneParsedNode(copy, item.get());
      mItems.push_back(copy);
    }
  }
};

SidePointers BlockPointers() {
  return {[](I_Unknown const* source) -> I_Unknown const* {
            Block const* target = dynamic_cast<Block const*>(source)->mTarget;
            return target ? static_cast<I_Node const*>(target) : nullptr;
          },
          [](I_Unknown* clone, I_Unknown* target) {
            dynamic_cast<Block*>(clone)->mTarget = target ? dynamic_cast<Block*>(target) : nullptr;
          }};
}

SidePointers ReferencePointers() {
  return {[](I_Unknown const* source) -> I_Unknown const* {
            Constraint const* target = dynamic_cast<Reference const*>(source)->mConstraint;
            return target ? static_cast<I_Node const*>(target) : nullptr;
          },
          [](I_Unknown* clone, I_Unknown* target) {
            dynamic_cast<Reference*>(clone)->mConstraint =
                target ? dynamic_cast<Constraint*>(target) : nullptr;
          }};
}

// Stand-in objects for addresses.
smart_ptr<I_ENode> NewLeaf() {
  return smart_ptr<I_ENode>(new Leaf());
}

TEST(NodeRegistry, TheFirstCloneOfASourceStays) {
  smart_ptr<NodeRegistry> registry(new NodeRegistry());
  smart_ptr<I_ENode> source = NewLeaf(), first = NewLeaf(), second = NewLeaf();
  registry->Register(source.get(), first.get());
  registry->Register(source.get(), second.get());
  EXPECT_EQ(registry->Find(source.get()), static_cast<I_Unknown*>(first.get()));
  EXPECT_EQ(registry->get_PairCount(), 1u);
  registry->Register(nullptr, first.get());
  EXPECT_EQ(registry->get_PairCount(), 1u) << "a null source is not registered";
  EXPECT_EQ(registry->Find(first.get()), nullptr);
  registry->Unregister(nullptr);
  registry->Unregister(source.get());
  EXPECT_EQ(registry->Find(source.get()), nullptr);
  registry->Register(source.get(), second.get());
  registry->Clear();
  EXPECT_EQ(registry->get_PairCount(), 0u);
  EXPECT_EQ(source->get_RefsCount(), 1u) << "the registry counts nothing";
}

TEST(NodeRegistry, EitherFaceOfANodeFindsItsPair) {
  smart_ptr<NodeRegistry> registry(new NodeRegistry());
  smart_ptr<Leaf> source(new Leaf()), clone(new Leaf());
  registry->Register(static_cast<I_Node const*>(source.get()), static_cast<I_ENode*>(clone.get()));
  EXPECT_EQ(registry->Find(static_cast<I_ENode const*>(source.get())), static_cast<I_Unknown*>(clone.get()));
}

TEST(NodeRegistryEx, ListsEveryRegistrationInOrder) {
  smart_ptr<NodeRegistryEx> registry(new NodeRegistryEx());
  std::vector<smart_ptr<I_ENode>> nodes;
  for (int i = 0; i < 14; ++i) nodes.push_back(NewLeaf());
  // Sources 0..11 with clones 12 and 13 alternating; source 0 twice.
  for (int i = 0; i < 12; ++i) registry->Register(nodes[i].get(), nodes[12 + i % 2].get());
  registry->Register(nodes[0].get(), nodes[13].get());
  ASSERT_EQ(registry->get_OrderCount(), 13u);
  for (uint32_t position = 1; position <= 13; ++position) {
    SCOPED_TRACE(position);
    I_Unknown const* source = nullptr;
    I_Unknown* clone = nullptr;
    ASSERT_TRUE(registry->GetRegisteredPair(position, source, clone));
    uint32_t const index = position == 13 ? 0 : position - 1;
    EXPECT_EQ(source, static_cast<I_Unknown const*>(nodes[index].get()));
    EXPECT_EQ(clone, static_cast<I_Unknown*>(nodes[12 + index % 2].get())) << "the first clone stays";
  }
  I_Unknown const* source = nullptr;
  I_Unknown* clone = nullptr;
  EXPECT_FALSE(registry->GetRegisteredPair(0, source, clone));
  EXPECT_FALSE(registry->GetRegisteredPair(14, source, clone));

  // Unregistering drops the pair and the first listing; the second listing
  // of the same source then has no clone.
  registry->Unregister(nodes[0].get());
  EXPECT_EQ(registry->get_OrderCount(), 12u);
  EXPECT_TRUE(registry->GetRegisteredPair(1, source, clone));
  EXPECT_EQ(source, static_cast<I_Unknown const*>(nodes[1].get()));
  EXPECT_FALSE(registry->GetRegisteredPair(12, source, clone));
  registry->Clear();
  EXPECT_EQ(registry->get_OrderCount(), 0u);
  EXPECT_EQ(registry->get_PairCount(), 0u);
}

TEST(NodeCloneRegistries, TheProcessHasOneSetOfRegistries) {
  EXPECT_EQ(&GetNodeCloneRegistries(), &GetNodeCloneRegistries());
  EXPECT_NE(&Registries().get_General(), static_cast<NodeRegistry*>(&Registries().get_Constraints()));
}

TEST(NodeCloneRegistries, AnArgumentOfTwoFunctionsIsClonedOnceAndShared) {
  int clones = 0;
  smart_ptr<I_ENode> shared(new Leaf(&clones));
  smart_ptr<Call> left = Call::Of({shared, NewLeaf()});
  smart_ptr<Call> right = Call::Of({shared});
  smart_ptr<Pair> root(new Pair(smart_ptr<I_ENode>(left.get()), smart_ptr<I_ENode>(right.get())));

  smart_ptr<I_ENode> clone = root->CloneENode();
  ASSERT_TRUE(clone);
  EXPECT_EQ(clones, 1);
  I_ENode* sharedClone = clone->get_Arg(1)->get_Arg(1);
  EXPECT_NE(sharedClone, shared.get());
  EXPECT_EQ(clone->get_Arg(2)->get_Arg(1), sharedClone);
  EXPECT_NE(clone->get_Arg(1)->get_Arg(2), root->get_Arg(1)->get_Arg(2));
  EXPECT_TRUE(clone->IsSame(root.get()));
  EXPECT_EQ(Registries().get_General().get_PairCount(), 0u) << "no address outlives the pass";
}

TEST(NodeCloneRegistries, ANodeTwiceInOneArrayIsClonedOnce) {
  int clones = 0;
  smart_ptr<I_ENode> shared(new Leaf(&clones));
  smart_ptr<Call> call = Call::Of({shared, nullptr, shared});
  smart_ptr<I_ENode> clone = call->CloneENode();
  EXPECT_EQ(clones, 1);
  ASSERT_EQ(clone->get_ArgCount(), 3u);
  EXPECT_EQ(clone->get_Arg(1), clone->get_Arg(3));
  EXPECT_EQ(clone->get_Arg(2), nullptr) << "a null element stays null";
}

TEST(NodeCloneRegistries, AnArgumentArrayOfTwoFunctionsIsClonedOnceAndShared) {
  smart_ptr<Call> first = Call::Of({NewLeaf(), NewLeaf()});
  smart_ptr<Call> second(new Call(smart_ptr<ArrayOfENodes>(first->get_Args())));
  smart_ptr<Pair> root(new Pair(smart_ptr<I_ENode>(first.get()), smart_ptr<I_ENode>(second.get())));
  smart_ptr<I_ENode> clone = root->CloneENode();
  Call* firstClone = dynamic_cast<Call*>(clone->get_Arg(1));
  Call* secondClone = dynamic_cast<Call*>(clone->get_Arg(2));
  ASSERT_TRUE(firstClone && secondClone);
  EXPECT_EQ(firstClone->get_Args(), secondClone->get_Args());
  EXPECT_NE(firstClone->get_Args(), first->get_Args());
  EXPECT_EQ(firstClone->get_Args()->get_RefsCount(), 2u);
}

TEST(NodeCloneRegistries, ClonesMadeInSeparatePassesShareNothing) {
  int clones = 0;
  smart_ptr<I_ENode> shared(new Leaf(&clones));
  smart_ptr<Call> call = Call::Of({shared});
  smart_ptr<I_ENode> first = call->CloneENode();
  smart_ptr<I_ENode> second = call->CloneENode();
  EXPECT_EQ(clones, 2);
  EXPECT_NE(first->get_Arg(1), second->get_Arg(1));
}

TEST(NodeCloneRegistries, NullSourcesCloneToNull) {
  smart_ptr<I_ENode> node = NewLeaf();
  Registries().CloneNode(node, nullptr);
  EXPECT_FALSE(node);
  smart_ptr<ArrayOfENodes> array;
  Registries().CloneENodeArray(nullptr, array);
  EXPECT_FALSE(array);
  smart_ptr<Leaf> typed(new Leaf());
  Registries().CloneENode<Leaf>(typed, nullptr);
  EXPECT_FALSE(typed);
}

TEST(NodeCloneRegistries, ATypedCloneIsHandedOverAsItsClass) {
  smart_ptr<Leaf> source(new Leaf());
  smart_ptr<Leaf> clone;
  Registries().CloneENode(clone, source.get());
  ASSERT_TRUE(clone);
  EXPECT_NE(clone.get(), source.get());
  smart_ptr<Impostor> impostor(new Impostor());
  smart_ptr<Impostor> none;
  EXPECT_THROW(Registries().CloneENode(none, impostor.get()), xInternalError);
  EXPECT_EQ(Registries().get_General().get_PairCount(), 0u) << "a failed pass leaves nothing behind";
}

TEST(NodeCloneRegistries, ANodeRegisteredInAnOpenPassIsFoundAgain) {
  StClonePass pass;
  EXPECT_TRUE(Registries().get_InPass());
  smart_ptr<I_ENode> source = NewLeaf();
  smart_ptr<I_ENode> first, second;
  Registries().CloneNode(first, source.get());
  Registries().CloneNode(second, source.get());
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(Registries().get_General().get_PairCount(), 1u);
}

TEST(NodeCloneRegistries, APassPointsClonedBlocksAndReferencesAtTheClones) {
  smart_ptr<Body> body(new Body());
  smart_ptr<Block> outer(new Block()), inner(new Block()), stray(new Block()), loose(new Block());
  outer->mName = 1;
  inner->mName = 2;
  inner->mTarget = outer.get();
  stray->mName = 3;
  loose->mName = 4;
  loose->mTarget = stray.get();  // not part of the body: not cloned
  smart_ptr<Constraint> key(new Constraint());
  key->mName = 7;
  smart_ptr<Reference> reference(new Reference()), dangling(new Reference());
  reference->mConstraint = key.get();
  smart_ptr<Constraint> elsewhere(new Constraint());
  dangling->mConstraint = elsewhere.get();
  // The reference comes before its constraint: the fix-up runs after the whole tree is cloned.
  for (I_Node* item : std::vector<I_Node*>{reference.get(), inner.get(), outer.get(), key.get(), loose.get(),
                                           dangling.get()}) {
    body->mItems.push_back(smart_ptr<I_Node>(item));
  }

  smart_ptr<I_Node> clone = Registries().ClonePass(*body, BlockPointers(), ReferencePointers());
  Body* copy = dynamic_cast<Body*>(clone.get());
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->mItems.size(), 6u);
  auto* referenceClone = dynamic_cast<Reference*>(copy->mItems[0].get());
  auto* innerClone = dynamic_cast<Block*>(copy->mItems[1].get());
  auto* outerClone = dynamic_cast<Block*>(copy->mItems[2].get());
  auto* keyClone = dynamic_cast<Constraint*>(copy->mItems[3].get());
  auto* looseClone = dynamic_cast<Block*>(copy->mItems[4].get());
  auto* danglingClone = dynamic_cast<Reference*>(copy->mItems[5].get());
  ASSERT_TRUE(referenceClone && innerClone && outerClone && keyClone && looseClone && danglingClone);
  EXPECT_NE(outerClone, outer.get());
  EXPECT_EQ(innerClone->mTarget, outerClone) << "a block points at the clone of its target";
  EXPECT_EQ(outerClone->mTarget, nullptr);
  EXPECT_EQ(looseClone->mTarget, nullptr) << "a target that was not cloned gives null";
  EXPECT_EQ(referenceClone->mConstraint, keyClone) << "not the source constraint";
  EXPECT_EQ(keyClone->mName, 7);
  EXPECT_EQ(danglingClone->mConstraint, nullptr);
  EXPECT_EQ(Registries().get_Blocks().get_OrderCount(), 0u);
  EXPECT_EQ(Registries().get_References().get_OrderCount(), 0u);
  EXPECT_EQ(Registries().get_Constraints().get_OrderCount(), 0u);
}

TEST(NodeCloneRegistries, PassesOnSeveralThreadsKeepTheirOwnPairs) {
  // Each thread clones its own tree with a shared argument many times; a
  // pair of another thread's pass would break the sharing or point at a
  // node of the other tree.
  auto work = [](bool* ok) {
    for (int round = 0; round < 200 && *ok; ++round) {
      smart_ptr<I_ENode> shared = NewLeaf();
      smart_ptr<Call> left = Call::Of({shared});
      smart_ptr<Pair> root(new Pair(smart_ptr<I_ENode>(left.get()), shared));
      smart_ptr<I_ENode> clone = root->CloneENode();
      *ok = clone->get_Arg(1)->get_Arg(1) == clone->get_Arg(2) && clone->get_Arg(2) != shared.get();
    }
  };
  bool ok1 = true, ok2 = true;
  std::thread first(work, &ok1);
  std::thread second(work, &ok2);
  first.join();
  second.join();
  EXPECT_TRUE(ok1);
  EXPECT_TRUE(ok2);
}

TEST(CloneENodeRows, EveryRowIsANewArrayOfClones) {
  int clones = 0;
  smart_ptr<I_ENode> shared(new Leaf(&clones));
  smart_ptr<ArrayOfENodeRows> rows(new ArrayOfENodeRows());
  smart_ptr<ArrayOfENodes> first(new ArrayOfENodes());
  first->AddItem(shared);
  first->AddItem(smart_ptr<I_ENode>());
  smart_ptr<ArrayOfENodes> second(new ArrayOfENodes());
  second->AddItem(shared);
  rows->AddItem(first);
  rows->AddItem(smart_ptr<ArrayOfENodes>());
  rows->AddItem(second);

  smart_ptr<ArrayOfENodeRows> copy;
  CloneENodeRows(rows.get(), copy);
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->get_Count(), 3u);
  ArrayOfENodes* row1 = copy->get_ItemAt(1).get();
  ArrayOfENodes* row3 = copy->get_ItemAt(3).get();
  ASSERT_TRUE(row1 && row3);
  EXPECT_NE(row1, first.get());
  EXPECT_EQ(copy->get_ItemAt(2).get(), nullptr) << "a null row stays null";
  ASSERT_EQ(row1->get_Count(), 2u);
  EXPECT_EQ(row1->get_ItemAt(2).get(), nullptr) << "a null node stays null";
  EXPECT_NE(row1->get_ItemAt(1).get(), shared.get());
  EXPECT_EQ(clones, 2) << "rows are cloned without the registries";

  smart_ptr<ArrayOfENodeRows> none;
  CloneENodeRows(nullptr, none);
  EXPECT_FALSE(none);
}

}  // namespace
}  // namespace tqr
