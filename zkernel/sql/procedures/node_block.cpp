#include "zkernel/sql/procedures/node_block.h"

#include <algorithm>
#include <mutex>

#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/expressions/variables/sql_variable_registry.h"
#include "zkernel/sql/procedures/control_flow.h"
#include "zkernel/sql/procedures/cursor_statements.h"
#include "zkernel/sql/procedures/exception_when.h"
#include "zkernel/sql/procedures/procedure_jumps.h"
#include "zkernel/sql/procedures/raise_return.h"
#include "zkernel/sql/procedures/variable_statements.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/derived_table.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/locks/thread_mutex.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

constexpr uint32_t kBlockInitialRoom = 10;

smart_ptr<SqlNode> CloneStatementNode(I_SqlNode const* statement) {
  smart_ptr<SqlNode> clone;
  if (auto const* node = dynamic_cast<SqlNode const*>(statement))
    GetNodeCloneRegistries().CloneParsedNode(clone, node);
  return clone;
}

void PrintStatementNode(I_OStream& stream, I_SqlNode* statement) {
  if (auto* node = dynamic_cast<SqlNode*>(statement)) node->Print(stream);
}

bool IsDeclaration(I_SqlNode& statement) {
  return dynamic_cast<Node_VariableDef*>(&statement) || dynamic_cast<Node_CursorDef*>(&statement);
}

// A table, a column or a sequence that is missing, or a sequence, column or
// index name that is taken, or a column that is indexed already: an earlier
// statement may make it, or drop the one that has it.
bool MayBeMadeLater(xException const& error) {
  switch (error.get_ErrorCode()) {
    case ERR_TABLE_NOT_FOUND:
    case ERR_DB_IDENTIFIER_NOT_FOUND:
    case ERR_FIELD_NOT_FOUND:
    case ERR_SEQUENCE_NOT_FOUND:
    case ERR_SEQUENCE_NAME_NOT_UNIQUE:
    case ERR_FIELD_NAME_NOT_UNIQUE:
    case ERR_CONSTRAINT_NAME_NOT_UNIQUE:
    case ERR_CONSTRAINT_FIELD_ALREADY_INDEXED:
      return true;
    default:
      return false;
  }
}

// A statement that a schema change prepares again from its parsed form.
bool PreparesAgain(I_SqlNode& statement) {
  return !IsDeclaration(statement) && !dynamic_cast<Node_Block*>(&statement) &&
         !dynamic_cast<Node_If*>(&statement) && !dynamic_cast<Node_Loop*>(&statement) &&
         !dynamic_cast<Node_ExceptionWhen*>(&statement);
}

// A statement that may leave the block by LEAVE, ITERATE or a bare RETURN,
// which keeps the result of the statement before it as the block's.
bool MayJump(I_SqlNode& statement) {
  return dynamic_cast<Node_Jump*>(&statement) || dynamic_cast<Node_Return*>(&statement) ||
         dynamic_cast<Node_If*>(&statement) || dynamic_cast<Node_Loop*>(&statement) ||
         dynamic_cast<Node_Block*>(&statement) || dynamic_cast<Node_ExceptionWhen*>(&statement);
}

// The statement's counts and flags join the block's.
void AddCountsAndFlags(SqlEnvironment& block, SqlEnvironment const& statement) {
  block.mAffectedCount += statement.mAffectedCount;
  block.mCountsRecords = block.mCountsRecords || statement.mCountsRecords;
  block.mQueryFlags = static_cast<uint16_t>(block.mQueryFlags | statement.mQueryFlags);
}

// A jump ends its statement without an error: what the statement did
// before it stays, its prepared statements, counts and flags with the
// block's, and the result of a query it ran before the jump. Without one
// the result of the statement before it stays the block's.
void MergeLeftByJump(SqlEnvironment& block, SqlEnvironment& statement,
                     SqlEnvironment::StPreparedStatementsLent& lent) {
  lent.Keep();
  if (statement.mResultCursor) {
    block.mResultCursor = std::move(statement.mResultCursor);
    block.mResultFinal = statement.mResultFinal;
  }
  AddCountsAndFlags(block, statement);
}

String UpperTypeName(I_ENode::ResultType type) {
  String name = GetResultTypeName(type);
  name.toUpper();
  return name;
}

thread_local StLateUses* tLateUses = nullptr;

// An OUT or INOUT parameter is bound to its argument itself, which then takes
// every value the body gives the parameter. A variable is meant to, but a
// system variable, which SET may not assign; a column only where SET could
// assign it, in a trigger's body; a constant of the call (a literal, a value
// given by EXECUTE ... USING) would keep the value for the call's next run, so
// the body gets one of its own.
smart_ptr<I_ENode> OutArgument(smart_ptr<I_ENode> argument, Environment const& environment) {
  if (auto const* variable = dynamic_cast<ENode_ParameterDef const*>(argument.get())) {
    RefuseSystemVariable(variable->get_Name());
  } else if (auto const* field = dynamic_cast<ENode_Field const*>(argument.get())) {
    field->CheckAssignment(environment);
  } else if (argument && dynamic_cast<ENode_Const const*>(argument.get())) {
    // The parameter itself takes the values, a NULL or another type among
    // them, as SET gives them to it.
    if (ENode_ParameterDef* parameter = DeclaredVariableOf(environment, argument.get()))
      return smart_ptr<I_ENode>(parameter);
    return ConstantOfValue(*argument);
  }
  return argument;
}

}  // namespace

StLateUses::StLateUses(Receiver receiver) : mOuter(tLateUses), mReceiver(std::move(receiver)) {
  tLateUses = this;
}

StLateUses::~StLateUses() {
  tLateUses = mOuter;
}

void StLateUses::Tell(std::span<I_Goods* const> used, size_t from) {
  if (!tLateUses || !tLateUses->mReceiver) return;
  for (size_t i = from; i < used.size(); ++i)
    if (used[i]) tLateUses->mReceiver(*used[i]);
}

Node_Block::Node_Block(bool realBlock, EUpper upper)
    : mStatements(kBlockInitialRoom), mRealBlock(realBlock), mUpper(upper) {}

Node_Block::~Node_Block() {
  // The environments refer to the variables and cursors: they go first.
  mEnvironments.clear();
  mRetiredEnvironments.clear();
}

Node_Block::Node_Block(Node_Block const& other)
    : I_Unknown(other),
      SqlNode(other),
      mStatements(kBlockInitialRoom),
      mRealBlock(other.mRealBlock),
      mUpper(other.mUpper),
      mRoutineBody(other.mRoutineBody),
      mParameterCount(other.mParameterCount),
      mRequiredParameters(other.mRequiredParameters),
      mTotalParameters(other.mTotalParameters),
      mSignature(other.mSignature),
      mReturnType(other.mReturnType) {
  for (uint32_t i = 1; i <= other.mStatements.get_Count(); ++i)
    if (smart_ptr<SqlNode> clone = CloneStatementNode(other.mStatements.get_ItemAt(i).get()))
      mStatements.AddItem(smart_ptr<I_SqlNode>(clone.get()));
  if (other.mExceptionSection)
    GetNodeCloneRegistries().CloneParsedNode(mExceptionSection, other.mExceptionSection.get());
  // Only the parameters: the DECLAREd variables are made again by the
  // preparation of the clone.
  if (other.mVariables && mParameterCount != 0) {
    mVariables = new Environment::ParameterDefs(kBlockInitialRoom);
    for (uint32_t i = 1; i <= mParameterCount && i <= other.mVariables->get_Count(); ++i) {
      smart_ptr<ENode_ParameterDef> parameter;
      GetNodeCloneRegistries().CloneENode(parameter, other.mVariables->get_ItemAt(i).get());
      mVariables->AddItem(parameter);
    }
  }
}

smart_ptr<I_Node> Node_Block::Clone() const {
  return new Node_Block(*this);
}

void Node_Block::Print(I_OStream& stream) {
  PrintNodeText(stream, "BEGIN .. END Block");
  stream.IndentRight();
  if (!mRealBlock) PrintNodeText(stream, "not real begin end block");
  PrintNodeText(stream, mUpper == EUpper::kNone ? "no upper block" : "have upper block");
  if (mVariables)
    for (uint32_t i = 1; i <= mVariables->get_Count(); ++i)
      if (ENode_ParameterDef* variable = mVariables->get_ItemAt(i).get()) variable->Print(stream);
  for (uint32_t i = 1; i <= mStatements.get_Count(); ++i)
    PrintStatementNode(stream, mStatements.get_ItemAt(i).get());
  PrintParsedNode(stream, mExceptionSection.get());
  stream.IndentLeft();
}

void Node_Block::AddStatement(smart_ptr<I_SqlNode> statement) {
  if (statement) mStatements.AddItem(std::move(statement));
}

void Node_Block::put_ExceptionSection(smart_ptr<Node_ExceptionWhen> section) {
  mExceptionSection = std::move(section);
}

void Node_Block::put_Parameters(smart_ptr<Environment::ParameterDefs> parameters) {
  mVariables = std::move(parameters);
  mParameterCount = mVariables ? mVariables->get_Count() : 0;
  mRoutineBody = true;
}

// ---- preparation

void Node_Block::PrepareSignature(SqlEnvironment& environment) {
  const uint32_t count = mParameterCount;
  for (uint32_t i = 1; i <= count; ++i)
    for (uint32_t j = i + 1; j <= count; ++j)
      if (mVariables->get_ItemAt(i)->get_Name() == mVariables->get_ItemAt(j)->get_Name())
        throw xZarquineError(ERR_ZARQUINE_PARAM_NAME_ALREADY_EXISTS,
                             mVariables->get_ItemAt(i)->get_Name().c_str());
  mTotalParameters = static_cast<uint16_t>(count);
  mRequiredParameters = 0;
  mSignature = String();
  bool defaultSeen = false;
  for (uint32_t i = 1; i <= count; ++i) {
    ENode_ParameterDef* parameter = mVariables->get_ItemAt(i).get();
    parameter->Preprocess(&environment);
    if (i > 1) mSignature += String(u" ,");
    mSignature += parameter->get_Name();
    mSignature += String(u" ");
    mSignature += UpperTypeName(parameter->get_ResultType());
    if (I_ENode* value = parameter->get_DefaultExpression()) {
      defaultSeen = true;
      String const text = value->get_String(0, -1);
      if (value->get_IsNull()) {
        mSignature += String(u" = NULL");
      } else {
        mSignature += String(u" = '");
        mSignature += text;
        mSignature += String(u"'");
      }
    } else if (defaultSeen) {
      throw xStoredProcedureError(ERR_SP_NO_DEFAULT_ARGUMENT_VALUE_ERROR, parameter->get_Name().c_str());
    } else {
      ++mRequiredParameters;
    }
  }
}

void Node_Block::AppendVariable(ENode_ParameterDef* variable) {
  if (!variable) return;
  SqlVariableRegistry* registry = GetSqlVariableRegistry();
  std::unique_lock<Thread_Mutex_Win> lock;
  if (registry) lock = std::unique_lock<Thread_Mutex_Win>(registry->mLock);
  for (uint32_t i = 1; i <= mVariables->get_Count(); ++i)
    if (mVariables->get_ItemAt(i)->get_Name() == variable->get_Name())
      throw xZarquineError(ERR_ZARQUINE_PARAM_NAME_ALREADY_EXISTS, variable->get_Name().c_str());
  mVariables->AddItem(smart_ptr<ENode_ParameterDef>(variable));
}

void Node_Block::AppendCursor(CursorDef* cursor) {
  if (!cursor) return;
  for (smart_ptr<CursorDef> const& declared : mCursors->mItems)
    if (declared->mName == cursor->mName)
      throw xZarquineError(ERR_ZARQUINE_PARAM_NAME_ALREADY_EXISTS, cursor->mName.c_str());
  mCursors->mItems.push_back(smart_ptr<CursorDef>(cursor));
}

std::unique_ptr<SqlEnvironment> Node_Block::MakeStatementEnvironment(SqlEnvironment& environment) const {
  auto child = std::make_unique<SqlEnvironment>(environment);
  child->put_Variables(mVariables);
  child->mCursorDeclarations = smart_ptr<I_Unknown>(mCursors.get());
  // Names not declared here resolve in the environment the block itself
  // is prepared in: the enclosing block's statement environment. A
  // routine body has none: its caller's variables and cursors are not its.
  child->put_Parent(mRoutineBody ? nullptr : &environment);
  return child;
}

void Node_Block::PreprocessSql(SqlEnvironment& environment) {
  StPreparingBlock const preparing;
  // A second preparation starts again from the parameters.
  smart_ptr<Environment::ParameterDefs> variables(new Environment::ParameterDefs(kBlockInitialRoom));
  for (uint32_t i = 1; mVariables && i <= mParameterCount && i <= mVariables->get_Count(); ++i)
    variables->AddItem(mVariables->get_ItemAt(i));
  mVariables = variables;
  mCursors = new CursorDefs();
  if (mParameterCount != 0) PrepareSignature(environment);

  // A second preparation starts again from the statements as written.
  for (uint32_t i = 1; i <= mStatements.get_Count() && i <= mWritten.size(); ++i)
    if (mWritten[i - 1])
      if (smart_ptr<SqlNode> fresh = CloneStatementNode(mWritten[i - 1].get())) {
        mRetired.push_back(mStatements.get_ItemAt(i));
        mStatements.get_ItemAt(i) = smart_ptr<I_SqlNode>(fresh.get());
      }
  mEnvironments.clear();
  mEnvironments.reserve(mStatements.get_Count() + 1);
  mDeferred.clear();
  mWritten.clear();
  mWritten.reserve(mStatements.get_Count() + 1);
  mPreparedStamps.clear();
  mPreparedStamps.reserve(mStatements.get_Count() + 1);
  bool mayHaveMadeTables = false;
  auto prepareIn = [&](I_SqlNode& statement) -> bool {
    std::unique_ptr<SqlEnvironment> child = MakeStatementEnvironment(environment);
    SqlEnvironment& prepared = *child;
    mEnvironments.push_back(std::move(child));
    mDeferred.push_back(false);
    smart_ptr<SqlNode> written = PreparesAgain(statement) ? CloneStatementNode(&statement) : nullptr;
    mWritten.push_back(smart_ptr<I_SqlNode>(written.get()));
    mPreparedStamps.push_back(0);
    try {
      statement.PreprocessSql(prepared);
      mPreparedStamps.back() = prepared.get_SchemaStamp();
    } catch (xException const& error) {
      // A table that an earlier statement of the block creates, or a
      // column that one adds, is not there yet: the statement is prepared
      // again when it comes to run.
      // Only a statement after one that may make it waits; declarations
      // make none, and a body that reads a missing table alone fails as
      // soon as it is prepared (its CREATE refuses it). A cursor's query
      // waits for its OPEN.
      auto* cursor = dynamic_cast<Node_CursorDef*>(&statement);
      bool const waitingCursor = cursor && cursor->get_IsStatic();
      if (!MayBeMadeLater(error) || !mayHaveMadeTables || (IsDeclaration(statement) && !waitingCursor) ||
          static_cast<I_SqlNode*>(mExceptionSection.get()) == &statement)
        throw;
      if (!waitingCursor) {
        mDeferred.back() = true;
        mayHaveMadeTables = true;
      }
      return false;
    }
    if (!IsDeclaration(statement)) mayHaveMadeTables = true;
    if (auto* declare = dynamic_cast<Node_VariableDef*>(&statement)) AppendVariable(declare->get_Variable());
    if (auto* cursor = dynamic_cast<Node_CursorDef*>(&statement)) AppendCursor(cursor->get_CursorDef());
    for (I_Goods* goods : prepared.get_GoodsUsed()) environment.AddGoodsUsed(goods, true);
    return true;
  };
  for (uint32_t i = 1; i <= mStatements.get_Count(); ++i) {
    I_SqlNode& statement = *mStatements.get_ItemAt(i);
    if (prepareIn(statement)) continue;
    bool const isCursor = dynamic_cast<Node_CursorDef*>(&statement) != nullptr;
    // What the failed preparation left in the node must not meet the next
    // one: a copy of its parsed form waits in its place.
    smart_ptr<SqlNode> fresh = CloneStatementNode(&statement);
    if (fresh) mStatements.get_ItemAt(i) = smart_ptr<I_SqlNode>(fresh.get());
    if (!isCursor) continue;
    // The cursor is declared now, so that the statements after it find it,
    // in an environment of its own where its query is prepared at OPEN.
    auto* cursor = dynamic_cast<Node_CursorDef*>(fresh.get());
    if (!cursor) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
    mEnvironments.back() = MakeStatementEnvironment(environment);
    cursor->DeclareWaiting(*mEnvironments.back());
    AppendCursor(cursor->get_CursorDef());
  }
  if (mExceptionSection) prepareIn(*mExceptionSection);
}

// ---- execution

void Node_Block::Merge(SqlEnvironment& block, SqlEnvironment& statement) {
  block.mResultCursor = statement.mResultCursor;
  block.mResultFinal = statement.mResultFinal;
  AddCountsAndFlags(block, statement);
}

void Node_Block::RunStatements(SqlEnvironment& environment, Node_Explain* explain) {
  for (uint32_t i = 1; i <= mStatements.get_Count() && i <= mEnvironments.size(); ++i) {
    size_t const index = i - 1;
    // Prepared before the schema changed, the statement may name fields and
    // tables that are no more: it waits for a preparation like one whose
    // table was missing.
    if (!mDeferred[index] && mWritten[index] &&
        mEnvironments[index]->get_SchemaStamp() != mPreparedStamps[index]) {
      mDeferred[index] = true;
      // The run's own results go now, as they would at its next run; the
      // rest stays with the statement.
      mEnvironments[index]->mResultCursor = nullptr;
      mEnvironments[index]->mReturnValue = nullptr;
      mRetiredEnvironments.push_back(std::move(mEnvironments[index]));
    }
    if (mDeferred[index]) {
      // What a failed preparation left in the node or its environment goes
      // with them.
      if (mWritten[index])
        if (smart_ptr<SqlNode> fresh = CloneStatementNode(mWritten[index].get())) {
          mRetired.push_back(mStatements.get_ItemAt(i));
          mStatements.get_ItemAt(i) = smart_ptr<I_SqlNode>(fresh.get());
        }
      mEnvironments[index] = MakeStatementEnvironment(environment);
    }
    SqlEnvironment& child = *mEnvironments[index];
    child.mAffectedCount = 0;
    child.mCountsRecords = false;
    child.mQueryFlags = kNoQueryFlags;
    child.mResultCursor = nullptr;
    child.mResultFinal = false;
    child.mQueryText = environment.mQueryText;
    SqlEnvironment::StPreparedStatementsLent lent(environment, child);
    if (mDeferred[index]) {
      // Its error now, when the statements before it have run, is the one
      // it has; prepared once, it runs as prepared on the block's next runs.
      // The environment starts with what the block's statements used when
      // they were prepared, which a statement of this run may have dropped
      // since: only what this preparation adds is new, and still there.
      size_t const inherited = child.get_GoodsUsed().size();
      mStatements.get_ItemAt(i)->PreprocessSql(child);
      mDeferred[index] = false;
      mPreparedStamps[index] = child.get_SchemaStamp();
      Environment::GoodsList const& used = child.get_GoodsUsed();
      for (size_t k = inherited; k < used.size(); ++k) environment.AddGoodsUsed(used[k], true);
      StLateUses::Tell(used, inherited);
    }
    // Any other statement either replaces the block's result or fails, and
    // a failure never shows it: the result of the statement before goes
    // now, so that it keeps no table from being dropped by this one.
    if (!MayJump(*mStatements.get_ItemAt(i))) {
      environment.mResultCursor = nullptr;
      environment.mResultFinal = false;
    }
    {
      StStatementRun run;
      RunNotingJumps([&] { mStatements.get_ItemAt(i)->Execute(child, explain); },
                     [&] { MergeLeftByJump(environment, child, lent); });
    }
    lent.Keep();
    Merge(environment, child);
    // The block holds the statement's result now; the statement's own
    // environment, kept for its next run, would keep the tables the result
    // shows from being dropped long after a later statement replaced it.
    child.mResultCursor = nullptr;
    if (child.mReturnValue) {
      std::swap(environment.mReturnValue, child.mReturnValue);
      return;
    }
  }
}

bool Node_Block::HandleError(SqlEnvironment& environment, Node_Explain* explain, xException const& error) {
  SqlDatabase::SetLastErrorVariables(environment, error);
  if (!mExceptionSection || mEnvironments.size() <= mStatements.get_Count()) return false;
  SqlEnvironment& section = *mEnvironments.back();
  section.mAffectedCount = 0;
  section.mCountsRecords = false;
  section.mQueryFlags = kNoQueryFlags;
  section.mResultCursor = nullptr;
  section.mQueryText = environment.mQueryText;
  bool handled = false;
  {
    SqlEnvironment::StPreparedStatementsLent lent(environment, section);
    RunNotingJumps([&] { handled = mExceptionSection->Handle(section, explain, error.get_ErrorCode()); },
                   [&] { MergeLeftByJump(environment, section, lent); });
    lent.Keep();
  }
  Merge(environment, section);
  if (section.mReturnValue) std::swap(environment.mReturnValue, section.mReturnValue);
  return handled;
}

void Node_Block::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddEntry(explain, String(u"Block"), String());
  // A cursor left open is out of reach once its block ends, however it
  // ends: it must not keep its tables and their locks until the whole text
  // or routine is freed.
  struct StCloseBlockCursors {
    CursorDefs* cursors;
    ~StCloseBlockCursors() {
      if (!cursors) return;
      for (smart_ptr<CursorDef> const& cursor : cursors->mItems)
        if (cursor) cursor->mOpenCursor = nullptr;
    }
  } const closing{mCursors.get()};
  try {
    RunStatements(environment, entry.get());
  } catch (xLeaveIssued const&) {
    // LEAVE ends a BEGIN ... END block that stands alone or directly in
    // another one; inside a loop body it goes on to the loop.
    if (!mRealBlock || mUpper == EUpper::kWrapped) throw;
    return;
  } catch (xZSQL_Semantic const&) {
    // A misplaced statement is no error for handlers to take.
    throw;
  } catch (xIterateIssued const&) {
    if (mRealBlock) throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "ITERATE");
    throw;
  } catch (xException const& error) {
    if (!HandleError(environment, entry.get(), error)) throw;
  }
  if (entry) entry->Finish(String(u"EXECUTE"));
}

void Node_Block::ResetCachedResults() {
  for (uint32_t i = 1; i <= mStatements.get_Count(); ++i) mStatements.get_ItemAt(i)->ResetCachedResults();
}

// ---- arguments

void Node_Block::BindArguments(ArrayOfENodes const* arguments, Environment const& environment) {
  if (mParameterCount == 0) return;
  const uint32_t given = arguments ? arguments->get_Count() : 0;
  const uint32_t parameters = std::min(mParameterCount, mVariables ? mVariables->get_Count() : 0u);
  if (given > parameters) throw xCardinalitySQLError(ERR_TOO_MUCH_VALUES);
  for (uint32_t i = given + 1; i <= parameters; ++i)
    if (!mVariables->get_ItemAt(i)->get_DefaultExpression()) throw xCardinalitySQLError(ERR_TOO_FEW_VALUES);
  for (uint32_t i = 1; i <= given; ++i) {
    ENode_ParameterDef* parameter = mVariables->get_ItemAt(i).get();
    smart_ptr<I_ENode> argument = arguments->get_ItemAt(i);
    if (parameter->get_Kind() != ENode_ParameterDef::kKind_In) argument = OutArgument(argument, environment);
    parameter->Assign(argument);
  }
  for (uint32_t i = given + 1; i <= parameters; ++i) {
    ENode_ParameterDef* parameter = mVariables->get_ItemAt(i).get();
    parameter->Assign(smart_ptr<I_ENode>(parameter->get_DefaultExpression()));
  }
}

}  // namespace tqr::zsql
