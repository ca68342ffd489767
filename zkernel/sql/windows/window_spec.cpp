#include "zkernel/sql/windows/window_spec.h"

#include <algorithm>
#include <numeric>

#include "zkernel/base/context/cancellation.h"
#include "zkernel/catalog/tables/join_table.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/aggregates/aggregate_node.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/windows/window_function.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

bool HasOffset(int32_t kind) {
  return kind == kFrameBound_Preceding || kind == kFrameBound_Following;
}

// A key's values: NULL sorts as the smallest value.
int CompareWindowKeys(I_Value const* a, I_Value const* b) {
  if (!a) return b ? -1 : 0;
  if (!b) return 1;
  return a->Compare(*b);
}

}  // namespace

// ---- the frame

void Node_WindowFrame::Print(I_OStream& stream) {
  PrintNodeText(stream, "WindowFrame");
  stream.IndentRight();
  PrintNodeValueIfSet(stream, mUnits, "mUnits");
  PrintNodeValueIfSet(stream, mStartKind, "mStartKind");
  PrintParsedNode(stream, mStartOffset.get());
  PrintNodeValueIfSet(stream, mEndKind, "mEndKind");
  PrintParsedNode(stream, mEndOffset.get());
  PrintNodeValueIfSet(stream, mExclusion, "mExclusion");
  stream.IndentLeft();
}

void Node_WindowFrame::CheckBound(SqlEnvironment& environment, int32_t kind, smart_ptr<I_ENode>& offset,
                                  int32_t error) {
  if (kind == kFrameBound_None || HasOffset(kind) != static_cast<bool>(offset))
    throw xSyntaxOrAccessSQLError(error);
  if (!offset) return;
  if (smart_ptr<I_ENode> replacement = offset->Preprocess(&environment)) offset = std::move(replacement);
  if (offset->get_Stability() < kStability_PerStatement || offset->get_HasFieldReference())
    throw xSyntaxOrAccessSQLError(error);
}

void Node_WindowFrame::CheckPair(bool offsetsKnown) const {
  bool refused = false;
  switch (mStartKind) {
    case kFrameBound_CurrentRow:
      refused = mEndKind == kFrameBound_UnboundedPreceding || mEndKind == kFrameBound_Preceding;
      break;
    case kFrameBound_UnboundedFollowing:
      refused = mEndKind != kFrameBound_UnboundedFollowing;
      break;
    case kFrameBound_Preceding:
      // n PRECEDING .. m PRECEDING starts after it ends when n < m.
      refused = mEndKind == kFrameBound_UnboundedPreceding ||
                (offsetsKnown && mEndKind == kFrameBound_Preceding && mStartValue < mEndValue);
      break;
    case kFrameBound_Following:
      refused = mEndKind == kFrameBound_CurrentRow || mEndKind == kFrameBound_UnboundedPreceding ||
                mEndKind == kFrameBound_Preceding ||
                (offsetsKnown && mEndKind == kFrameBound_Following && mStartValue > mEndValue);
      break;
    default:
      break;
  }
  if (refused) throw xSyntaxOrAccessSQLError(ERR_WINDOW_DEF_UNSUPPORTED_FRAME);
}

void Node_WindowFrame::PreprocessSql(SqlEnvironment& environment) {
  if (mUnits == kFrameUnits_None) throw xSyntaxOrAccessSQLError(ERR_WINDOW_DEF_UNDEFINED_FRAME_UNITS);
  if (mUnits == kFrameUnits_Range)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "RANGE in FRAME definitions");
  if (mEndKind == kFrameBound_None && !mEndOffset) mEndKind = kFrameBound_CurrentRow;
  CheckBound(environment, mStartKind, mStartOffset, ERR_WINDOW_DEF_FRAME_START);
  CheckBound(environment, mEndKind, mEndOffset, ERR_WINDOW_DEF_FRAME_END);
  // Literal offsets are known now; bind parameters at each execution.
  const bool known = (!mStartOffset || mStartOffset->get_Stability() == kStability_Constant) &&
                     (!mEndOffset || mEndOffset->get_Stability() == kStability_Constant);
  if (known) ReadOffsets();
  CheckPair(known);
  if (mExclusion != 0) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "EXCLUSION in FRAME definitions");
}

void Node_WindowFrame::ReadOffsets() {
  auto read = [](I_ENode* offset, int32_t error) -> int64_t {
    if (!offset) return 0;
    const int64_t value = offset->get_LLong(0);
    if (offset->get_IsNull() || value < 0) throw xSyntaxOrAccessSQLError(error);
    return value;
  };
  mStartValue = read(mStartOffset.get(), ERR_WINDOW_DEF_FRAME_START);
  mEndValue = read(mEndOffset.get(), ERR_WINDOW_DEF_FRAME_END);
  CheckPair(true);
}

void Node_WindowFrame::FrameOf(int64_t position, int64_t first, int64_t end, int64_t& start,
                               int64_t& stop) const {
  auto bound = [&](int32_t kind, int64_t offset, bool isEnd) -> int64_t {
    // A bound offset may be as large as a bind can hold; beyond the
    // partition's length every offset reaches past its edge alike.
    offset = std::min(offset, end - first + 1);
    switch (kind) {
      case kFrameBound_UnboundedPreceding:
        return first;
      case kFrameBound_UnboundedFollowing:
        return end;
      case kFrameBound_Preceding:
        return position - offset + (isEnd ? 1 : 0);
      case kFrameBound_Following:
        return position + offset + (isEnd ? 1 : 0);
      default:
        return position + (isEnd ? 1 : 0);
    }
  };
  start = std::max(bound(mStartKind, mStartValue, false), first);
  stop = std::min(bound(mEndKind, mEndValue, true), end);
}

// ---- the arrangement

uint32_t WindowRows::PositionOf(uint32_t key) const {
  auto found = mPositions.find(key);
  return found == mPositions.end() ? 0 : found->second;
}

std::string WindowRows::JoinedKey(std::span<uint32_t const> records) {
  return std::string(reinterpret_cast<char const*>(records.data()), records.size_bytes());
}

uint32_t WindowRows::PositionOfJoined(std::span<uint32_t const> records) const {
  auto found = mJoinRowOf.find(JoinedKey(records));
  return found == mJoinRowOf.end() ? 0 : PositionOf(found->second);
}

uint32_t WindowRows::EndOf(uint32_t position, uint8_t kind) const {
  uint32_t next = position + 1;
  while (next <= get_Count() && !(mStarts[next - 1] & kind)) ++next;
  return next;
}

// ---- the window definition

Node_WindowSpec::Node_WindowSpec(smart_ptr<ArrayOfENodes> partition, smart_ptr<OrderByList> orderBy,
                                 smart_ptr<Node_WindowFrame> frame)
    : mPartition(std::move(partition)), mOrderBy(std::move(orderBy)), mFrame(std::move(frame)) {}

Node_WindowSpec::Node_WindowSpec(Node_WindowSpec const& other)
    : I_Unknown(other), SqlNode(other), mName(other.mName), mHasDistinctFunction(other.mHasDistinctFunction) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  if (other.mPartition) mPartition = CloneENodes(other.mPartition.get());
  mOrderBy = CloneOrderByList(other.mOrderBy.get());
  registries.CloneParsedNode(mFrame, other.mFrame.get());
}

void Node_WindowSpec::Print(I_OStream& stream) {
  PrintNodeText(stream, "WindowSpec");
  stream.IndentRight();
  if (!mName.isEmpty()) PrintNodeText(stream, mName);
  for (uint32_t i = 1; mPartition && i <= mPartition->get_Count(); ++i)
    PrintParsedNode(stream, mPartition->get_ItemAt(i).get());
  for (uint32_t i = 1; mOrderBy && i <= mOrderBy->get_Count(); ++i)
    PrintParsedNode(stream, mOrderBy->get_ItemAt(i).get());
  PrintParsedNode(stream, mFrame.get());
  stream.IndentLeft();
}

void Node_WindowSpec::PreprocessSql(SqlEnvironment& environment) {
  for (uint32_t i = 1; mPartition && i <= mPartition->get_Count(); ++i) {
    smart_ptr<I_ENode>& key = mPartition->get_ItemAt(i);
    if (!key) continue;
    if (smart_ptr<I_ENode> replacement = key->Preprocess(&environment)) key = std::move(replacement);
  }
  const bool ordered = mOrderBy && mOrderBy->get_Count() > 0;
  for (uint32_t i = 1; ordered && i <= mOrderBy->get_Count(); ++i) {
    Node_Select_OrderBy_Elem* element = mOrderBy->get_ItemAt(i).get();
    if (!element || !element->mKey) continue;
    element->PreprocessSql(environment);
    if (smart_ptr<I_ENode> replacement = element->mKey->Preprocess(&environment))
      element->mKey = std::move(replacement);
  }
  if (ordered && mHasDistinctFunction)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "ORDER_BY mixed with DISTINCT");
  if (ordered && !mFrame) {
    mFrame = new Node_WindowFrame(kFrameUnits_Rows);
    mFrame->mStartKind = kFrameBound_UnboundedPreceding;
    mFrame->mEndKind = kFrameBound_CurrentRow;
  }
  if (mFrame) mFrame->PreprocessSql(environment);
}

void Node_WindowSpec::Arrange(Table_Indirect& result) {
  static uint64_t gGenerations = 0;
  if (mFrame) mFrame->ReadOffsets();
  std::vector<uint32_t> keys = result.get_Rows();
  // A record 0 stands for no row.
  std::erase(keys, 0u);
  const size_t count = keys.size();
  // A join's rows are read through the records they join.
  std::shared_ptr<JoinRows const> joinRows;
  if (result.get_IsJoin()) {
    auto* join = dynamic_cast<Table_Join*>(result.get_BaseTable().get());
    joinRows = std::make_shared<JoinRows const>(join ? join->get_JoinStorage() : nullptr);
  }
  // The sort keys: the partition's, then ORDER BY's, each read once per row.
  std::vector<I_ENode*> nodes;
  std::vector<Node_Select_OrderBy_Elem*> elements;
  for (uint32_t i = 1; mPartition && i <= mPartition->get_Count(); ++i)
    if (I_ENode* key = mPartition->get_ItemAt(i).get()) {
      nodes.push_back(key);
      elements.push_back(nullptr);
    }
  const size_t partitionKeys = nodes.size();
  for (uint32_t i = 1; mOrderBy && i <= mOrderBy->get_Count(); ++i)
    if (Node_Select_OrderBy_Elem* element = mOrderBy->get_ItemAt(i).get(); element && element->mKey) {
      nodes.push_back(element->mKey.get());
      elements.push_back(element);
    }
  // Peers are rows equal in the keys written; the DISTINCT argument only
  // orders them.
  const size_t peerKeys = nodes.size();
  if (I_ENode* distinct = mDistinctFunction ? mDistinctFunction->get_DistinctArgument() : nullptr)
    if (dynamic_cast<ENode_Field*>(distinct)) {
      nodes.push_back(distinct);
      elements.push_back(nullptr);
    }
  std::vector<std::vector<smart_ptr<I_Value>>> values(nodes.size());
  for (size_t k = 0; k < nodes.size(); ++k) {
    ArgumentReader reader(*nodes[k], joinRows.get());
    values[k].reserve(count);
    for (size_t i = 0; i < count; ++i) {
      if ((i & 0x3FF) == 0x3FF) CheckCancellation();
      I_Value* value = reader.Read(keys[i]);
      values[k].push_back(value ? value->Clone(true) : nullptr);
    }
  }
  auto compare = [&](size_t k, uint32_t a, uint32_t b) -> int {
    I_Value const* x = values[k][a].get();
    I_Value const* y = values[k][b].get();
    Node_Select_OrderBy_Elem const* element = elements[k];
    // NULL is the smallest key whatever NULLS FIRST says, as the result's sort order places it.
    const int c = CompareWindowKeys(x, y);
    return !element || element->mAscending ? c : -c;
  };
  std::vector<uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  if (!nodes.empty())
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      for (size_t k = 0; k < nodes.size(); ++k)
        if (const int c = compare(k, a, b); c != 0) return c < 0;
      return false;
    });
  mRows = WindowRows();
  mRows.mGeneration = ++gGenerations;
  mRows.mBaseTable = result.get_IsJoin() ? nullptr : result.get_BaseTable().get();
  mRows.mJoinRows = joinRows;
  if (joinRows) {
    mRows.mJoinRowOf.reserve(count);
    for (uint32_t key : keys) mRows.mJoinRowOf.emplace(WindowRows::JoinedKey(joinRows->Records(key)), key);
  }
  mRows.mKeys.reserve(count);
  mRows.mStarts.assign(count, 0);
  mRows.mPositions.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    mRows.mKeys.push_back(keys[order[i]]);
    mRows.mPositions.emplace(keys[order[i]], static_cast<uint32_t>(i + 1));
    if (i == 0) {
      mRows.mStarts[i] = WindowRows::kPartitionStart | WindowRows::kPeerStart;
      continue;
    }
    size_t differs = 0;
    while (differs < nodes.size() && compare(differs, order[i - 1], order[i]) == 0) ++differs;
    if (differs < partitionKeys) mRows.mStarts[i] |= WindowRows::kPartitionStart;
    if (differs < peerKeys) mRows.mStarts[i] |= WindowRows::kPeerStart;
  }
  mResult = &result;
}

// ---- the WINDOW clause

Node_Window::Node_Window(Node_Window const& other) : I_Unknown(other), SqlNode(other) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  for (Definition const& definition : other.mDefinitions) {
    smart_ptr<Node_WindowSpec> spec;
    registries.CloneParsedNode(spec, definition.mSpec.get());
    mDefinitions.push_back({definition.mName, std::move(spec)});
  }
}

smart_ptr<I_Node> Node_Window::Clone() const {
  return new Node_Window(*this);
}

void Node_Window::Print(I_OStream& stream) {
  PrintNodeText(stream, "Window");
  stream.IndentRight();
  for (Definition const& definition : mDefinitions) {
    PrintNodeText(stream, definition.mName);
    PrintParsedNode(stream, definition.mSpec.get());
  }
  stream.IndentLeft();
}

void Node_Window::PreprocessSql(SqlEnvironment& environment) {
  for (Definition const& definition : mDefinitions)
    if (definition.mSpec) definition.mSpec->PreprocessSql(environment);
}

void Node_Window::Add(String name, smart_ptr<Node_WindowSpec> spec) {
  mDefinitions.push_back({std::move(name), std::move(spec)});
}

Node_WindowSpec* Node_Window::Find(String const& name) const {
  for (Definition const& definition : mDefinitions)
    if (definition.mName.caseCompare(name) == 0) return definition.mSpec.get();
  return nullptr;
}

}  // namespace tqr::zsql
