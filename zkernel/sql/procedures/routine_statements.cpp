#include "zkernel/sql/procedures/routine_statements.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/constraints/constraint_check.h"
#include "zkernel/catalog/database/database_attachments.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/objects/stored_procedure.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/value_to_enode.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/expressions/type_nodes/enode_typedef.h"
#include "zkernel/sql/expressions/variables/declared_value.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zkernel/sql/functions/system/enode_func_udf.h"
#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/procedures/builtin_procedures.h"
#include "zkernel/sql/procedures/definition_text.h"
#include "zkernel/sql/procedures/procedure_jumps.h"
#include "zkernel/sql/procedures/variable_statements.h"
#include "zkernel/sql/properties/global_switches.h"
#include "zkernel/sql/properties/kept_properties.h"
#include "zkernel/sql/scripts/script_runner.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/sessions/sql_parser_pool.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/statements/tree_clone_producer.h"
#include "zshared/foundation/enums/enum_names.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

// A function's prepared body, kept from one call to the next while
// UDFReusableTreeOptimisation is on; the database drops it when it resets
// its reusable trees, and so does the body's own end.
class ReusableRoutineTree final : public UnknownImpl<I_ReusableTree> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{kIID_Unknown, 0}, {0, 0}};
    return kTable;
  }
  void ResetReusableTree() override { mBody = nullptr; }

  smart_ptr<Node_Block> mBody;
  // The database's schema as the body was prepared for it: any change of
  // the schema since (a table dropped and made again, say) asks for a body
  // prepared afresh.
  uint64_t mSchemaStamp = 0;
  // A call runs the tree: a call it makes of the same function (recursion)
  // takes a body of its own.
  bool mBusy = false;
};

// What a stored procedure keeps of its compiled text: the producer of its
// body block, which never runs itself.
class KeptRoutineBody final : public UnknownImpl<tqr::I_SqlNode> {
 public:
  explicit KeptRoutineBody(smart_ptr<SqlTreeCloneProducer> producer) : mProducer(std::move(producer)) {}
  ~KeptRoutineBody() override {
    if (mReusable) mReusable->ResetReusableTree();
  }
  KeptRoutineBody(KeptRoutineBody const&) = delete;
  KeptRoutineBody& operator=(KeptRoutineBody const&) = delete;
  ReusableRoutineTree& get_Reusable() {
    if (!mReusable) mReusable = new ReusableRoutineTree();
    return *mReusable;
  }
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{kIID_Unknown, 0}, {0, 0}};
    return kTable;
  }
  void Run(void*) override {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Running a routine without CALL");
  }
  smart_ptr<Node_Block> CloneBody() const {
    smart_ptr<zsql::I_SqlNode> copy = mProducer ? mProducer->CloneTree() : nullptr;
    return smart_ptr<Node_Block>(dynamic_cast<Node_Block*>(copy.get()));
  }
  // True once: for the first prepared body, whose parameter counts and used
  // objects the procedure then takes.
  bool TakeFirstPrepared() { return !std::exchange(mPrepared, true); }
  void put_Prepared() { mPrepared = true; }

 private:
  smart_ptr<SqlTreeCloneProducer> mProducer;
  bool mPrepared = false;
  smart_ptr<ReusableRoutineTree> mReusable;
};

// The kind under which a procedure registers what its body uses.
constexpr int32_t kRoutineBodyUse = 1;

thread_local uint32_t tRoutineCallDepth = 0;

I_DatabaseEx* DatabaseOf(SqlEnvironment const& environment) {
  return environment.mSqlDatabase ? environment.mSqlDatabase->get_DatabaseObject() : nullptr;
}

void RegisterUsedObjects(I_StoredProcedure& procedure, SqlEnvironment const& environment) {
  auto* consumer = dynamic_cast<Consumer_Imp*>(&procedure);
  if (!consumer) return;
  consumer->DropUsed(kRoutineBodyUse);
  for (I_Goods* goods : environment.get_GoodsUsed()) {
    // A routine that calls itself does not use itself.
    if (!goods || static_cast<I_Unknown*>(goods) == static_cast<I_Unknown*>(&procedure)) continue;
    consumer->RegisterUsed(smart_ptr<I_Unknown>(goods), kRoutineBodyUse);
  }
}

// What a statement of the body prepared at its run uses: the procedure's
// too, as what the rest of the body uses since it was prepared.
StLateUses::Receiver LateUsesOf(I_StoredProcedure& procedure) {
  return [&procedure](I_Goods& goods) {
    auto* consumer = dynamic_cast<Consumer_Imp*>(&procedure);
    if (!consumer || static_cast<I_Unknown*>(&goods) == static_cast<I_Unknown*>(&procedure)) return;
    consumer->RegisterUsed(smart_ptr<I_Unknown>(&goods), kRoutineBodyUse);
  };
}

// A routine's definition as it stands, with the properties set on it,
// enough to define it again: what a replacement that fails brings back,
// and so does a failing statement around the DROP or CREATE that changed
// it.
struct KeptRoutine {
  String name;
  String text;
  SP_Language language = kSP_SQL;
  bool isFunction = false;
  int32_t level = 1;
  int32_t length = 0;
  MakeFuncDesc entry;
  bool hadEntry = false;
  KeptProperties properties;
};

String CatalogKeyOf(String const& name) {
  String key = name;
  key.toLower();
  return key;
}

KeptRoutine KeepRoutine(I_DatabaseEx& database, I_StoredProcedure& routine) {
  KeptRoutine kept;
  kept.name = routine.get_Name();
  kept.text = routine.get_Text();
  kept.language = routine.get_Language();
  kept.isFunction = routine.get_IsUDF();
  kept.level = routine.get_DeterministicLevel();
  kept.length = routine.get_UDFResultLength();
  auto const found = database.get_Functions().find(CatalogKeyOf(kept.name));
  if (kept.isFunction && found != database.get_Functions().end()) {
    kept.entry = found->second;
    kept.hadEntry = true;
  }
  kept.properties = KeepUserProperties(&routine);
  return kept;
}

// Defines the kept routine again, with its catalog entry and its
// properties, unless its name is taken; its body compiles at its next
// call.
void RestoreRoutine(I_DatabaseEx& database, KeptRoutine const& kept) {
  if (database.get_Procedure(kept.name)) return;
  smart_ptr<I_StoredProcedure> back =
      database.CreateStoredProcedure(kept.name, kept.text, nullptr, kept.language);
  if (kept.isFunction) {
    back->put_IsUDF(true);
    back->put_DeterministicLevel(kept.level);
    if (kept.length != 0) back->put_UDFResultLength(kept.length);
    if (kept.hadEntry) database.get_Functions()[CatalogKeyOf(kept.name)] = kept.entry;
  }
  GiveUserProperties(back.get(), kept.properties);
}

// A routine whose calls reach the routine that is to be dropped or
// replaced: its key in the catalog, its name for a message, and the calls
// its body makes, unknown when it does not prepare now.
struct ReachingRoutine {
  String key;
  String name;
  std::optional<std::vector<CalledRoutine>> called;
};
using ReachingRoutines = std::vector<ReachingRoutine>;

// Whether a bare name may go on over the unit: a letter, digit, '_', '@'
// or '$'. A name never starts at one, nor just after a '#' (a name of its
// own starts there); a digit before it is taken as a boundary, as a number
// may end there. Other units, quotes and letters beyond ASCII included,
// are taken as boundaries: a name beside one counts as named, which at
// worst costs a preparation.
bool ContinuesName(char16_t unit) {
  return (unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9') || unit == u'_' || unit == u'@' ||
         unit == u'$';
}
bool GoesOnBefore(char16_t unit) {
  return (unit >= u'a' && unit <= u'z') || unit == u'_' || unit == u'@' || unit == u'$' || unit == u'#';
}

// Whether the lowered text has the lowered name as a whole name, bare or
// quoted: a body that holds it only inside a longer name (a short name
// sits in nearly every keyword) cannot call it and is not prepared. A
// name with a quote of its own is written with the quote doubled, so any
// text may name it.
bool NamesWord(std::u16string_view text, std::u16string_view name) {
  if (name.find_first_of(u"\"`") != std::u16string_view::npos) return true;
  for (size_t at = text.find(name); at != std::u16string_view::npos; at = text.find(name, at + 1)) {
    size_t const end = at + name.size();
    if ((at == 0 || !GoesOnBefore(text[at - 1])) && (end == text.size() || !ContinuesName(text[end])))
      return true;
  }
  return false;
}

bool NamesAny(String const& text, ReachingRoutines const& reaching) {
  String lowered = text;
  lowered.toLower();
  return std::any_of(reaching.begin(), reaching.end(), [&lowered](ReachingRoutine const& routine) {
    return NamesWord(lowered.view(), routine.key.view());
  });
}

ReachingRoutine const* FirstReached(std::vector<CalledRoutine> const& called,
                                    ReachingRoutines const& reaching) {
  for (CalledRoutine const& call : called) {
    String const key = CatalogKeyOf(call.name);
    for (ReachingRoutine const& routine : reaching)
      if (routine.key == key) return &routine;
  }
  return nullptr;
}

// Whether what replaces the routine takes a call of it that gives so many
// arguments; empty for a drop, which takes none.
using TakesCall = std::function<bool(uint32_t argumentCount)>;

// Of the routines the calls call, the first whose calls reach a call of the
// routine that is to go (the first of `reaching`) that `takes` does not
// take, itself when the calls make one; null when there is none. A routine
// whose body does not prepare now may call it once it prepares again: for a
// drop it reaches it, for a replacement its calls are not known. `seen`
// marks the routines of `reaching` looked through.
ReachingRoutine const* UntakenThrough(std::vector<CalledRoutine> const& calls,
                                      ReachingRoutines const& reaching, TakesCall const& takes,
                                      std::vector<bool>& seen) {
  for (CalledRoutine const& call : calls) {
    String const key = CatalogKeyOf(call.name);
    if (key == reaching.front().key) {
      if (!takes || !takes(call.argumentCount)) return &reaching.front();
      continue;
    }
    for (size_t i = 1; i < reaching.size(); ++i) {
      ReachingRoutine const& routine = reaching[i];
      if (routine.key != key || seen[i]) continue;
      seen[i] = true;
      if (routine.called ? UntakenThrough(*routine.called, reaching, takes, seen) != nullptr : !takes)
        return &routine;
    }
  }
  return nullptr;
}

// Which of the routines the text of a table's check, formula or default
// calls that reaches an untaken call: the text compiled over the table
// tells the calls it makes. A text that does not compile calls nothing, as
// its check does not load and its field computes nothing.
ReachingRoutine const* CalledByText(I_Table& table, String const& text, ReachingRoutines const& reaching,
                                    TakesCall const& takes) {
  if (!NamesAny(text, reaching)) return nullptr;
  std::vector<CalledRoutine> called;
  {
    StCalledFunctions const collecting(called);
    std::vector<I_Goods*> used;
    try {
      CompileTableExpression(table, used, text);
    } catch (xException const&) {
      return nullptr;
    }
  }
  std::vector<bool> seen(reaching.size());
  return UntakenThrough(called, reaching, takes, seen);
}

// The calls that a stored SQL routine's body makes, as preparing it tells
// them; none when it does not prepare now.
std::optional<std::vector<CalledRoutine>> CalledByBody(I_SqlDatabaseEx* sql, I_StoredProcedure& routine) {
  std::vector<CalledRoutine> called;
  try {
    StCalledFunctions const collecting(called);
    SqlEnvironment scratch(sql, String(), nullptr, nullptr);
    ObtainRoutineBody(scratch, routine);
  } catch (xException const&) {
    return std::nullopt;
  }
  return called;
}

// The routine and every stored routine whose body calls it, directly or
// through other routines: a check or field that calls any of them cannot
// do without it. A body that does not prepare now is taken to call what
// its text names, as it may once it prepares again.
ReachingRoutines RoutinesReaching(SqlEnvironment& environment, I_DatabaseEx& database, String const& name) {
  ReachingRoutines reaching{{CatalogKeyOf(name), name, std::nullopt}};
  // Per routine, by position: whether it is among them, and what its body
  // calls once read.
  struct Body {
    bool reaches = false;
    bool read = false;
    std::optional<std::vector<CalledRoutine>> called;
  };
  std::vector<Body> bodies(database.get_ProcedureCount());
  for (bool grew = true; grew;) {
    grew = false;
    for (uint32_t i = 1; i <= bodies.size(); ++i) {
      Body& body = bodies[i - 1];
      smart_ptr<I_StoredProcedure> const routine = database.get_Procedure(i);
      if (body.reaches || !routine || routine->get_Language() != kSP_SQL) continue;
      String const key = CatalogKeyOf(routine->get_Name());
      if (key == reaching.front().key || !NamesAny(routine->get_Text(), reaching)) continue;
      if (!std::exchange(body.read, true)) body.called = CalledByBody(environment.mSqlDatabase, *routine);
      if (body.called && !FirstReached(*body.called, reaching)) continue;
      body.reaches = true;
      reaching.push_back({key, routine->get_Name(), body.called});
      grew = true;
    }
  }
  return reaching;
}

std::string UserOf(std::string user, ReachingRoutine const& called, ReachingRoutines const& reaching) {
  if (&called != &reaching.front())
    user += std::string(" through routine '") + called.name.getBufferUtf8() + "'";
  return user;
}

// The check or field of the table whose calls, itself or through other
// routines, reach an untaken call of the routine, named for a message;
// empty when none does.
std::string CallerOf(I_Table& table, ReachingRoutines const& reaching, TakesCall const& takes) {
  if (auto* constraints = static_cast<I_Constrainable*>(table.QueryInterface(I_Constrainable::kInterfaceId)))
    for (uint16_t position = 1; position <= constraints->get_ConstraintCount(); ++position)
      if (auto const* check =
              dynamic_cast<Constraint_Check_Imp const*>(constraints->get_ConstraintAt(position)))
        if (ReachingRoutine const* called = CalledByText(table, check->get_CheckText(), reaching, takes))
          return UserOf("constraint '" +
                            std::string(constraints->get_ConstraintAt(position)->get_Name().getBufferUtf8()) +
                            "' of table '" + table.get_Name().getBufferUtf8() + "'",
                        *called, reaching);
  for (uint16_t position = 1; position <= table.get_FieldCount(); ++position) {
    smart_ptr<I_Field> const field = table.get_Field(position);
    if (!field) continue;
    ReachingRoutine const* called = CalledByText(table, field->get_MethodText(), reaching, takes);
    if (!called) called = CalledByText(table, field->get_DefaultExpression(), reaching, takes);
    if (called)
      return UserOf("field '" + std::string(table.get_Name().getBufferUtf8()) + "." +
                        field->get_Name().getBufferUtf8() + "'",
                    *called, reaching);
  }
  return std::string();
}

// A routine that a table's check or field calls by name, or through the
// routines it calls, stays, and is replaced only by one that takes their
// calls (`takes`): without it the check, once the database is opened
// again, would not load or would no longer hold, and the field would read
// NULL. What they call is read from their texts, as they call it by name
// whichever routine bears it. The first check or field of the database's
// tables whose calls reach an untaken call, named for a message; empty when
// none does.
std::string TableCallerOf(SqlEnvironment& environment, I_DatabaseEx& database, String const& name,
                          TakesCall const& takes) {
  ReachingRoutines const reaching = RoutinesReaching(environment, database, name);
  for (uint32_t i = 1; i <= database.get_TableCount(); ++i)
    if (smart_ptr<I_Table> const table = database.get_Table(i))
      if (std::string user = CallerOf(*table, reaching, takes); !user.empty()) return user;
  return std::string();
}

void RefuseLossOfReachedRoutine(SqlEnvironment& environment, I_DatabaseEx& database, String const& name,
                                TakesCall const& takes = {}) {
  if (std::string const user = TableCallerOf(environment, database, name, takes); !user.empty())
    throw xUDFError(ERR_UDF_IN_USE, name.getBufferUtf8(), user);
}

// A routine's parameters as a call binds its arguments to them
// (Node_Block::BindArguments): by position, a missing argument taking the
// default; a procedure-language body without parameters ignores the
// arguments, a script counts them also then.
struct RoutineParameters {
  std::vector<ENode_ParameterDef const*> list;
  bool ignoresArguments = false;
};

RoutineParameters ParametersOf(Node_Procedure_Def const& definition) {
  RoutineParameters parameters;
  Node_Block const* body = definition.get_Body();
  Environment::ParameterDefs const* variables = body ? body->get_Variables() : nullptr;
  uint32_t const count = variables ? std::min(body->get_ParameterCount(), variables->get_Count()) : 0;
  for (uint32_t i = 1; i <= count; ++i) parameters.list.push_back(variables->get_ItemAt(i).get());
  parameters.ignoresArguments = count == 0 && definition.get_Language() == kSP_SQL;
  return parameters;
}

// Whether two declared types are one: a user type by its name, as the one
// side may be resolved and the other not yet.
bool SameType(I_ENode const* one, I_ENode const* other) {
  auto const* a = dynamic_cast<ENode_TypeDef const*>(one);
  auto const* b = dynamic_cast<ENode_TypeDef const*>(other);
  if (!a || !b) return a == b;
  if (a->mArrayItemsCount != b->mArrayItemsCount) return false;
  if (a->mUserTypeName.length() != 0 || b->mUserTypeName.length() != 0)
    return CatalogKeyOf(a->mUserTypeName) == CatalogKeyOf(b->mUserTypeName);
  return a->mDataType == b->mDataType && a->mLength == b->mLength && a->mPrecision == b->mPrecision &&
         a->mScale == b->mScale && a->mTimeZone == b->mTimeZone;
}

bool SameParameter(ENode_ParameterDef const& one, ENode_ParameterDef const& other) {
  return one.get_Kind() == other.get_Kind() && SameType(one.get_TypeDefinition(), other.get_TypeDefinition());
}

bool Binds(RoutineParameters const& parameters, uint32_t count) {
  if (parameters.ignoresArguments) return true;
  if (count > parameters.list.size()) return false;
  return std::all_of(parameters.list.begin() + count, parameters.list.end(),
                     [](ENode_ParameterDef const* parameter) { return parameter->get_DefaultExpression(); });
}

// Whether the new parameters bind a call of so many arguments as the old
// ones did: each argument to a parameter of the same type and direction. A
// call that did not bind before may be mended.
bool TakesAsBefore(RoutineParameters const& before, RoutineParameters const& now, uint32_t count) {
  if (!Binds(before, count)) return true;
  if (!Binds(now, count)) return false;
  uint32_t const bound = before.ignoresArguments ? 0 : count;
  if (bound != (now.ignoresArguments ? 0 : count)) return false;
  for (uint32_t i = 0; i < bound; ++i)
    if (!SameParameter(*before.list[i], *now.list[i])) return false;
  return true;
}

// Whether every call binds to the new parameters as to the old ones.
bool SameParameters(RoutineParameters const& before, RoutineParameters const& now) {
  if (before.ignoresArguments != now.ignoresArguments || before.list.size() != now.list.size()) return false;
  for (size_t i = 0; i < before.list.size(); ++i)
    if (!SameParameter(*before.list[i], *now.list[i]) ||
        !before.list[i]->get_DefaultExpression() != !now.list[i]->get_DefaultExpression())
      return false;
  return true;
}

// The procedure's text parsed into its definition, unprepared.
smart_ptr<Node_Procedure_Def> ParsedDefinitionOf(I_SqlDatabaseEx* database, I_StoredProcedure& procedure) {
  smart_ptr<I_SqlNode> parsed;
  {
    StSqlParserLease parser;
    parsed = parser->ParseSingleCommand(database, procedure.get_Text());
  }
  smart_ptr<Node_Procedure_Def> definition(dynamic_cast<Node_Procedure_Def*>(parsed.get()));
  if (!definition)
    throw xZSQL_Semantic(ERR_INVALID_OBJECT, procedure.get_Name().c_str(), procedure.get_Text().c_str());
  return definition;
}

// A replacement of a routine that a table's check or field reaches keeps
// taking the calls they make. A stored definition that does not parse
// took no call.
void RefuseReplacementOfReachedRoutine(SqlEnvironment& environment, I_DatabaseEx& database,
                                       I_StoredProcedure& old, Node_Procedure_Def const& made) {
  smart_ptr<Node_Procedure_Def> stored;
  try {
    stored = ParsedDefinitionOf(environment.mSqlDatabase, old);
  } catch (xException const&) {
    return;
  }
  RoutineParameters const before = ParametersOf(*stored);
  RoutineParameters const now = ParametersOf(made);
  if (SameParameters(before, now)) return;
  RefuseLossOfReachedRoutine(environment, database, old.get_Name(),
                             [&](uint32_t count) { return TakesAsBefore(before, now, count); });
}

// A routine statement that a function or a trigger ran inside another
// statement: when that one fails, `made` (the routine it defined) goes,
// then `old` (the one it dropped or replaced) comes back.
void NoteRoutineChange(I_DatabaseEx& database, smart_ptr<I_StoredProcedure> made,
                       std::optional<KeptRoutine> old) {
  StStatementUndo::NoteSchemaChange(&database, [database = smart_ptr<I_DatabaseEx>(&database),
                                                made = std::move(made), old = std::move(old)] {
    StGlobalEngineLock lock;
    // By name: a later statement taken back first made again what it had
    // replaced, as a new object.
    if (smart_ptr<I_StoredProcedure> current = made ? database->get_Procedure(made->get_Name()) : nullptr) {
      if (current->get_IsUDF()) UnregisterFunction(*database, current->get_Name());
      database->DropStoredProcedure(current.get());
    }
    if (old) RestoreRoutine(*database, *old);
  });
}

// The result kind of a constant of the return type.
I_ENode::ResultType ReturnResultType(ENode_TypeDef const& type, String const& name) {
  DeclaredType declared;
  declared.typeCode = type.mDataType;
  declared.length = type.mLength;
  declared.userType = type.get_UserType();
  declared.arraySize = type.mArrayItemsCount;
  // An array type's constant is an array, not one of its items.
  uint32_t const code = declared.arraySize != 0 ? kTypeArray : declared.typeCode;
  smart_ptr<I_ENode> constant;
  try {
    constant = MakeENodeFromValue(nullptr, &declared, declared.userType, code);
  } catch (xFeatureError const&) {
    // A type no constant stands for is a return type no function can have.
    throw xUDFError(ERR_UDF_NOT_SUPPORTED_RETURN_TYPE, name.c_str());
  }
  if (!constant) throw xUDFError(ERR_UDF_NOT_SUPPORTED_RETURN_TYPE, name.c_str());
  return constant->get_ResultType();
}

// Enters the function's calls in the catalogue, with the items of an array
// result.
bool RegisterUserFunction(String const& name, FuncNodeMaker maker, ENode_TypeDef const& returns,
                          FuncMap& functions) {
  ReturnedItems const items = ReturnedItemsOf(returns);
  return RegisterFunc(name, maker, functions, items.kind, items.count);
}

bool IsScriptLanguage(SP_Language language) {
  return language == kSP_Python || language == kSP_JS;
}

[[noreturn]] void RefuseLanguage(SP_Language language) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, language == kSP_Python ? "Python SP/UDF"
                                                 : language == kSP_JS   ? "JS SP/UDF"
                                                                        : "Extension SP/UDF");
}

bool IsListedWithoutReturnType(I_DatabaseEx& database, String const& name) {
  String const key = CatalogKeyOf(name);
  smart_ptr<I_FuncNode> const call = MakeFuncFromMap(key, database.get_Functions());
  auto const* udf = dynamic_cast<ENode_Func_UDF const*>(call.get());
  return udf && udf->get_ResultType() == I_ENode::kResult_NULL;
}

// The catalog entry of a compiled function takes its return type; when that
// fails the entry stays as it was.
void RefreshFunctionEntry(I_DatabaseEx& database, Node_Procedure_Def const& definition) {
  String const key = CatalogKeyOf(definition.get_Name());
  FuncMap& functions = database.get_Functions();
  auto const found = functions.find(key);
  if (found == functions.end()) return;
  MakeFuncDesc const kept = found->second;
  functions.erase(found);
  try {
    definition.RegisterDefinition(database);
  } catch (xException const&) {
    functions[key] = kept;
    throw;
  }
}

// Parses the procedure's text into its definition; the body's producer goes
// into the procedure.
smart_ptr<KeptRoutineBody> CompileRoutine(I_SqlDatabaseEx* database, I_StoredProcedure& procedure) {
  auto const parse = [&] {
    smart_ptr<Node_Procedure_Def> definition = ParsedDefinitionOf(database, procedure);
    if (!definition->get_Body())
      throw xZSQL_Semantic(ERR_INVALID_OBJECT, procedure.get_Name().c_str(), procedure.get_Text().c_str());
    return definition;
  };
  smart_ptr<Node_Procedure_Def> definition = parse();
  if (I_DatabaseEx* kernel = database ? database->get_DatabaseObject() : nullptr) {
    if (definition->get_IsFunction()) {
      // An opened database lists its stored functions without their return
      // types until their bodies are read: a call of the function in its own
      // body, read then, would give no value. It is read again once typed.
      bool const untyped = IsListedWithoutReturnType(*kernel, procedure.get_Name());
      RefreshFunctionEntry(*kernel, *definition);
      if (untyped) definition = parse();
    }
  }
  smart_ptr<KeptRoutineBody> kept(new KeptRoutineBody(
      SqlTreeCloneProducer::MakeProducer(true, smart_ptr<I_SqlNode>(definition->get_Body()))));
  procedure.put_SqlNode(smart_ptr<tqr::I_SqlNode>(kept.get()));
  return kept;
}

// What a Python or JavaScript routine keeps of its text: the parsed
// definition, which every call reads and none changes.
class KeptScriptDefinition final : public UnknownImpl<tqr::I_SqlNode> {
 public:
  explicit KeptScriptDefinition(smart_ptr<Node_Procedure_Def> definition)
      : mDefinition(std::move(definition)) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{kIID_Unknown, 0}, {0, 0}};
    return kTable;
  }
  void Run(void*) override {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Running a routine without CALL");
  }
  smart_ptr<Node_Procedure_Def> const& get_Definition() const { return mDefinition; }

 private:
  smart_ptr<Node_Procedure_Def> mDefinition;
};

smart_ptr<Node_Procedure_Def> ScriptDefinitionOf(SqlEnvironment& environment, I_StoredProcedure& procedure) {
  smart_ptr<tqr::I_SqlNode> compiled = procedure.get_SqlNode();
  if (auto* kept = dynamic_cast<KeptScriptDefinition*>(compiled.get())) return kept->get_Definition();
  smart_ptr<Node_Procedure_Def> definition = ParsedDefinitionOf(environment.mSqlDatabase, procedure);
  if (!definition->get_Source())
    throw xZSQL_Semantic(ERR_INVALID_OBJECT, procedure.get_Name().c_str(), procedure.get_Text().c_str());
  definition->PreprocessSql(environment);
  if (Node_Block const* holder = definition->get_Body()) {
    procedure.SetArgumentCounts(holder->get_RequiredParameterCount(), holder->get_TotalParameterCount());
    procedure.put_Signature(holder->get_ParameterSignature());
  }
  procedure.put_SqlNode(smart_ptr<tqr::I_SqlNode>(new KeptScriptDefinition(definition)));
  return definition;
}

uint32_t ValueTypeOf(I_ENode const* type) {
  auto const* definition = dynamic_cast<ENode_TypeDef const*>(type);
  return definition ? static_cast<uint32_t>(definition->mDataType) : 0;
}

// The value of a function (ENode_Null for none); a procedure's cursor goes
// to the environment.
smart_ptr<I_ENode> RunScriptRoutine(SqlEnvironment& environment, I_StoredProcedure& procedure,
                                    ArrayOfENodes const* arguments) {
  CheckScriptLanguageAllowed(procedure.get_Language());
  smart_ptr<Node_Procedure_Def> definition = ScriptDefinitionOf(environment, procedure);
  ScriptRoutine routine;
  routine.language = procedure.get_Language();
  routine.isFunction = definition->get_IsFunction();
  Node_Block const* holder = definition->get_Body();
  Environment::ParameterDefs const* parameters = holder ? holder->get_Variables() : nullptr;
  for (uint32_t i = 1; parameters && i <= parameters->get_Count(); ++i) {
    ENode_ParameterDef const* parameter = parameters->get_ItemAt(i).get();
    ScriptParameter made;
    made.name = parameter->get_Name();
    made.direction = static_cast<ScriptParameter::Direction>(parameter->get_Kind());
    made.defaultValue = smart_ptr<I_ENode>(parameter->get_DefaultExpression());
    made.valueType = ValueTypeOf(parameter->get_TypeDefinition());
    routine.parameters.push_back(std::move(made));
  }
  routine.source = definition->get_Source()->get_String(0, -1);
  routine.returnType = ValueTypeOf(definition->get_ReturnType());
  return RunScriptProcedure(environment, routine, arguments);
}

}  // namespace

bool TablesCallRoutine(SqlEnvironment& environment, I_DatabaseEx& database, String const& name) {
  return !TableCallerOf(environment, database, name, {}).empty();
}

bool LazySqlCompilation() {
  I_ClientHandler* handler = GetClientContext()->ClientHandler;
  return handler ? handler->get_LazySQLCompilation() : gLazySQLCompilation;
}

// ---- call depth

StRoutineCallDepth::StRoutineCallDepth() {
  if (tRoutineCallDepth >= kMaxDepth)
    throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "Routine calls nested deeper than 64");
  ++tRoutineCallDepth;
}

StRoutineCallDepth::~StRoutineCallDepth() {
  --tRoutineCallDepth;
}

uint32_t StRoutineCallDepth::get_Depth() {
  return tRoutineCallDepth;
}

// ---- lookup and bodies

smart_ptr<I_StoredProcedure> FindProcedure(SqlEnvironment& environment, String const& name) {
  I_DatabaseEx* database = DatabaseOf(environment);
  if (!database) return nullptr;
  StWarningsModeSaver quiet(0);
  return database->get_Procedure(name);
}

namespace {

smart_ptr<KeptRoutineBody> KeptBodyOf(SqlEnvironment& environment, I_StoredProcedure& procedure) {
  if (procedure.get_Language() != kSP_SQL) RefuseLanguage(procedure.get_Language());
  smart_ptr<tqr::I_SqlNode> compiled = procedure.get_SqlNode();
  smart_ptr<KeptRoutineBody> kept(dynamic_cast<KeptRoutineBody*>(compiled.get()));
  return kept ? kept : CompileRoutine(environment.mSqlDatabase, procedure);
}

// A function's prepared body may serve its next calls when its database
// keeps a schema and everything the function uses stays: a temporary
// object (table, field, view, sequence, link...) may be another one at the
// next call. Another routine always may; the test stops at the first miss.
bool MayReuseTree(I_DatabaseEx& database, I_StoredProcedure& function) {
  if (!database.get_Schema()) return false;
  auto* consumer = dynamic_cast<Consumer_Imp*>(&function);
  if (!consumer) return false;
  for (uint32_t n = consumer->get_GoodsCount(); n >= 1; --n) {
    I_Goods* goods = consumer->get_Goods(n);
    if (!goods || goods->QueryInterface(I_StoredProcedure::kInterfaceId)) continue;
    auto const* stored = dynamic_cast<I_SchemaStorable_Impl const*>(goods);
    if (stored && !stored->get_IsPersistent()) return false;
  }
  return true;
}

}  // namespace

smart_ptr<Node_Block> ObtainRoutineBody(SqlEnvironment& environment, I_StoredProcedure& procedure) {
  smart_ptr<KeptRoutineBody> kept = KeptBodyOf(environment, procedure);
  smart_ptr<Node_Block> body = kept->CloneBody();
  if (!body)
    throw xZSQL_Semantic(ERR_INVALID_OBJECT, procedure.get_Name().c_str(), procedure.get_Text().c_str());
  body->PreprocessSql(environment);
  // A body compiled now, or created without being prepared (lazy
  // compilation), is counted at its first call.
  if (kept->TakeFirstPrepared()) {
    procedure.SetArgumentCounts(body->get_RequiredParameterCount(), body->get_TotalParameterCount());
    procedure.put_Signature(body->get_ParameterSignature());
    RegisterUsedObjects(procedure, environment);
  }
  return body;
}

void PrepareStoredFunction(I_DatabaseEx& database, I_StoredProcedure& function) {
  auto* sql = dynamic_cast<I_SqlDatabaseEx*>(&database);
  if (!sql || function.get_Language() != kSP_SQL) return;
  SetCurrentDb(&database);
  // With lazy compilation a body is prepared at its first call, as after
  // its CREATE; a function still takes its return type now.
  if (LazySqlCompilation()) {
    if (!function.get_SqlNode()) CompileRoutine(sql, function);
    return;
  }
  // The prepared body, kept by nobody: preparing it registers what the
  // routine uses, as at its CREATE.
  SqlEnvironment environment(sql, String(), nullptr, nullptr);
  ObtainRoutineBody(environment, function);
}

void InstallProcedureHooks() {
  if (!pUDF_Execute) pUDF_Execute = &ExecuteStoredFunction;
  if (!pUDF_Prepare) pUDF_Prepare = &PrepareStoredFunction;
  ProcedurePrepareHook& hook = GetProcedurePrepareHook();
  if (hook) return;
  hook = [](I_DatabaseEx& database, I_StoredProcedure& procedure) -> smart_ptr<tqr::I_SqlNode> {
    auto* sql = dynamic_cast<I_SqlDatabaseEx*>(&database);
    if (!sql || procedure.get_Language() != kSP_SQL) return nullptr;
    return smart_ptr<tqr::I_SqlNode>(CompileRoutine(sql, procedure).get());
  };
}

// ---- CREATE PROCEDURE

Node_Procedure_Def::Node_Procedure_Def(String name, bool orReplace,
                                       smart_ptr<Environment::ParameterDefs> parameters,
                                       smart_ptr<Node_Block> body, SP_Language language)
    : mName(std::move(name)), mOrReplace(orReplace), mBody(std::move(body)), mLanguage(language) {
  // A copy's body brings its parameters along.
  if (mBody && parameters) mBody->put_Parameters(std::move(parameters));
}

smart_ptr<I_Node> Node_Procedure_Def::Clone() const {
  smart_ptr<Node_Block> body;
  GetNodeCloneRegistries().CloneParsedNode(body, mBody.get());
  smart_ptr<Node_Procedure_Def> clone(new Node_Procedure_Def(mName, mOrReplace, nullptr, body, mLanguage));
  if (mReturnType) {
    smart_ptr<ENode_TypeDef> type;
    GetNodeCloneRegistries().CloneENode(type, mReturnType.get());
    clone->put_Returns(type, mVolatility);
  }
  if (mSource) {
    smart_ptr<I_ENode> source;
    GetNodeCloneRegistries().CloneENode(source, mSource.get());
    clone->put_Source(source);
  }
  return clone;
}

void Node_Procedure_Def::Print(I_OStream& stream) {
  PrintNodeText(stream, get_IsFunction() ? "FunctionCreate" : "ProcedureCreate");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  PrintNodeValue(stream, mOrReplace ? 1 : 0, "OrReplace");
  PrintParsedNode(stream, mReturnType.get());
  PrintParsedNode(stream, mBody.get());
  PrintParsedNode(stream, mSource.get());
  PrintNodeText(stream, SP_Language2String(mLanguage));
  stream.IndentLeft();
}

void Node_Procedure_Def::PreprocessSql(SqlEnvironment& environment) {
  if (IsScriptLanguage(mLanguage)) {
    // Nothing runs here: the parameters are checked and counted, the
    // source is stored as the statement's text.
    if (mBody) mBody->PreprocessSql(environment);
    if (mSource)
      if (smart_ptr<I_ENode> replacement = mSource->Preprocess(&environment)) mSource = replacement;
    if (mReturnType)
      if (smart_ptr<I_ENode> replacement = mReturnType->Preprocess(&environment))
        if (auto* type = dynamic_cast<ENode_TypeDef*>(replacement.get())) mReturnType = type;
    return;
  }
  if (mLanguage != kSP_SQL) RefuseLanguage(mLanguage);
  if (!mBody) return;
  mCompiled =
      new KeptRoutineBody(SqlTreeCloneProducer::MakeProducer(true, smart_ptr<I_SqlNode>(mBody.get())));
  if (mReturnType)
    if (smart_ptr<I_ENode> replacement = mReturnType->Preprocess(&environment))
      if (auto* type = dynamic_cast<ENode_TypeDef*>(replacement.get())) mReturnType = type;
  // A function's body may call the function, which exists only once the
  // CREATE has run: it is prepared there.
  if (!mReturnType && !LazySqlCompilation()) {
    mBody->PreprocessSql(environment);
    static_cast<KeptRoutineBody*>(mCompiled.get())->put_Prepared();
  }
}

void Node_Procedure_Def::put_Returns(smart_ptr<ENode_TypeDef> type, int32_t volatility) {
  mReturnType = std::move(type);
  mVolatility = volatility;
  if (mBody) mBody->put_ReturnType(DeclaredTypeOf(mReturnType.get()));
}

void Node_Procedure_Def::RegisterDefinition(I_DatabaseEx& database) const {
  if (!mReturnType) return;
  I_ENode::ResultType const resultType = ReturnResultType(*mReturnType, mName);
  FuncNodeMaker const maker = GetUserFunctionCreatorOfType(mReturnType->mDataType, resultType);
  if (!maker) throw xUDFError(ERR_UDF_NOT_SUPPORTED_RETURN_TYPE, mName.c_str());
  String const key = CatalogKeyOf(mName);
  if (gFuncMap.count(key) != 0 || !RegisterUserFunction(mName, maker, *mReturnType, database.get_Functions()))
    throw xUDFError(ERR_UDF_NAME_NOT_UNIQUE, mName.c_str());
}

smart_ptr<I_StoredProcedure> Node_Procedure_Def::CreateStored(SqlEnvironment& environment,
                                                              I_DatabaseEx& database, String const& text) {
  smart_ptr<I_StoredProcedure> made = database.CreateStoredProcedure(mName, text, mCompiled, mLanguage);
  if (mBody) {
    made->SetArgumentCounts(mBody->get_RequiredParameterCount(), mBody->get_TotalParameterCount());
    made->put_Signature(mBody->get_ParameterSignature());
  }
  made->put_IsUDF(get_IsFunction());
  if (get_IsFunction()) {
    made->put_DeterministicLevel(mVolatility);
    if (mReturnType->mLength != 0) made->put_UDFResultLength(static_cast<int32_t>(mReturnType->mLength));
  }
  RegisterUsedObjects(*made, environment);
  return made;
}

void Node_Procedure_Def::CreateProcedure(SqlEnvironment& environment, I_DatabaseEx& database,
                                         String const& text) {
  smart_ptr<I_StoredProcedure> old = database.get_Procedure(mName);
  std::optional<KeptRoutine> kept;
  if (old) {
    if (!mOrReplace) throw xStoredProcedureError(ERR_SP_NAME_NOT_UNIQUE, mName.c_str());
    if (old->get_IsUDF()) throw xStoredProcedureError(ERR_SP_CANT_BE_DROPPED_ERROR, mName.c_str());
    RefuseReplacementOfReachedRoutine(environment, database, *old, *this);
    kept = KeepRoutine(database, *old);
    database.DropStoredProcedure(old.get());
  }
  smart_ptr<I_StoredProcedure> made;
  try {
    made = CreateStored(environment, database, text);
  } catch (xException const&) {
    // The replaced procedure comes back: a failed replacement loses nothing.
    if (kept) RestoreRoutine(database, *kept);
    throw;
  }
  NoteRoutineChange(database, made, std::move(kept));
}

void Node_Procedure_Def::CreateFunction(SqlEnvironment& environment, I_DatabaseEx& database,
                                        String const& text) {
  smart_ptr<I_StoredProcedure> old = database.get_Procedure(mName);
  std::optional<KeptRoutine> kept;
  if (old) {
    if (!mOrReplace) throw xStoredProcedureError(ERR_SP_NAME_NOT_UNIQUE, mName.c_str());
    if (!old->get_IsUDF()) throw xUDFError(ERR_UDF_CANT_BE_DROPPED_ERROR, mName.c_str());
    RefuseReplacementOfReachedRoutine(environment, database, *old, *this);
    kept = KeepRoutine(database, *old);
    UnregisterFunction(database, mName);
    database.DropStoredProcedure(old.get());
  }
  smart_ptr<I_StoredProcedure> made;
  try {
    RegisterDefinition(database);
    try {
      made = CreateStored(environment, database, text);
      // The body's errors are the CREATE's, unless compilation waits for
      // the first call.
      auto* producer = dynamic_cast<KeptRoutineBody*>(mCompiled.get());
      if (producer && !LazySqlCompilation()) {
        producer->put_Prepared();
        smart_ptr<Node_Block> body = producer->CloneBody();
        if (body) {
          body->PreprocessSql(environment);
          // Its parameters are counted only now that it is prepared.
          made->SetArgumentCounts(body->get_RequiredParameterCount(), body->get_TotalParameterCount());
          made->put_Signature(body->get_ParameterSignature());
        }
        RegisterUsedObjects(*made, environment);
      }
    } catch (xException const&) {
      if (smart_ptr<I_StoredProcedure> failed = database.get_Procedure(mName))
        database.DropStoredProcedure(failed.get());
      UnregisterFunction(database, mName);
      throw;
    }
  } catch (xException const&) {
    // The replaced function comes back, with its catalog entry.
    if (kept) RestoreRoutine(database, *kept);
    throw;
  }
  NoteRoutineChange(database, made, std::move(kept));
}

void Node_Procedure_Def::Execute(SqlEnvironment& environment, Node_Explain*) {
  StWarningsModeSaver quiet(0);
  I_DatabaseEx* database = DatabaseOf(environment);
  if (!database) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Using without active database");
  String const text = OwnDefinitionText(
      environment, get_IsFunction() ? "CREATE FUNCTION" : "CREATE PROCEDURE", [this](I_SqlNode& parsed) {
        auto const* own = dynamic_cast<Node_Procedure_Def const*>(&parsed);
        return own && own->mName == mName && own->get_IsFunction() == get_IsFunction();
      });
  if (get_IsFunction())
    CreateFunction(environment, *database, text);
  else
    CreateProcedure(environment, *database, text);
  environment.mQueryFlags = static_cast<uint16_t>(environment.mQueryFlags | kSchemaWasModified);
}

// ---- DROP PROCEDURE

void Node_ProcedureDropDef::Print(I_OStream& stream) {
  PrintNodeText(stream, "ProcedureDrop");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  PrintNodeValueIfSet(stream, mIfExists ? 1 : 0, "IfExists");
  stream.IndentLeft();
}

void Node_ProcedureDropDef::Execute(SqlEnvironment& environment, Node_Explain*) {
  StWarningsModeSaver quiet(0);
  I_DatabaseEx* database = DatabaseOf(environment);
  if (!database) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Using without active database");
  smart_ptr<I_StoredProcedure> procedure = database->get_Procedure(mName);
  if (procedure && procedure->get_IsUDF())
    throw xStoredProcedureError(ERR_SP_CANT_BE_DROPPED_ERROR, mName.c_str());
  if (!procedure) {
    if (mIfExists) return;
    throw xStoredProcedureError(ERR_SP_NOT_FOUND, mName.c_str());
  }
  RefuseLossOfReachedRoutine(environment, *database, procedure->get_Name());
  KeptRoutine kept = KeepRoutine(*database, *procedure);
  database->DropStoredProcedure(procedure.get());
  NoteRoutineChange(*database, nullptr, std::move(kept));
  environment.mQueryFlags = static_cast<uint16_t>(environment.mQueryFlags | kSchemaWasModified);
}

// ---- functions

StLentFunctionName::StLentFunctionName(I_Database* database, String const& name,
                                       ENode_TypeDef const* returns) {
  auto* extended = database ? dynamic_cast<I_DatabaseEx*>(database) : nullptr;
  if (!extended || !returns) return;
  String const key = CatalogKeyOf(name);
  if (extended->get_Functions().count(key) != 0 || gFuncMap.count(key) != 0) return;
  FuncNodeMaker const maker =
      GetUserFunctionCreatorOfType(returns->mDataType, ReturnResultType(*returns, name));
  if (!maker || !RegisterUserFunction(name, maker, *returns, extended->get_Functions())) return;
  mDatabase = extended;
  mKey = key;
}

StLentFunctionName::~StLentFunctionName() {
  if (mDatabase) mDatabase->get_Functions().erase(mKey);
}

ReturnedItems ReturnedItemsOf(ENode_TypeDef const& returns) {
  if (returns.mArrayItemsCount == 0) return {};
  return {FieldTypeToResultType(returns.mDataType), returns.mArrayItemsCount};
}

FuncNodeMaker UserFunctionMakerOf(ENode_TypeDef const& returns, String const& name) {
  try {
    return GetUserFunctionCreatorOfType(returns.mDataType, ReturnResultType(returns, name));
  } catch (xException const&) {
    // Its CREATE refuses the type when it runs.
    return nullptr;
  }
}

void UnregisterFunction(I_DatabaseEx& database, String const& name) {
  String const key = CatalogKeyOf(name);
  auto const found = database.get_Functions().find(key);
  if (found == database.get_Functions().end()) {
    if (gFuncMap.count(key) != 0) throw xUDFError(ERR_UDF_MASK_STANDARD_FUNCTION, key.c_str());
    return;
  }
  database.get_Functions().erase(found);
}

void Node_FunctionDropDef::Print(I_OStream& stream) {
  PrintNodeText(stream, "FunctionDrop");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  PrintNodeValueIfSet(stream, mIfExists ? 1 : 0, "IfExists");
  stream.IndentLeft();
}

void Node_FunctionDropDef::Execute(SqlEnvironment& environment, Node_Explain*) {
  StWarningsModeSaver quiet(0);
  I_DatabaseEx* database = DatabaseOf(environment);
  if (!database) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Using without active database");
  smart_ptr<I_StoredProcedure> function = database->get_Procedure(mName);
  if (function && !function->get_IsUDF()) throw xUDFError(ERR_UDF_CANT_BE_DROPPED_ERROR, mName.c_str());
  std::optional<KeptRoutine> kept;
  if (function) {
    RefuseLossOfReachedRoutine(environment, *database, function->get_Name());
    kept = KeepRoutine(*database, *function);
  }
  UnregisterFunction(*database, mName);
  if (!function) {
    if (mIfExists) return;
    throw xStoredProcedureError(ERR_SP_NOT_FOUND, mName.c_str());
  }
  database->DropStoredProcedure(function.get());
  NoteRoutineChange(*database, nullptr, std::move(kept));
  environment.mQueryFlags = static_cast<uint16_t>(environment.mQueryFlags | kSchemaWasModified);
}

smart_ptr<I_ENode> ExecuteStoredFunction(smart_ptr<I_DatabaseEx> database, String const& name,
                                         smart_ptr<ArrayOfENodes> arguments) {
  auto* sql = dynamic_cast<I_SqlDatabaseEx*>(database.get());
  if (!sql) throw xStoredProcedureError(ERR_SP_NOT_FOUND, name.c_str());
  SetCurrentDb(database.get());
  SqlEnvironment environment(sql, String(), nullptr, nullptr);
  smart_ptr<I_StoredProcedure> function = FindProcedure(environment, name);
  if (!function) throw xStoredProcedureError(ERR_SP_NOT_FOUND, name.c_str());
  StRoutineCallDepth depth;
  if (IsScriptLanguage(function->get_Language())) {
    StLateUses const apart(nullptr);
    return RunScriptRoutine(environment, *function, arguments.get());
  }
  // The arguments' values now: the caller's record, read once.
  smart_ptr<ArrayOfENodes> values(new ArrayOfENodes());
  for (uint32_t i = 1; arguments && i <= arguments->get_Count(); ++i)
    values->AddItem(arguments->get_ItemAt(i) ? ConstantOfValue(*arguments->get_ItemAt(i))
                                             : smart_ptr<I_ENode>(new ENode_Null()));
  // A call has a body of its own, also a recursive one, unless the kept
  // body of an earlier call may serve it again.
  smart_ptr<Node_Block> body;
  smart_ptr<ReusableRoutineTree> reusable;
  if (gUDF_ReusableTree_Allowed && function->get_Language() == kSP_SQL) {
    reusable = &KeptBodyOf(environment, *function)->get_Reusable();
    if (reusable->mBusy) {
      reusable = nullptr;
    } else if (reusable->mBody && reusable->mSchemaStamp == database->get_SchemaChangesCounter(true) &&
               MayReuseTree(*database, *function)) {
      body = reusable->mBody;
      body->ResetCachedResults();
    }
  }
  if (!body) {
    body = ObtainRoutineBody(environment, *function);
    if (reusable) {
      // Known only now that the body is prepared: what it uses.
      reusable->mBody = MayReuseTree(*database, *function) ? body : nullptr;
      reusable->mSchemaStamp = database->get_SchemaChangesCounter(true);
      if (reusable->mBody) database->AddReusableTree(smart_ptr<I_ReusableTree>(reusable.get()));
    }
  }
  struct StBusyTree {
    ReusableRoutineTree* tree;
    explicit StBusyTree(ReusableRoutineTree* t) : tree(t) {
      if (tree) tree->mBusy = true;
    }
    ~StBusyTree() {
      if (tree) tree->mBusy = false;
    }
  } busy(reusable && reusable->mBody == body ? reusable.get() : nullptr);
  body->BindArguments(values.get(), environment);
  StLateUses const late(LateUsesOf(*function));
  try {
    RefuseEscapedJump([&] { body->Execute(environment, nullptr); }, false);
  } catch (xZSQL_Semantic const& error) {
    if (error.get_ErrorCode() == ERR_COMMAND_NOT_ALLOWED && error.get_Param(1) == String(u"RETURN"))
      throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "RETURN no-value");
    throw;
  }
  smart_ptr<I_ENode> result = std::move(environment.mReturnValue);
  environment.mReturnValue = nullptr;
  if (!result) return nullptr;
  smart_ptr<I_ENode> value = ConstantOfValue(*result);
  if (std::optional<DeclaredType> const& returns = body->get_ReturnType())
    if (smart_ptr<I_ENode> converted = ConstantOfDeclaredType(*returns, *value)) return converted;
  return value;
}

// ---- CALL

smart_ptr<I_Node> Node_CallProcedureDef::Clone() const {
  smart_ptr<ArrayOfENodes> arguments;
  GetNodeCloneRegistries().CloneENodeArray(mArguments.get(), arguments);
  return new Node_CallProcedureDef(mName, arguments);
}

void Node_CallProcedureDef::Print(I_OStream& stream) {
  PrintNodeText(stream, "CallProcedure");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  stream.IndentRight();
  for (uint32_t i = 1; mArguments && i <= mArguments->get_Count(); ++i)
    PrintParsedNode(stream, mArguments->get_ItemAt(i).get());
  stream.IndentLeft();
  stream.IndentLeft();
}

// The database's procedure of the name, else the one registered for the
// whole process.
static smart_ptr<I_StoredProcedure> FindCalledProcedure(SqlEnvironment& environment, String const& name) {
  if (smart_ptr<I_StoredProcedure> stored = FindProcedure(environment, name)) return stored;
  return FindRegisteredProcedure(name);
}

void Node_CallProcedureDef::PreprocessSql(SqlEnvironment& environment) {
  NoteCalledRoutine(mName, mArguments ? mArguments->get_Count() : 0);
  if (smart_ptr<I_StoredProcedure> procedure = FindCalledProcedure(environment, mName))
    if (procedure->get_Language() == kSP_Builtin || procedure->get_Language() == kSP_Extension)
      CheckArgumentCount(*procedure, mArguments.get());
  mArgumentsCallUdf = PreparesUdfCall([&] {
    for (uint32_t i = 1; mArguments && i <= mArguments->get_Count(); ++i) {
      smart_ptr<I_ENode> argument = mArguments->get_ItemAt(i);
      if (!argument) continue;
      if (smart_ptr<I_ENode> replacement = argument->Preprocess(&environment))
        mArguments->get_ItemAt(i) = replacement;
    }
  });
}

void Node_CallProcedureDef::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddEntry(explain, String(u"SP"), mName);
  smart_ptr<I_StoredProcedure> procedure = FindCalledProcedure(environment, mName);
  if (!procedure) throw xStoredProcedureError(ERR_SP_NOT_FOUND, mName.c_str());
  mBody = nullptr;
  // What a procedure of another language runs through SQL is not the
  // caller's: only the body below tells it its late uses.
  StLateUses const apart(nullptr);
  if (procedure->get_Language() == kSP_Builtin) {
    RunBuiltinProcedure(environment, *procedure, mArguments.get());
    if (entry) entry->Finish(String(u"CALL PROCEDURE"));
    return;
  }
  StRoutineCallDepth depth;
  if (procedure->get_Language() == kSP_Extension) {
    RunExtensionProcedure(environment, *procedure, mArguments.get());
    if (entry) entry->Finish(String(u"CALL PROCEDURE"));
    return;
  }
  if (IsScriptLanguage(procedure->get_Language())) {
    RunScriptRoutine(environment, *procedure, mArguments.get());
    if (entry) entry->Finish(String(u"CALL PROCEDURE"));
    return;
  }
  mBody = ObtainRoutineBody(environment, *procedure);
  // The arguments are worked out here, before the body runs: a failure
  // takes back what the functions they call changed.
  RunAsOneQueryIf(mArgumentsCallUdf, [&] { mBody->BindArguments(mArguments.get(), environment); });
  StLateUses const late(LateUsesOf(*procedure));
  // The body ends here whatever jump leaves it: a bare RETURN ends the call,
  // LEAVE and ITERATE are refused rather than reaching the caller's loop.
  RefuseEscapedJump([&] { mBody->Execute(environment, entry.get()); }, true);
  if (environment.mReturnValue) {
    environment.mReturnValue = nullptr;
    throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "RETURN value");
  }
  if (entry) entry->Finish(String(u"CALL PROCEDURE"));
}

}  // namespace tqr::zsql
