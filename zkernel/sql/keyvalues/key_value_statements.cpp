#include "zkernel/sql/keyvalues/key_value_statements.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/tables/table_on_values.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/sessions/cursor.h"
#include "zkernel/sql/sessions/cursor_on_values.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/text/strings/user_regex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/fields/field_creation.h"
#include "zshared/values/variant/value_variant.h"

namespace tqr::zsql {
namespace {

// A store dropped throws its pairs out at once, which a failing statement
// around the drop could not give back: refused inside one, unless that
// statement made the store, which its failure takes away whole.
void RefuseDropInsideStatement(I_KeyValue const& store, char const* statement) {
  if (StStatementUndo::RefusesLossOf(store)) throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, statement);
}

String KeyValueNameOf(std::string const& utf8) {
  return String(utf8.data(), static_cast<int>(utf8.size()), "UTF-8");
}

bool IsKeyValueNameStart(char16_t c) {
  return c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
         c > 0x7F;
}

// A decimal count of the statement; beyond 32 bits it is refused.
uint64_t CountOf(std::string const& text, uint64_t most) {
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    if (value > (std::numeric_limits<uint64_t>::max() - 9) / 10)
      value = std::numeric_limits<uint64_t>::max();
    else
      value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > most) throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  return value;
}

void PrepareList(ArrayOfENodes* list, SqlEnvironment& environment) {
  for (uint32_t i = 1; list && i <= list->get_Count(); ++i) {
    smart_ptr<I_ENode>& node = list->get_ItemAt(i);
    if (node)
      if (smart_ptr<I_ENode> replacement = node->Preprocess(&environment)) node = std::move(replacement);
  }
}

// The expression's value as a new value; null for NULL.
smart_ptr<I_Value> ValueOf(I_ENode* node) {
  if (!node) return nullptr;
  smart_ptr<I_Value> value = MakeValueFromNode(*node, 0);
  if (node->get_IsNull() || !value) return nullptr;
  return value;
}

char16_t Delimiter(SqlEnvironment& environment) {
  return KeyValueDatabase(environment).get_KeyDelimiter();
}

// The pairs of a GET, gathered inside their window.
struct GotPairs {
  std::vector<ValueRow> rows;
  uint64_t candidates = 0;
};

// A pair's value as the Variant the store keeps it in.
smart_ptr<I_Value> AsVariant(I_Database* database, smart_ptr<I_Value> const& value) {
  if (!value || value->get_Type() == kTypeVariant) return value;
  smart_ptr<Value_Variant> variant(new Value_Variant_null(database));
  variant->put_VariantValue(value);
  return smart_ptr<I_Value>(variant.get());
}

// The result's value column takes the first row's type: values of other
// types would be converted to it ('text' into a LONG column reads 0), so
// then every value goes in as a Variant. Values of one type keep it, as
// callers read them.
void KeepTheirOwnTypes(I_Database* database, std::vector<ValueRow>& rows) {
  std::optional<uint32_t> type;
  bool mixed = false;
  for (ValueRow const& row : rows)
    if (I_Value const* value = row[1].get()) {
      mixed = mixed || (type && *type != value->get_Type());
      type = value->get_Type();
    }
  if (mixed)
    for (ValueRow& row : rows) row[1] = AsVariant(database, row[1]);
}

// Whether the ordinal (from 1) lies inside the window of LIMIT and OFFSET.
bool InWindow(uint64_t ordinal, int64_t rows, int64_t offset) {
  if (ordinal <= static_cast<uint64_t>(offset)) return false;
  return rows < 0 || ordinal <= static_cast<uint64_t>(offset) + static_cast<uint64_t>(rows);
}

smart_ptr<I_Cursor> MakeTableResult(SqlEnvironment& environment, std::vector<ValueRow> const& rows) {
  smart_ptr<I_Table> table =
      environment.get_Database()->CreateTable(String(), kTblResultTable, kStorage_RAM, 0);
  smart_ptr<I_Field> key = CreateVarCharField(table, String(u"fld_key"), 2044);
  smart_ptr<I_Field> value = CreateVariantField(table, String(u"fld_value"), 1);
  for (ValueRow const& row : rows) {
    table->SetBlank(kValueAccess_ForAdd);
    if (row[0]) key->get_Value()->put_String(row[0]->get_String(-1));
    if (row[1]) value->put_Value(row[1]);
    table->AddRecord();
  }
  smart_ptr<Cursor> cursor(new Cursor(environment.mSqlDatabase, table, environment.mCursorLocation,
                                      environment.mLockType, environment.mCursorDirection,
                                      environment.mQueryText));
  cursor->put_OwnsTable(table);
  return smart_ptr<I_Cursor>(cursor.get());
}

}  // namespace

// ---- CREATE KEYVALUE

Node_CreateKeyValue::Node_CreateKeyValue(String name, KeyValueOwner owner, Options options,
                                         smart_ptr<KeyStructure> key)
    : mName(std::move(name)), mOwner(std::move(owner)), mOptions(options), mKey(std::move(key)) {}

void Node_CreateKeyValue::Print(I_OStream& stream) {
  PrintNodeText(stream, mKey ? "Create_KeyValueDef_WithKey" : "Create_KeyValue");
  stream.IndentRight();
  if (!mName.isEmpty()) PrintNodeText(stream, mName);
  if (mOwner.mKind != KeyValueOwner::kDatabase) PrintNodeText(stream, mOwner.Describe());
  stream.IndentLeft();
}

void Node_CreateKeyValue::PreprocessSql(SqlEnvironment&) {
  int const length = mName.length();
  if (length < 1 || length > 128 || !IsKeyValueNameStart(mName.c_str()[0]))
    throw xKeyValueError(ERR_KEYVALUE_BAD_NAME, mName.c_str());
}

void Node_CreateKeyValue::Execute(SqlEnvironment& environment, Node_Explain*) {
  uint64_t attributes = 0;
  if (mOptions.temporary) attributes |= kKeyValueAttr_Temporary;
  if (mOptions.compressed) attributes |= kKeyValueAttr_Compressed;
  if (mOptions.ram) attributes |= kKeyValueAttr_RAM;
  if (mOptions.orReplace || mOptions.ifNotExists) {
    if (smart_ptr<I_KeyValueEx> existing = mOwner.Find(environment, mName)) {
      if (!mOptions.orReplace) return;
      RefuseDropInsideStatement(*existing, "CREATE OR REPLACE KEYVALUE");
      // What would refuse the new store refuses before the old one goes.
      mOwner.CheckCreate(environment, attributes, mKey);
      mOwner.Drop(environment, existing);
    }
  }
  mOwner.Create(environment, mName, attributes, mKey);
  // Made by a function or a trigger inside another statement: it goes again
  // when that one fails, after its pairs.
  if (StStatementUndo::TakesBackSchemaChanges()) {
    StStatementUndo::NoteSchemaChange(&KeyValueDatabase(environment),
                                      [drop = mOwner.LaterDrop(environment, mName)] {
                                        StGlobalEngineLock lock;
                                        drop();
                                      });
    StStatementUndo::NoteMade(*mOwner.Get(environment, mName));
  }
  environment.mQueryFlags |= kSchemaWasModified;
}

// ---- DROP KEYVALUE

Node_DropKeyValue::Node_DropKeyValue(String name, KeyValueOwner owner, bool ifExists)
    : mName(std::move(name)), mOwner(std::move(owner)), mIfExists(ifExists) {}

void Node_DropKeyValue::Print(I_OStream& stream) {
  PrintNodeText(stream, "Drop_KeyValue");
  stream.IndentRight();
  if (mOwner.mKind != KeyValueOwner::kDatabase) PrintNodeText(stream, mOwner.Describe());
  PrintNodeText(stream, mName);
  PrintNodeText(stream, mIfExists ? "1" : "0");
  stream.IndentLeft();
}

void Node_DropKeyValue::Execute(SqlEnvironment& environment, Node_Explain*) {
  smart_ptr<I_KeyValueEx> store = mOwner.Find(environment, mName);
  if (!store) {
    if (!mIfExists) throw xKeyValueError(ERR_KEYVALUE_NOT_FOUND, mName.c_str());
    return;
  }
  RefuseDropInsideStatement(*store, "DROP KEYVALUE");
  mOwner.Drop(environment, store);
  environment.mQueryFlags |= kSchemaWasModified;
}

// ---- what the pair statements share

Node_KeyValue_Pairs::Node_KeyValue_Pairs(char const* title, String name, KeyValueOwner owner,
                                         smart_ptr<ArrayOfENodes> keys)
    : mTitle(title), mName(std::move(name)), mOwner(std::move(owner)), mKeys(std::move(keys)) {}

Node_KeyValue_Pairs::Node_KeyValue_Pairs(Node_KeyValue_Pairs const& other)
    : I_Unknown(other),
      SqlNode(other),
      mTitle(other.mTitle),
      mName(other.mName),
      mOwner(other.mOwner),
      mKeys(CloneENodes(other.mKeys.get())) {}

void Node_KeyValue_Pairs::Print(I_OStream& stream) {
  PrintNodeText(stream, mTitle);
  stream.IndentRight();
  if (mOwner.mKind != KeyValueOwner::kDatabase) PrintNodeText(stream, mOwner.Describe());
  PrintNodeText(stream, mName);
  if (!mKeys) PrintNodeText(stream, "All");
  for (uint32_t i = 1; mKeys && i <= mKeys->get_Count(); ++i) {
    PrintNodeText(stream, "Keys");
    stream.IndentRight();
    PrintParsedNode(stream, mKeys->get_ItemAt(i).get());
    stream.IndentLeft();
  }
  stream.IndentLeft();
}

void Node_KeyValue_Pairs::PrepareKeys(SqlEnvironment& environment) {
  PrepareList(mKeys.get(), environment);
}

String Node_KeyValue_Pairs::KeyText(I_ENode& key, bool& isNull) {
  String text = key.get_String(0, -1);
  isNull = key.get_IsNull();
  return isNull ? String() : text;
}

// ---- INSERT, UPDATE, UPSERT

Node_KeyValue_Set::Node_KeyValue_Set(Operation operation, String name, KeyValueOwner owner,
                                     smart_ptr<ArrayOfENodes> keys, smart_ptr<ArrayOfENodes> values,
                                     uint32_t recID, smart_ptr<Node_Link_ListOfRecords> records)
    : Node_KeyValue_Pairs(operation == kInsert   ? "Node_KeyValue_Insert"
                          : operation == kUpdate ? "Node_KeyValue_Update"
                                                 : "Node_KeyValue_Upsert",
                          std::move(name), std::move(owner), std::move(keys)),
      mOperation(operation),
      mValues(std::move(values)),
      mRecID(recID),
      mRecords(std::move(records)) {}

Node_KeyValue_Set::Node_KeyValue_Set(Node_KeyValue_Set const& other)
    : I_Unknown(other),
      Node_KeyValue_Pairs(other),
      mOperation(other.mOperation),
      mValues(CloneENodes(other.mValues.get())),
      mRecID(other.mRecID) {
  if (other.mRecords) GetNodeCloneRegistries().CloneParsedNode(mRecords, other.mRecords.get());
}

void Node_KeyValue_Set::PreprocessSql(SqlEnvironment& environment) {
  uint32_t const keys = mKeys ? mKeys->get_Count() : 0;
  uint32_t const values = mValues ? mValues->get_Count() : 0;
  if (values < keys) throw xCardinalitySQLError(ERR_TOO_FEW_VALUES);
  if (values > keys) throw xCardinalitySQLError(ERR_TOO_MUCH_VALUES);
  PrepareKeys(environment);
  PrepareList(mValues.get(), environment);
  if (mRecords) mRecords->PreprocessSql(environment);
}

String Node_KeyValue_Set::RecordPrefix(char16_t delimiter) const {
  String prefix;
  char16_t const separator[2] = {delimiter, 0};
  for (uint32_t i = 1; i <= mRecords->get_Count(); i += 2) {
    uint32_t const left = mRecords->get_RecID(i);
    // An odd count has no id for the last one's partner.
    uint32_t const right = mRecords->get_RecID(i + 1);
    prefix << left;
    prefix += separator;
    prefix << right;
    prefix += separator;
  }
  return prefix;
}

void Node_KeyValue_Set::Apply(I_KeyValueEx& store, I_Value const* key, I_Value const* value) const {
  switch (mOperation) {
    case kInsert:
      store.Insert(key, value);
      return;
    case kUpdate:
      store.Update(key, value);
      return;
    default:
      store.Upsert(key, value);
  }
}

void Node_KeyValue_Set::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  // A pair refused after others were written leaves the store as it was.
  StStatementUndo undo(nullptr, true);
  try {
    SetPairs(environment, explain);
  } catch (...) {
    undo.Undo();
    throw;
  }
  undo.Commit();
}

void Node_KeyValue_Set::SetPairs(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<I_KeyValueEx> store = mOwner.GetForChange(environment, mName);
  char16_t const delimiter = Delimiter(environment);
  String recordPrefix;
  if (mRecords && mOwner.mKind == KeyValueOwner::kLink) {
    mRecords->Execute(environment, explain);
    recordPrefix = RecordPrefix(delimiter);
  }
  EKeyValueKind const kind = store->get_Kind();
  bool const owned = mOwner.mKind != KeyValueOwner::kDatabase;
  if (!owned && kind != kKeyValue_Default && kind != kKeyValue_ForTables && kind != kKeyValue_WithKey) return;
  for (uint32_t i = 1; mKeys && i <= mKeys->get_Count(); ++i) {
    I_ENode* keyNode = mKeys->get_ItemAt(i).get();
    I_ENode* valueNode = mValues->get_ItemAt(i).get();
    if (!owned && kind != kKeyValue_WithKey) {
      smart_ptr<I_Value> value = ValueOf(valueNode);
      smart_ptr<I_Value> key = ValueOf(keyNode);
      if (!key)
        throw xKeyValueError(ERR_KEYVALUE_BAD_KEY, store->get_Name().c_str(), u"null",
                             u"Key must not be NULL.");
      Apply(*store, key.get(), value.get());
      continue;
    }
    bool isNull = false;
    String text = KeyText(*keyNode, isNull);
    if (!isNull && !recordPrefix.isEmpty()) {
      String prefixed = recordPrefix;
      prefixed += text;
      text = prefixed;
    } else if (!isNull && owned && mRecID != 0) {
      String prefixed;
      prefixed << mRecID;
      char16_t const separator[2] = {delimiter, 0};
      prefixed += separator;
      prefixed += text;
      text = prefixed;
    }
    smart_ptr<I_Value> key = MakeCompoundKey(*store, text, isNull, delimiter);
    smart_ptr<I_Value> value = ValueOf(valueNode);
    Apply(*store, key.get(), value.get());
  }
}

// ---- DELETE

void CheckKeySelection(EKeySelection selection, ArrayOfENodes const* keys, char const* word) {
  uint32_t const count = keys ? keys->get_Count() : 0;
  std::string const what(word);
  if (selection == EKeySelection::kLike && count != 1)
    throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, what + (count == 0 ? " keyValues by unknown key-mask"
                                                                     : " keyValues by set of key-masks"));
  if (selection == EKeySelection::kRLike && count != 1)
    throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, what + (count == 0 ? " keyValues by unknown key-regexp"
                                                                     : " keyValues by set of key-regexp"));
}

Node_KeyValue_Delete::Node_KeyValue_Delete(String name, KeyValueOwner owner, smart_ptr<ArrayOfENodes> keys,
                                           EKeySelection selection)
    : Node_KeyValue_Pairs("Node_KeyValue_Delete", std::move(name), std::move(owner), std::move(keys)),
      mSelection(selection) {}

void Node_KeyValue_Delete::PreprocessSql(SqlEnvironment& environment) {
  if (mKeys && mKeys->get_Count() == 0) mKeys = nullptr;
  CheckKeySelection(mSelection, mKeys.get(), "Deleting");
  PrepareKeys(environment);
}

void Node_KeyValue_Delete::Execute(SqlEnvironment& environment, Node_Explain*) {
  environment.mCountsRecords = true;
  smart_ptr<I_KeyValueEx> store = mOwner.GetForChange(environment, mName);
  // Deleting every pair is one step, which only an enclosing statement may
  // have to undo.
  StStatementUndo undo(nullptr, mKeys != nullptr);
  uint64_t deleted = 0;
  try {
    deleted = DeleteSelected(environment, *store);
  } catch (...) {
    undo.Undo();
    throw;
  }
  undo.Commit();
  environment.mAffectedCount = static_cast<uint32_t>(std::min<uint64_t>(deleted, 0xFFFFFFFFu));
}

uint64_t Node_KeyValue_Delete::DeleteSelected(SqlEnvironment& environment, I_KeyValueEx& store) {
  if (!mKeys) return store.DeleteAll();
  bool isNull = false;
  if (mSelection == EKeySelection::kLike) {
    if (store.get_Kind() == kKeyValue_Unknown || store.get_Kind() == kKeyValue_Default)
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Delete not-structured keyValues by key-mask");
    String const mask = KeyText(*mKeys->get_ItemAt(1), isNull);
    return isNull ? 0 : store.DeleteByKeyPattern(mask);
  }
  if (mSelection == EKeySelection::kRLike) {
    String const pattern = KeyText(*mKeys->get_ItemAt(1), isNull);
    if (isNull) return 0;
    CheckKeyPattern(store, pattern);
    return store.DeleteByRegEx(pattern);
  }
  char16_t const delimiter = Delimiter(environment);
  bool const compound = HasCompoundKeys(store);
  uint64_t count = 0;
  for (uint32_t i = 1; i <= mKeys->get_Count(); ++i) {
    I_ENode& keyNode = *mKeys->get_ItemAt(i);
    if (compound) {
      String const text = KeyText(keyNode, isNull);
      smart_ptr<I_Value> key = MakeCompoundKey(store, text, isNull, delimiter);
      if (store.Delete(key.get())) ++count;
    } else if (smart_ptr<I_Value> key = ValueOf(&keyNode); key && store.Delete(key.get())) {
      ++count;
    }
  }
  return count;
}

// ---- GET

Node_KeyValue_Get::Node_KeyValue_Get(String name, KeyValueOwner owner, smart_ptr<ArrayOfENodes> keys,
                                     EKeySelection selection, int64_t rows, int64_t offset)
    : Node_KeyValue_Pairs("Node_KeyValue_Get", std::move(name), std::move(owner), std::move(keys)),
      mSelection(selection),
      mRows(rows),
      mOffset(offset) {}

void Node_KeyValue_Get::PreprocessSql(SqlEnvironment& environment) {
  if (mKeys && mKeys->get_Count() == 0) mKeys = nullptr;
  CheckKeySelection(mSelection, mKeys.get(), "Getting");
  PrepareKeys(environment);
}

void Node_KeyValue_Get::Execute(SqlEnvironment& environment, Node_Explain*) {
  smart_ptr<I_KeyValueEx> store = mOwner.Get(environment, mName);
  GotPairs got;
  bool isNull = false;
  if (mSelection == EKeySelection::kLike) {
    if (store->get_Kind() == kKeyValue_Unknown || store->get_Kind() == kKeyValue_Default)
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Getting not-structured keyValues by key-mask");
    String const mask = KeyText(*mKeys->get_ItemAt(1), isNull);
    if (!isNull) {
      KeyValuePairs pairs;
      store->GetPairsByKeyPattern(pairs, mask, mRows, mOffset);
      got.candidates = pairs.size();
      for (KeyValuePair& pair : pairs) got.rows.push_back({std::move(pair.mKey), std::move(pair.mValue)});
    }
  } else if (!mKeys || mSelection == EKeySelection::kRLike) {
    UserRegex regex;
    bool const rlike = mSelection == EKeySelection::kRLike;
    String pattern;
    if (rlike) {
      pattern = KeyText(*mKeys->get_ItemAt(1), isNull);
      if (!isNull) CheckKeyPattern(*store, pattern);
      regex.Compile(std::u16string_view(pattern.c_str(), static_cast<size_t>(pattern.length())));
    }
    got.candidates = store->get_PairCount();
    if (!(rlike && isNull)) {
      smart_ptr<I_KeyValueIterator> walk = store->MakeNewIterator();
      I_Value* key = nullptr;
      I_Value* value = nullptr;
      uint64_t ordinal = 0;
      for (bool more = walk && walk->GetFirst(key, value); more; more = walk->GetNext(key, value)) {
        if (mRows >= 0 && ordinal >= static_cast<uint64_t>(mOffset) + static_cast<uint64_t>(mRows)) break;
        if (rlike) {
          String const text = store->KeyToString(key);
          ERegexOutcome const found =
              regex.Find(std::u16string_view(text.c_str(), static_cast<size_t>(text.length())));
          if (found == kRegex_Runaway || found == kRegex_Failed)
            throw xKeyValueError(ERR_KEYVALUE_REGEX_TIMEOUT, store->get_Name().c_str(), pattern.c_str());
          if (found != kRegex_Found) continue;
        }
        ++ordinal;
        if (InWindow(ordinal, mRows, mOffset))
          got.rows.push_back({key ? key->Clone(true) : nullptr, value ? value->Clone(true) : nullptr});
      }
    }
  } else {
    char16_t const delimiter = Delimiter(environment);
    bool const compound = HasCompoundKeys(*store);
    got.candidates = mKeys->get_Count();
    uint64_t ordinal = 0;
    for (uint32_t i = 1; i <= mKeys->get_Count(); ++i) {
      I_ENode& keyNode = *mKeys->get_ItemAt(i);
      String const text = KeyText(keyNode, isNull);
      smart_ptr<I_Value> key = compound ? TryCompoundKey(*store, text, isNull, delimiter) : ValueOf(&keyNode);
      smart_ptr<I_Value> value = key ? store->Get(key.get()) : nullptr;
      // A listed key that is absent gives no row.
      if (!value) continue;
      ++ordinal;
      if (!InWindow(ordinal, mRows, mOffset)) continue;
      smart_ptr<I_Value> shown = MakeValueFromNode(keyNode, 0);
      got.rows.push_back({shown, value});
    }
  }
  if (got.rows.empty() || got.candidates >= kTableResultCandidates) {
    environment.mResultCursor = MakeTableResult(environment, got.rows);
    return;
  }
  KeepTheirOwnTypes(environment.get_Database(), got.rows);
  environment.mResultCursor = smart_ptr<I_Cursor>(
      new CursorOnValues(environment.mSqlDatabase, std::move(got.rows), environment.mQueryText,
                         std::vector<String>{String(u"fld_key"), String(u"fld_value")}));
}

// ---- builders

KeyValueOwner MakeKeyValueOwner(std::string const& kind, std::string const& name) {
  KeyValueOwner owner;
  if (kind == "table") owner.mKind = KeyValueOwner::kTable;
  if (kind == "link") owner.mKind = KeyValueOwner::kLink;
  owner.mName = KeyValueNameOf(name);
  return owner;
}

smart_ptr<I_SqlNode> CreateNode_CreateKeyValue(std::string const& name, KeyValueOwner owner,
                                               Node_CreateKeyValue::Options options,
                                               smart_ptr<KeyStructure> key) {
  return smart_ptr<I_SqlNode>(
      new Node_CreateKeyValue(KeyValueNameOf(name), std::move(owner), options, std::move(key)));
}

smart_ptr<I_SqlNode> CreateNode_DropKeyValue(std::string const& name, KeyValueOwner owner, bool ifExists) {
  return smart_ptr<I_SqlNode>(new Node_DropKeyValue(KeyValueNameOf(name), std::move(owner), ifExists));
}

smart_ptr<I_SqlNode> CreateNode_KeyValue_Set(std::string const& operation, std::string const& name,
                                             KeyValueOwner owner, smart_ptr<ArrayOfENodes> keys,
                                             smart_ptr<ArrayOfENodes> values, std::string const& recID,
                                             smart_ptr<Node_Link_ListOfRecords> records) {
  Node_KeyValue_Set::Operation const kind = operation == "insert"   ? Node_KeyValue_Set::kInsert
                                            : operation == "update" ? Node_KeyValue_Set::kUpdate
                                                                    : Node_KeyValue_Set::kUpsert;
  auto const record = static_cast<uint32_t>(CountOf(recID, 0xFFFFFFFFu));
  // What follows the pairs names the owner, whatever OF names: a record
  // number a table's store, a list of records a link's.
  if (records)
    owner.mKind = KeyValueOwner::kLink;
  else if (!recID.empty())
    owner.mKind = KeyValueOwner::kTable;
  return smart_ptr<I_SqlNode>(new Node_KeyValue_Set(kind, KeyValueNameOf(name), std::move(owner),
                                                    std::move(keys), std::move(values), record,
                                                    std::move(records)));
}

smart_ptr<Node_Link_ListOfRecords> CreateNode_Link_ListOfRecords(smart_ptr<ArrayOfENodes> values,
                                                                 smart_ptr<Node_QueryExpr> query) {
  if (query) return smart_ptr<Node_Link_ListOfRecords>(new Node_Link_ListOfRecords(std::move(query)));
  return smart_ptr<Node_Link_ListOfRecords>(new Node_Link_ListOfRecords(std::move(values)));
}

smart_ptr<I_SqlNode> CreateNode_KeyValue_Delete(std::string const& name, KeyValueOwner owner,
                                                smart_ptr<ArrayOfENodes> keys, EKeySelection selection) {
  return smart_ptr<I_SqlNode>(
      new Node_KeyValue_Delete(KeyValueNameOf(name), std::move(owner), std::move(keys), selection));
}

smart_ptr<I_SqlNode> CreateNode_KeyValue_Get(std::string const& name, KeyValueOwner owner,
                                             smart_ptr<ArrayOfENodes> keys, EKeySelection selection,
                                             std::string const& rows, std::string const& offset) {
  int64_t const limit = rows.empty() ? -1 : static_cast<int64_t>(CountOf(rows, 0xFFFFFFFFu));
  int64_t const skip = offset.empty() ? 0 : static_cast<int64_t>(CountOf(offset, 0xFFFFFFFFu));
  return smart_ptr<I_SqlNode>(
      new Node_KeyValue_Get(KeyValueNameOf(name), std::move(owner), std::move(keys), selection, limit, skip));
}

}  // namespace tqr::zsql
