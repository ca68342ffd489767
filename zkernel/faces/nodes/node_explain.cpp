#include "zkernel/faces/nodes/node_explain.h"

#include <algorithm>

#include "zkernel/faces/nodes/node_registry.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/foundation/system/clocks.h"

namespace tqr {

namespace {
constexpr size_t kInlineChildren = 5;
}  // namespace

Node_Explain::Node_Explain() {
  mChildren.reserve(kInlineChildren);
}

Node_Explain::Node_Explain(Node_Explain const& other)
    : I_Unknown(other),
      Node(other),
      mSubject(other.mSubject),
      mKind(other.mKind),
      mAction(other.mAction),
      mStartTime(other.mStartTime),
      mEndTime(other.mEndTime),
      mUsesIndex(other.mUsesIndex),
      mRowsToScan(other.mRowsToScan),
      mRows(other.mRows),
      mHasRows(other.mHasRows),
      mHasIndex(other.mHasIndex),
      mHasScan(other.mHasScan) {
  mChildren.reserve(std::max(kInlineChildren, other.mChildren.size()));
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  for (smart_ptr<Node_Explain> const& child : other.mChildren) {
    smart_ptr<Node_Explain> copy;
    registries.CloneParsedNode(copy, child.get());
    mChildren.push_back(std::move(copy));
  }
}

smart_ptr<Node_Explain> Node_Explain::AddChild() {
  smart_ptr<Node_Explain> child(new Node_Explain());
  mChildren.push_back(child);
  return child;
}

smart_ptr<Node_Explain> Node_Explain::AddTimedEntry(Node_Explain* parent) {
  if (!parent) return nullptr;
  smart_ptr<Node_Explain> entry = parent->AddChild();
  entry->mStartTime = GetTimeStamp_Milliseconds();
  return entry;
}

smart_ptr<Node_Explain> Node_Explain::AddEntry(Node_Explain* parent, String const& kind, String const& name) {
  smart_ptr<Node_Explain> entry = AddTimedEntry(parent);
  if (!entry) return nullptr;
  entry->mKind = kind;
  entry->mSubject = name;
  return entry;
}

void Node_Explain::Finish(String const& action) {
  mEndTime = GetTimeStamp_Milliseconds();
  mAction = action;
}

Node_Explain* Node_Explain::get_Child(uint32_t position) const {
  return position >= 1 && position <= mChildren.size() ? mChildren[position - 1].get() : nullptr;
}

smart_ptr<I_Node> Node_Explain::Clone() const {
  // Opened before the copy so that the children's clones share one pass.
  StClonePass pass;
  return smart_ptr<I_Node>(new Node_Explain(*this));
}

void Node_Explain::Print(I_OStream& stream) {
  stream.WriteIndent();
  if (!mSubject.isEmpty()) {
    stream.put("FOR ");
    stream.put(mSubject.c_str(), mSubject.length());
    stream.put(" ");
  }
  if (!mKind.isEmpty()) {
    stream.put("[");
    stream.put(mKind.c_str(), mKind.length());
    stream.put("] ");
  }
  if (!mAction.isEmpty()) {
    stream.put(" DO ");
    stream.put(mAction.c_str(), mAction.length());
    stream.put(" : ");
  }
  if (mHasIndex) {
    stream.put(" USES INDEX = ");
    stream.put(mUsesIndex ? "TRUE" : "FALSE");
    stream.put(" : ");
  }
  if (mHasScan) {
    stream.put("ROWS TO SCAN = ");
    stream.put(mRowsToScan);
    stream.put(" : ");
  }
  stream.put("TIME = ");
  // An end never stamped (a step left early) would print as minus the clock.
  stream.put(mEndTime >= mStartTime ? static_cast<int64_t>(mEndTime - mStartTime) : int64_t{0});
  stream.put("ms : ");
  if (mHasRows) {
    stream.put("ROWS = ");
    stream.put(mRows);
  }
  stream.put('\n');
  if (mChildren.empty()) return;
  stream.IndentRight();
  for (smart_ptr<Node_Explain> const& child : mChildren) child->Print(stream);
  stream.IndentLeft();
}

}  // namespace tqr
