#include "zkernel/sql/procedures/routine_statements.h"

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/objects/stored_procedure.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/procedures/procedure_jumps.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/sessions/sql_parser_pool.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/statements/tree_clone_producer.h"
#include "zshared/foundation/enums/enum_names.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

// What a stored procedure keeps of its compiled text: the producer of its
// body block, which never runs itself.
class KeptRoutineBody final : public UnknownImpl<tqr::I_SqlNode> {
 public:
  explicit KeptRoutineBody(smart_ptr<SqlTreeCloneProducer> producer) : mProducer(std::move(producer)) {}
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

 private:
  smart_ptr<SqlTreeCloneProducer> mProducer;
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

[[noreturn]] void RefuseLanguage(SP_Language language) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, language == kSP_Python ? "Python SP/UDF"
                                                 : language == kSP_JS   ? "JS SP/UDF"
                                                                        : "Extension SP/UDF");
}

// Parses the procedure's text into its definition; the body's producer goes
// into the procedure.
smart_ptr<KeptRoutineBody> CompileRoutine(I_SqlDatabaseEx* database, I_StoredProcedure& procedure) {
  smart_ptr<I_SqlNode> parsed;
  {
    StSqlParserLease parser;
    parsed = parser->ParseSingleCommand(database, procedure.get_Text());
  }
  auto* definition = dynamic_cast<Node_Procedure_Def*>(parsed.get());
  if (!definition || !definition->get_Body())
    throw xZSQL_Semantic(ERR_INVALID_OBJECT, procedure.get_Name().c_str(), procedure.get_Text().c_str());
  smart_ptr<KeptRoutineBody> kept(new KeptRoutineBody(
      SqlTreeCloneProducer::MakeProducer(true, smart_ptr<I_SqlNode>(definition->get_Body()))));
  procedure.put_SqlNode(smart_ptr<tqr::I_SqlNode>(kept.get()));
  return kept;
}

}  // namespace

// ---- call depth

StRoutineCallDepth::StRoutineCallDepth() {
  if (tRoutineCallDepth >= kMaxDepth)
    throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "Routine calls nested deeper than 64");
  ++tRoutineCallDepth;
}

StRoutineCallDepth::~StRoutineCallDepth() {
  --tRoutineCallDepth;
}

// ---- lookup and bodies

smart_ptr<I_StoredProcedure> FindProcedure(SqlEnvironment& environment, String const& name) {
  I_DatabaseEx* database = DatabaseOf(environment);
  if (!database) return nullptr;
  StWarningsModeSaver quiet(0);
  return database->get_Procedure(name);
}

smart_ptr<Node_Block> ObtainRoutineBody(SqlEnvironment& environment, I_StoredProcedure& procedure) {
  if (procedure.get_Language() != kSP_SQL) RefuseLanguage(procedure.get_Language());
  smart_ptr<tqr::I_SqlNode> compiled = procedure.get_SqlNode();
  auto* kept = dynamic_cast<KeptRoutineBody*>(compiled.get());
  smart_ptr<KeptRoutineBody> fresh;
  if (!kept) {
    fresh = CompileRoutine(environment.mSqlDatabase, procedure);
    kept = fresh.get();
  }
  smart_ptr<Node_Block> body = kept->CloneBody();
  if (!body)
    throw xZSQL_Semantic(ERR_INVALID_OBJECT, procedure.get_Name().c_str(), procedure.get_Text().c_str());
  body->PreprocessSql(environment);
  if (fresh) {
    procedure.SetArgumentCounts(body->get_RequiredParameterCount(), body->get_TotalParameterCount());
    RegisterUsedObjects(procedure, environment);
  }
  return body;
}

void InstallProcedureHooks() {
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
  if (mBody) mBody->put_Parameters(std::move(parameters));
}

smart_ptr<I_Node> Node_Procedure_Def::Clone() const {
  smart_ptr<Node_Block> body;
  GetNodeCloneRegistries().CloneParsedNode(body, mBody.get());
  return new Node_Procedure_Def(mName, mOrReplace, nullptr, body, mLanguage);
}

void Node_Procedure_Def::Print(I_OStream& stream) {
  PrintNodeText(stream, "ProcedureCreate");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  PrintNodeValue(stream, mOrReplace ? 1 : 0, "OrReplace");
  PrintParsedNode(stream, mBody.get());
  PrintNodeText(stream, SP_Language2String(mLanguage));
  stream.IndentLeft();
}

void Node_Procedure_Def::PreprocessSql(SqlEnvironment& environment) {
  if (mLanguage != kSP_SQL) RefuseLanguage(mLanguage);
  if (!mBody) return;
  mCompiled =
      new KeptRoutineBody(SqlTreeCloneProducer::MakeProducer(true, smart_ptr<I_SqlNode>(mBody.get())));
  mBody->PreprocessSql(environment);
}

void Node_Procedure_Def::Execute(SqlEnvironment& environment, Node_Explain*) {
  StWarningsModeSaver quiet(0);
  I_DatabaseEx* database = DatabaseOf(environment);
  if (!database) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Using without active database");
  String text = environment.mQueryText;
  text.trim();
  smart_ptr<I_StoredProcedure> old = database->get_Procedure(mName);
  String oldText;
  SP_Language oldLanguage = kSP_SQL;
  if (old) {
    if (!mOrReplace) throw xStoredProcedureError(ERR_SP_NAME_NOT_UNIQUE, mName.c_str());
    if (old->get_IsUDF()) throw xStoredProcedureError(ERR_SP_CANT_BE_DROPPED_ERROR, mName.c_str());
    oldText = old->get_Text();
    oldLanguage = old->get_Language();
    database->DropStoredProcedure(old.get());
  }
  try {
    smart_ptr<I_StoredProcedure> made = database->CreateStoredProcedure(mName, text, mCompiled, mLanguage);
    if (mBody) made->SetArgumentCounts(mBody->get_RequiredParameterCount(), mBody->get_TotalParameterCount());
    made->put_IsUDF(false);
    RegisterUsedObjects(*made, environment);
  } catch (xException const&) {
    // The replaced procedure comes back: a failed replacement loses nothing.
    if (old && !database->get_Procedure(mName))
      database->CreateStoredProcedure(mName, oldText, nullptr, oldLanguage);
    throw;
  }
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
  database->DropStoredProcedure(procedure.get());
  environment.mQueryFlags = static_cast<uint16_t>(environment.mQueryFlags | kSchemaWasModified);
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

void Node_CallProcedureDef::PreprocessSql(SqlEnvironment& environment) {
  for (uint32_t i = 1; mArguments && i <= mArguments->get_Count(); ++i) {
    smart_ptr<I_ENode> argument = mArguments->get_ItemAt(i);
    if (!argument) continue;
    if (smart_ptr<I_ENode> replacement = argument->Preprocess(&environment))
      mArguments->get_ItemAt(i) = replacement;
  }
}

void Node_CallProcedureDef::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddEntry(explain, String(u"SP"), mName);
  smart_ptr<I_StoredProcedure> procedure = FindProcedure(environment, mName);
  if (!procedure) throw xStoredProcedureError(ERR_SP_NOT_FOUND, mName.c_str());
  StRoutineCallDepth depth;
  mBody = ObtainRoutineBody(environment, *procedure);
  mBody->BindArguments(mArguments.get());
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
