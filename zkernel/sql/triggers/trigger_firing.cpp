// The trigger's body: compiled from the stored text, prepared afresh for
// each firing and run; and the text's rewrite when the owner gets a new name.
#include <string>
#include <utility>
#include <vector>

#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/links/link_imp.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/method_sql.h"
#include "zkernel/sql/parser/lexer.h"
#include "zkernel/sql/procedures/node_block.h"
#include "zkernel/sql/procedures/routine_statements.h"
#include "zkernel/sql/sessions/sql_parser_pool.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/statements/tree_clone_producer.h"
#include "zkernel/sql/triggers/trigger.h"
#include "zkernel/sql/triggers/trigger_statements.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::zsql {
namespace {

// The kind under which a trigger registers what its body uses.
constexpr int32_t kBodyUse = 1;

// The lexer with a position its user moves.
class TriggerTextScanner final : public ZLexer {
 public:
  void Advance(std::uint32_t bytes) { mPos += bytes; }
};

struct ScannedToken {
  std::size_t start = 0;
  std::size_t end = 0;
  bool found = false;
};

ScannedToken NextToken(TriggerTextScanner& scanner, tokInfo& info, ZLexer::TokenKind& kind) {
  for (;;) {
    info = tokInfo();
    scanner.SkipBlanks();
    char const* at = scanner.get_Position();
    if (at >= scanner.get_End()) return {};
    kind = scanner.GetNextToken(info);
    if (info.type == 0 && kind != ZLexer::kSkipped) return {};
    std::size_t const start = static_cast<std::size_t>(at - scanner.get_Start());
    scanner.Advance(info.length);
    if (kind == ZLexer::kSkipped) continue;
    return {start, static_cast<std::size_t>(scanner.get_Position() - scanner.get_Start()), true};
  }
}

bool IsOnKeyword(std::string const& text, ScannedToken const& token, ZLexer::TokenKind kind,
                 tokInfo const& info) {
  if (kind != ZLexer::kWord || info.quoteLength != 0 || token.end - token.start != 2) return false;
  char const a = text[token.start], b = text[token.start + 1];
  return (a == 'o' || a == 'O') && (b == 'n' || b == 'N');
}

}  // namespace

void Trigger::Compile() {
  try {
    if (!mMaster) {
      if (mBusy == 0) mFields.Clear();
      smart_ptr<I_SqlNode> parsed;
      {
        StSqlParserLease parser;
        parsed = parser->ParseSingleCommand(mSqlDatabase, mText);
      }
      if (!dynamic_cast<Node_Trigger_Def*>(parsed.get()))
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "CREATE TRIGGER inside batch statements");
      mMaster = SqlTreeCloneProducer::MakeProducer(false, parsed);
    }
    mPrepared = MakeRun();
  } catch (...) {
    // What the text uses stays used: a body that no longer prepares (a
    // table it writes got a column) still names what it named.
    ForgetBody();
    throw;
  }
}

void Trigger::Uncompile() {
  ForgetBody();
  DropUsed(kBodyUse);
}

void Trigger::ForgetBody() {
  mMaster = nullptr;
  mPrepared = TriggerRun();
  // The owner reads the sets of a firing under way.
  if (mBusy == 0) mFields.Clear();
}

TriggerRun Trigger::MakeRun() {
  if (!mSqlDatabase) throw xInternalError(ERR_INTERNAL_ERROR, "A trigger without an SQL database");
  smart_ptr<I_SqlNode> tree = mMaster->CloneTree();
  auto* definition = dynamic_cast<Node_Trigger_Def*>(tree.get());
  if (!definition || !definition->mBody) throw xInternalError(ERR_INTERNAL_ERROR, "A trigger without a body");
  TriggerRun run;
  run.body = definition->mBody;
  run.condition = definition->mCondition;
  run.environment = std::make_unique<SqlEnvironment>(mSqlDatabase, String(), nullptr, nullptr);
  run.environment->put_RunningTrigger(this);
  run.environment->mNode = run.body;
  try {
    run.environment->Prepare();
    if (run.condition)
      if (smart_ptr<I_ENode> replacement = run.condition->Preprocess(run.environment.get()))
        run.condition = std::move(replacement);
  } catch (...) {
    // A body that no longer prepares still holds what it reached: the open
    // compiles it for the first time, and a table it writes must not be
    // free to drop there while the session that altered the table keeps it.
    for (I_Goods* goods : run.environment->get_GoodsUsed()) HoldBodyUse(goods);
    throw;
  }
  RegisterBodyUse(*run.environment);
  return run;
}

bool Trigger::IsOwnerPart(I_Goods* used) const {
  // Faces of one object may sit at different addresses: they answer the
  // same dependants face.
  auto same = [used](I_Unknown* owner) {
    return owner && owner->QueryInterface(I_Goods::kInterfaceId) == static_cast<void*>(used);
  };
  if (same(mTable) || same(mLentTo.get()) || same(mView)) return true;
  if (!mLink) return false;
  if (same(static_cast<I_Link*>(mLink))) return true;
  // NEW and OLD of a link trigger read the link's tables, which hold the link.
  for (uint32_t side = 1; side <= 2; ++side)
    if (same(mLink->get_Table(side).get())) return true;
  return false;
}

void Trigger::RegisterBodyUse(SqlEnvironment const& environment) {
  DropUsed(kBodyUse);
  for (I_Goods* goods : environment.get_GoodsUsed()) HoldBodyUse(goods);
}

void Trigger::HoldBodyUse(I_Goods* goods) {
  if (!goods || goods == static_cast<I_Goods*>(this) || IsOwnerPart(goods)) return;
  RegisterUsed(smart_ptr<I_Unknown>(goods), kBodyUse);
}

String Trigger::get_ConsumerName() const {
  String name(u"trigger '");
  name += mName;
  name += String(u"'");
  return name;
}

void Trigger::CompileLoaded() {
  // A view's trigger compiles against the view's columns; with lazy
  // compilation the first firing compiles, as after CREATE TRIGGER.
  if (mMaster || LazySqlCompilation()) return;
  try {
    if (mView) {
      CompileForView();
      return;
    }
    Compile();
  } catch (xException const&) {
    // Left uncompiled: its first firing compiles it again and fails with
    // what fails then.
  }
}

void Trigger::Prepare() {
  if (!get_IsActive()) return;
  Compile();
}

void Trigger::Fire(uint32_t recID, bool prepare) {
  if (!get_IsActive()) return;
  StTriggerNesting nesting(mName);
  TriggerRun run;
  if (!prepare && mPrepared) {
    // Taken: a firing that this one causes prepares its own.
    run = std::move(mPrepared);
  } else {
    Compile();
    run = std::move(mPrepared);
  }
  struct StBusy {
    Trigger& trigger;
    explicit StBusy(Trigger& t) : trigger(t) { ++trigger.mBusy; }
    ~StBusy() {
      if (--trigger.mBusy > 0) return;
      trigger.mFiringTable = nullptr;
      trigger.mFiringLinkName = String();
    }
  } busy(*this);
  StRunningStatement running(mTable);
  RunBody(run, recID);
}

void Trigger::LoadLinkRecordValues() {
  ArraySet const* news = mFields.get_Set(kTriggerReferencing_New);
  ArraySet const* olds = mFields.get_Set(kTriggerReferencing_Old);
  if (!news && !olds) return;
  I_TableEx* first = nullptr;
  for (uint32_t side = 1; side <= 2; ++side) {
    uint32_t const recID = side == 1 ? mLink->get_CurrentLeft() : mLink->get_CurrentRight();
    smart_ptr<I_Table> table = mLink->get_Table(side);
    auto* kernel = table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
    // A link of a table with itself: its fields read the first record of the pair.
    if (!kernel || kernel == first) continue;
    if (side == 1) first = kernel;
    if (recID == 0 || !kernel->get_RecordExists(recID)) continue;
    // The pair's records by their ids: RecID and OID are no user fields.
    for (char16_t const* name : {u"RecID", u"OID"})
      if (smart_ptr<I_Field> field = kernel->get_FieldByName(String(name)))
        if (auto* value = static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx))) {
          value->ReadValue(recID);
          value->get_OriginalValue(recID);
        }
    for (uint16_t position = 1; position <= kernel->get_FieldCount(); ++position) {
      I_Field* field = kernel->FieldAt(position);
      if (!field) continue;
      bool const isNew = news && news->Include(field->get_ID());
      bool const isOld = olds && olds->Include(field->get_ID());
      auto* value = isNew || isOld ? static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx)) : nullptr;
      if (!value) continue;
      if (isNew) value->ReadValue(recID);
      if (isOld) value->get_OriginalValue(recID);
    }
  }
}

void Trigger::RunBody(TriggerRun& run, uint32_t recID) {
  if (mLink) LoadLinkRecordValues();
  // NEW.RecID and NEW.OID read the record the firing is about; a row
  // trigger fired without one (before an insert) reads 0, not the id an
  // earlier firing left there.
  if (mTable && (recID != 0 || mForEachRow))
    for (char16_t const* name : {u"RecID", u"OID"})
      if (smart_ptr<I_Field> field = mTable->get_FieldByName(String(name)))
        if (auto* kernel = static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx))) {
          if (recID != 0)
            kernel->ReadValue(recID);
          else if (smart_ptr<I_Value> value = field->get_Value())
            value->put_LLong(0);
        }
  // Kept before WHEN reads them, and given back whatever the body throws.
  struct StFiringRow {
    std::vector<FiringRow>& rows;
    StFiringRow(std::vector<FiringRow>& r, FiringRow row) : rows(r) { rows.push_back(std::move(row)); }
    ~StFiringRow() { rows.pop_back(); }
    StFiringRow(StFiringRow const&) = delete;
    StFiringRow& operator=(StFiringRow const&) = delete;
  } const firingRow(mFiringRows, KeepFiringRow());
  if (run.condition) {
    int64_t const answer = run.condition->get_LLong(recID);
    if (run.condition->get_IsNull() || answer == 0) return;
  }
  {
    StLateUses const late([this](I_Goods& goods) { HoldBodyUse(&goods); });
    RunTriggerBody(*run.body, *run.environment);
  }
  mStatistics.Increment(0);
}

Trigger::FiringRow Trigger::KeepFiringRow() const {
  FiringRow row;
  if (!mTable || !mForEachRow) return row;
  if (mTime == kTriggeredTime_Before && !(mEvents & kTriggerEvent_Delete)) return row;
  ArraySet const* news = mFields.get_Set(kTriggerReferencing_New);
  ArraySet const* olds = mFields.get_Set(kTriggerReferencing_Old);
  auto keep = [&](I_Field* field) {
    auto* value = field ? static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx)) : nullptr;
    if (!value) return;
    bool const formula = value->get_IsMethod();
    if (formula && IsBlobLikeType(value->get_Type())) return;
    uint16_t const id = field->get_ID();
    if (news && news->Include(id)) {
      // A formula computes from the values the fields hold, which are the
      // record's now and another one's once the body changed the table: its
      // value is computed and kept now, as the body would read it.
      if (formula)
        if (smart_ptr<I_Method> method = value->get_Method(); dynamic_cast<Method_SQL*>(method.get()))
          value->ReadValue(0);
      if (smart_ptr<I_Value> now = value->get_Value()) {
        // A BLOB's value is the reference of its data, which a change of the
        // record in the body frees: its bytes are kept.
        auto const* blob = IsBlobLikeType(value->get_Type()) ? dynamic_cast<ZBlob const*>(value) : nullptr;
        if (blob) {
          smart_ptr<I_Value> bytes(internal::CreateValue(kTypeVarBinary, internal::kValueNullable, nullptr));
          blob->ReadDataAtInto(now->get_IsNull() ? 0 : now->get_ULong(), *bytes);
          row.push_back({value, kTriggerReferencing_New, std::move(bytes)});
        } else {
          row.push_back({value, kTriggerReferencing_New, now->Clone(true)});
        }
      }
    }
    if (olds && olds->Include(id))
      if (smart_ptr<I_Value> before = value->get_OriginalValue(0))
        row.push_back({value, kTriggerReferencing_Old, before->Clone(true)});
  };
  if ((!news || news->get_Count() == 0) && (!olds || olds->get_Count() == 0)) return row;
  for (uint16_t position = 1; position <= mTable->get_FieldCount(); ++position)
    keep(mTable->FieldAt(position));
  for (char16_t const* name : {u"RecID", u"OID"})
    if (smart_ptr<I_Field> field = mTable->get_FieldByName(String(name))) keep(field.get());
  return row;
}

I_Value const* Trigger::get_FiringValue(I_FieldEx const& field, ETriggerReferencing kind) const {
  if (mFiringRows.empty()) return nullptr;
  for (FiringValue const& kept : mFiringRows.back())
    if (kept.field == &field && kept.kind == kind) return kept.value.get();
  return nullptr;
}

void Trigger::AddFieldReference(uint16_t fieldId, ETriggerReferencing kind) {
  mFields.Add(fieldId, kind);
}

ArraySet const* Trigger::get_FieldReferences(ETriggerReferencing kind) const {
  return mFields.get_Set(kind);
}

void Trigger::OnConsumerChanged(I_Consumer* consumer) {
  if (!consumer) return;
  // The owner that tells of a new name is the one the text names after ON.
  auto isOwner = [consumer](I_Unknown* owner) {
    return owner && owner->QueryInterface(I_Consumer::kInterfaceId) == consumer;
  };
  if (mTable && isOwner(mTable)) FixTriggerText(mTable->get_Name());
  if (mView && isOwner(mView)) FixTriggerText(mView->get_Name());
  if (mLink && isOwner(static_cast<I_Link*>(mLink))) FixTriggerText(mLink->get_LinkName());
  // The new text left the trigger uncompiled, and so without the objects its
  // body reads in use: they could be dropped under it. It compiles again as
  // a loaded trigger does.
  CompileLoaded();
}

void Trigger::FixTriggerText(String const& name) {
  // The lexer reads UTF-8 and the positions it gives are bytes of that
  // form: the text is rewritten in it, so any text keeps its characters.
  std::string text(mText.getBufferUtf8());
  TriggerTextScanner scanner;
  scanner.put_SqlString(text.data(), text.data() + text.size());
  tokInfo info;
  ZLexer::TokenKind kind = ZLexer::kOther;
  ScannedToken token;
  do {
    token = NextToken(scanner, info, kind);
  } while (token.found && !IsOnKeyword(text, token, kind, info));
  if (!token.found) throw xInternalError(ERR_INTERNAL_ERROR, "A trigger text without ON");
  std::size_t const from = token.end;
  ScannedToken const object = NextToken(scanner, info, kind);
  ScannedToken const after = object.found ? NextToken(scanner, info, kind) : ScannedToken();
  std::size_t const to = after.found ? after.start : text.size();
  // The lexer reads no escape inside a quoted name: one that holds a double
  // quote goes between back quotes, or the text would no longer compile.
  std::string const plain(name.getBufferUtf8());
  char const quote = plain.find('"') == std::string::npos ? '"' : '`';
  std::string quoted = " ";
  quoted += quote;
  quoted += plain;
  quoted += quote;
  quoted += " ";
  text.replace(from, to - from, after.found ? quoted : quoted.substr(0, quoted.size() - 1));
  String const fixed(text.data(), static_cast<int>(text.size()), "UTF-8");
  if (mId > 0) {
    put_Text(fixed);
  } else {
    mText = fixed;
    Uncompile();
  }
}

}  // namespace tqr::zsql
