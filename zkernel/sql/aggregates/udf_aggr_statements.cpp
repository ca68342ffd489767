#include "zkernel/sql/aggregates/udf_aggr_statements.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/aggregates/udf_aggr.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/procedures/definition_text.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

String StatementText(std::string const& text) {
  return String(text.data(), static_cast<int>(text.size()), "UTF-8");
}

enum Element : uint8_t {
  kSFUNC,
  kSTYPE,
  kINITCOND,
  kRTYPE,
  kFINALFUNC,
  kArgsDescription,
  kFuncDescription,
  kArgCountMin,
  kArgCountMax,
  kElementCount
};

constexpr std::array<char16_t const*, kElementCount> kElementNames = {u"SFUNC",
                                                                      u"STYPE",
                                                                      u"INITCOND",
                                                                      u"RTYPE",
                                                                      u"FINALFUNC",
                                                                      u"ArgsDescription",
                                                                      u"FuncDescription",
                                                                      u"ExpectedArgCountMin",
                                                                      u"ExpectedArgCountMax"};

constexpr bool kRequired[kElementCount] = {true, true, false, true, false, true, true, true, true};

constexpr char16_t const* kAdmittedTypes[] = {u"INT",   u"UINT",   u"LONG",   u"ULONG",  u"LLONG", u"ULLONG",
                                              u"SHORT", u"USHORT", u"DOUBLE", u"STRING", u"MONEY"};

String ValueText(I_ENode* value) {
  return value ? value->get_String(0, -1) : String();
}

// The kind a refused type name stands for, as the refusal names it; a name
// of no kind counts as NULL.
char16_t const* RefusedTypeKind(String const& type) {
  static constexpr std::pair<char16_t const*, char16_t const*> kKinds[] = {
      {u"DATETIME", u"DATETIME_TYPE"}, {u"TIMESTAMP", u"DATETIME_TYPE"}, {u"DATE", u"DATE_TYPE"},
      {u"TIME", u"TIME_TYPE"},         {u"OBJECTPTR", u"POINTER_TYPE"},  {u"POINTER", u"POINTER_TYPE"},
      {u"ENUM", u"ENUM_TYPE"},         {u"ENUM8", u"ENUM_TYPE"},         {u"ENUM16", u"ENUM_TYPE"},
      {u"ARRAY", u"ARRAY_TYPE"},       {u"VARIANT", u"VARIANT_TYPE"}};
  for (auto const& [name, kind] : kKinds)
    if (type.caseCompare(String(name)) == 0) return kind;
  return u"NULL_TYPE";
}

void CheckType(String const& element, String const& type) {
  for (char16_t const* admitted : kAdmittedTypes)
    if (type.caseCompare(String(admitted)) == 0) return;
  String parameter = element;
  parameter += String(u" ");
  parameter += String(RefusedTypeKind(type));
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, parameter.c_str());
}

// The aggregate's stored function of that name, found without a warning.
smart_ptr<I_StoredProcedure> FindStoredFunction(I_DatabaseEx& database, String const& name) {
  StWarningsModeSaver const quiet;
  return database.get_Procedure(name);
}

// A step function in SQL takes the state and exactly the calls' arguments
// (a final function in SQL, the state and the count); a script function's
// parameters are its own affair.
void CheckStepParameters(String const& aggregate, I_StoredProcedure const& function, uint32_t least,
                         uint32_t most) {
  if (function.get_Language() != kSP_SQL) return;
  if (function.get_MinArgumentCount() != least)
    throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_ERROR, aggregate.c_str(),
                         u"Less than expected args count in step-function");
  if (function.get_MaxArgumentCount() != most)
    throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_ERROR, aggregate.c_str(),
                         u"More than expected args count in step-function");
}

Database_imp& NativeDatabase(SqlEnvironment& environment) {
  auto* database = dynamic_cast<Database_imp*>(environment.get_Database());
  if (!database) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Aggregates of this kind of database");
  return *database;
}

// An aggregate statement that a function or a trigger ran inside another
// statement: when that one fails, `made` goes, then `old` comes back with
// the definition it had.
void NoteAggregateChange(Database_imp& database, smart_ptr<I_UDF_Aggr> made, smart_ptr<I_UDF_Aggr> old) {
  struct Kept {
    String name;
    String text;
    smart_ptr<UDF_Aggr_Description> description;
  };
  std::optional<Kept> kept;
  if (auto* stored = dynamic_cast<UDF_Aggr*>(old.get()))
    kept = Kept{stored->get_Name(), stored->get_Text(), stored->get_StoredDescription()};
  if (!made && !kept) return;
  StStatementUndo::NoteSchemaChange(
      &database, [held = smart_ptr<I_DatabaseEx>(&database), database = &database, made = std::move(made),
                  kept = std::move(kept)] {
        StGlobalEngineLock lock;
        StWarningsModeSaver const quiet;
        // By name: a later statement taken back first made again what it had
        // replaced, as a new object.
        if (smart_ptr<I_UDF_Aggr> current = made ? database->get_UDF_Aggr(made->get_Name()) : nullptr)
          database->DropUDF_Aggr(current);
        if (!kept || database->get_UDF_Aggr(kept->name)) return;
        if (smart_ptr<I_UDF_Aggr> back = database->CreateUDF_Aggr(kept->name, kept->text, kept->description))
          back->BindFunctions();
      });
}

}  // namespace

Node_UDF_Aggr_Create::Node_UDF_Aggr_Create(String name, bool orReplace, std::vector<AggrDefElement> elements)
    : mName(std::move(name)), mOrReplace(orReplace), mElements(std::move(elements)) {}

Node_UDF_Aggr_Create::Node_UDF_Aggr_Create(Node_UDF_Aggr_Create const& other)
    : I_Unknown(other),
      SqlNode(other),
      mName(other.mName),
      mOrReplace(other.mOrReplace),
      mElements(other.mElements) {}

void Node_UDF_Aggr_Create::Print(I_OStream& stream) {
  PrintNodeText(stream, "UDF_AggrCreate");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  PrintNodeText(stream, mOrReplace ? "1" : "0");
  for (AggrDefElement const& element : mElements) {
    stream.IndentRight();
    PrintNodeText(stream, element.mName);
    PrintParsedNode(stream, element.mValue.get());
    PrintNodeText(stream, "\\n");
    stream.IndentLeft();
  }
  stream.IndentLeft();
}

void Node_UDF_Aggr_Create::PreprocessSql(SqlEnvironment& environment) {
  mDescription = new UDF_Aggr_Description(mName);
  char16_t const* name = mName.c_str();
  if (mElements.size() < 7) throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAMS_TOO_FEW, name, u"7");
  if (mElements.size() > 9) throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAMS_TOO_MUCH, name, u"9");
  std::array<I_ENode*, kElementCount> given{};
  for (AggrDefElement const& element : mElements) {
    size_t found = kElementCount;
    for (size_t i = 0; i < kElementCount && found == kElementCount; ++i)
      if (element.mName.caseCompare(String(kElementNames[i])) == 0) found = i;
    if (found == kElementCount)
      throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_UNKNOWN, name, element.mName.c_str());
    if (given[found]) throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_ERROR, name, kElementNames[found]);
    given[found] = element.mValue ? element.mValue.get() : nullptr;
    if (!given[found]) throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_ERROR, name, kElementNames[found]);
    mDescription->mParameters.emplace_back(String(kElementNames[found]), ValueText(given[found]));
  }
  for (size_t i = 0; i < kElementCount; ++i)
    if (kRequired[i] && !given[i])
      throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_NOT_FOUND, name, kElementNames[i]);
  UDF_Aggr_Description& d = *mDescription;
  d.mSFUNC = ValueText(given[kSFUNC]);
  d.mSTYPE = ValueText(given[kSTYPE]);
  d.mINITCOND = ValueText(given[kINITCOND]);
  d.mRTYPE = ValueText(given[kRTYPE]);
  d.mFINALFUNC = ValueText(given[kFINALFUNC]);
  d.mArgumentsDescription = ValueText(given[kArgsDescription]);
  d.mFunctionDescription = ValueText(given[kFuncDescription]);
  const int64_t least = given[kArgCountMin]->get_LLong(0);
  const int64_t most = given[kArgCountMax]->get_LLong(0);
  if (least < 0 || most > 0xFFFF || least > most)
    throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_ERROR, name,
                         u"ExpectedArgCountMin or ExpectedArgCountMax");
  d.mMinArgCount = static_cast<uint16_t>(least);
  d.mMaxArgCount = static_cast<uint16_t>(most);
  CheckType(String(u"STYPE"), d.mSTYPE);
  CheckType(String(u"RTYPE"), d.mRTYPE);
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  smart_ptr<I_StoredProcedure> step = database ? FindStoredFunction(*database, d.mSFUNC) : nullptr;
  if (!step) throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_NOT_FOUND, name, u"SFUNC");
  CheckStepParameters(mName, *step, d.mMinArgCount + 1u, d.mMaxArgCount + 1u);
  if (d.mFINALFUNC.isEmpty()) return;
  smart_ptr<I_StoredProcedure> final = FindStoredFunction(*database, d.mFINALFUNC);
  if (!final) throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_NOT_FOUND, name, u"FINALFUNC");
  if (final->get_Language() != kSP_SQL) return;
  if (final->get_MinArgumentCount() < 2)
    throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_ERROR, name, u"Less than two args in final-function");
  if (final->get_MaxArgumentCount() > 2)
    throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_ERROR, name, u"More than two args in final-function");
}

void Node_UDF_Aggr_Create::Execute(SqlEnvironment& environment, Node_Explain*) {
  StWarningsModeSaver const quiet;
  Database_imp& database = NativeDatabase(environment);
  smart_ptr<I_UDF_Aggr> old = database.get_UDF_Aggr(mName);
  if (old && !mOrReplace) throw xUDF_AggrError(ERR_AGGR_FUNCTION_NAME_NOT_UNIQUE, mName.c_str());
  String const text = OwnDefinitionText(environment, "CREATE AGGREGATE", [this](I_SqlNode& parsed) {
    auto const* own = dynamic_cast<Node_UDF_Aggr_Create const*>(&parsed);
    return own && own->mName == mName;
  });
  environment.mQueryText = text;
  // The replaced aggregate comes back when the new one cannot be made.
  smart_ptr<UDF_Aggr_Description> oldDescription;
  String oldText;
  if (old) {
    auto* stored = dynamic_cast<UDF_Aggr*>(old.get());
    if (!stored) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Replacing an aggregate of this kind");
    oldDescription = stored->get_StoredDescription();
    oldText = stored->get_Text();
    database.DropUDF_Aggr(old);
  }
  smart_ptr<I_UDF_Aggr> made;
  try {
    made = database.CreateUDF_Aggr(mName, text, mDescription);
  } catch (xException const&) {
    if (old) database.CreateUDF_Aggr(mName, oldText, oldDescription);
    throw;
  }
  if (made) made->BindFunctions();
  NoteAggregateChange(database, made, old);
}

void Node_UDF_Aggr_Drop::Print(I_OStream& stream) {
  PrintNodeText(stream, "UDF_AggrDrop");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  if (mIfExists) PrintNodeText(stream, "IfExists = 1");
  stream.IndentLeft();
}

void Node_UDF_Aggr_Drop::Execute(SqlEnvironment& environment, Node_Explain*) {
  StWarningsModeSaver const quiet;
  Database_imp& database = NativeDatabase(environment);
  smart_ptr<I_UDF_Aggr> aggregate = database.get_UDF_Aggr(mName);
  if (!aggregate) {
    if (mIfExists) return;
    throw xUDF_AggrError(ERR_AGGR_FUNCTION_NOT_FOUND, mName.c_str());
  }
  database.DropUDF_Aggr(aggregate);
  NoteAggregateChange(database, nullptr, aggregate);
}

smart_ptr<SqlNode> CreateNode_UDF_Aggr_Create(std::string const& name, bool orReplace,
                                              std::vector<AggrDefElement> elements) {
  return smart_ptr<SqlNode>(new Node_UDF_Aggr_Create(StatementText(name), orReplace, std::move(elements)));
}

AggrDefElement MakeAggrDefElement(std::string const& name, smart_ptr<I_ENode> value) {
  return AggrDefElement{StatementText(name), std::move(value)};
}

smart_ptr<SqlNode> CreateNode_UDF_Aggr_Drop(std::string const& name, bool ifExists) {
  return smart_ptr<SqlNode>(new Node_UDF_Aggr_Drop(StatementText(name), ifExists));
}

}  // namespace tqr::zsql
