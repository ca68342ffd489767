#include "zkernel/sql/sequences/sequence_statements.h"

#include <optional>
#include <utility>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/objects/sequence.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/properties/kept_properties.h"
#include "zkernel/sql/sequences/sequence_functions.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

String SequenceNameOf(std::string const& utf8) {
  return String(utf8.data(), static_cast<int>(utf8.size()), "UTF-8");
}

I_DatabaseEx& SequenceDatabase(SqlEnvironment& environment) {
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  if (!database)
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "a sequence statement without a database");
  return *database;
}

bool IsSequenceNameChar(char16_t c) {
  return c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
         c > 0x7F;
}

// The constant's value; a NULL constant leaves the default.
int64_t ValueOr(I_ENode* node, int64_t otherwise) {
  if (!node) return otherwise;
  int64_t const value = SequenceNumberOf(*node, 0);
  return node->get_IsNull() ? otherwise : value;
}

// A clone keeps a value node only when it is a constant.
smart_ptr<I_ENode> CloneConstant(I_ENode* node) {
  smart_ptr<I_ENode> copy;
  GetNodeCloneRegistries().CloneNode(copy, node);
  return dynamic_cast<ENode_Const*>(copy.get()) ? copy : nullptr;
}

// A sequence statement that a function or a trigger ran inside another
// statement: when that one fails, `made` goes, then `dropped` comes back
// with the definition and the counter it had (a number drawn is never
// given back).
void NoteSequenceChange(I_DatabaseEx& database, smart_ptr<Sequence> made, smart_ptr<Sequence> dropped) {
  struct Kept {
    String name;
    bool autoDropped, temporary, cycled;
    int64_t minimum, maximum, increment, start, current;
    KeptProperties properties;
  };
  std::optional<Kept> kept;
  if (dropped)
    kept = Kept{dropped->get_Name(),           dropped->get_IsAutoDropped(),
                dropped->get_IsTemporary(),    dropped->get_IsCycled(),
                dropped->get_MinValue(),       dropped->get_MaxValue(),
                dropped->get_IncrementValue(), dropped->get_StartValue(),
                dropped->get_CurrentValue(),   KeepUserProperties(dropped.get())};
  StStatementUndo::NoteSchemaChange(&database, [database = smart_ptr<I_DatabaseEx>(&database),
                                                made = std::move(made), kept = std::move(kept)] {
    StGlobalEngineLock lock;
    StWarningsModeSaver quiet(0);
    if (smart_ptr<Sequence> current = made ? database->get_Sequence(made->get_Name()) : nullptr)
      database->DropSequence(current.get());
    if (!kept || database->get_Sequence(kept->name)) return;
    smart_ptr<Sequence> back =
        database->CreateSequence(kept->name, kept->autoDropped, kept->temporary, kept->minimum, kept->maximum,
                                 kept->increment, kept->cycled, kept->start);
    if (kept->current != kept->start) back->RestoreCurrentValue(kept->current);
    GiveUserProperties(back.get(), kept->properties);
  });
}

}  // namespace

// ---- CREATE SEQUENCE

Node_CreateSequence::Node_CreateSequence(String name, bool temporary, smart_ptr<I_ENode> increment,
                                         smart_ptr<I_ENode> minimum, smart_ptr<I_ENode> maximum,
                                         smart_ptr<I_ENode> start, bool cycle, bool autoDrop)
    : mName(std::move(name)),
      mTemporary(temporary),
      mIncrement(std::move(increment)),
      mMinimum(std::move(minimum)),
      mMaximum(std::move(maximum)),
      mStart(std::move(start)),
      mCycle(cycle),
      mAutoDrop(autoDrop) {}

smart_ptr<I_Node> Node_CreateSequence::Clone() const {
  return new Node_CreateSequence(mName, mTemporary, CloneConstant(mIncrement.get()),
                                 CloneConstant(mMinimum.get()), CloneConstant(mMaximum.get()),
                                 CloneConstant(mStart.get()), mCycle, mAutoDrop);
}

void Node_CreateSequence::Print(I_OStream& stream) {
  PrintNodeText(stream, "Create_Sequence");
  if (!mName.isEmpty()) PrintNodeText(stream, mName);
  stream.IndentRight();
  PrintNodeText(stream, mTemporary ? "1" : "0");
  PrintNodeText(stream, mCycle ? "1" : "0");
  stream.IndentLeft();
}

void Node_CreateSequence::PreprocessSql(SqlEnvironment& environment) {
  StWarningsModeSaver quiet(0);
  I_DatabaseEx& database = SequenceDatabase(environment);
  if (database.get_Sequence(mName)) throw xSequenceError(ERR_SEQUENCE_NAME_NOT_UNIQUE, mName.c_str());
  int const length = mName.length();
  if (length < 1 || length > 128 || !IsSequenceNameChar(mName.c_str()[0]))
    throw xSequenceError(ERR_SEQUENCE_BAD_NAME, mName.c_str());
  mIncrementValue = ValueOr(mIncrement.get(), gSequenceDefaultIncrementValue);
  mMinimumValue = ValueOr(mMinimum.get(), gSequenceDefaultMinValue);
  mMaximumValue = ValueOr(mMaximum.get(), gSequenceDefaultMaxValue);
  mStartValue = ValueOr(mStart.get(), mIncrementValue > 0 ? mMinimumValue : mMaximumValue);
}

void Node_CreateSequence::Execute(SqlEnvironment& environment, Node_Explain*) {
  I_DatabaseEx& database = SequenceDatabase(environment);
  smart_ptr<Sequence> made = database.CreateSequence(mName, mAutoDrop, mTemporary, mMinimumValue,
                                                     mMaximumValue, mIncrementValue, mCycle, mStartValue);
  NoteSequenceChange(database, std::move(made), nullptr);
  environment.mQueryFlags |= kSchemaWasModified;
}

// ---- DROP SEQUENCE

void Node_DropSequence::Print(I_OStream& stream) {
  PrintNodeText(stream, "Drop_Sequence");
  PrintNodeText(stream, mName);
}

void Node_DropSequence::PreprocessSql(SqlEnvironment& environment) {
  mSequence = SequenceDatabase(environment).get_Sequence(mName);
  if (!mSequence) throw xSequenceError(ERR_SEQUENCE_NOT_FOUND, mName.c_str());
}

void Node_DropSequence::Execute(SqlEnvironment& environment, Node_Explain*) {
  I_DatabaseEx& database = SequenceDatabase(environment);
  smart_ptr<Sequence> dropped = std::move(mSequence);
  mSequence = nullptr;
  database.DropSequence(dropped.get());
  NoteSequenceChange(database, nullptr, std::move(dropped));
  environment.mQueryFlags |= kSchemaWasModified;
}

// ---- builders

smart_ptr<I_SqlNode> CreateNode_CreateSequence(std::string const& name, bool temporary,
                                               smart_ptr<I_ENode> increment, smart_ptr<I_ENode> minimum,
                                               smart_ptr<I_ENode> maximum, smart_ptr<I_ENode> start,
                                               bool cycle, bool autoDrop) {
  return smart_ptr<I_SqlNode>(new Node_CreateSequence(SequenceNameOf(name), temporary, std::move(increment),
                                                      std::move(minimum), std::move(maximum),
                                                      std::move(start), cycle, autoDrop));
}

smart_ptr<I_SqlNode> CreateNode_DropSequence(std::string const& name) {
  return smart_ptr<I_SqlNode>(new Node_DropSequence(SequenceNameOf(name)));
}

}  // namespace tqr::zsql
