// The key-value statements:
//   CREATE [OR REPLACE] [TEMPORARY] [RAM] [COMPRESSED] KEYVALUE [IF NOT EXISTS] name
//     [FOR TABLE t | FOR LINK l | FOR TABLES | WITH KEY (type, ...)]
//   DROP KEYVALUE [IF EXISTS] name [OF TABLE t | OF LINK l]
//   KEYVALUE name [OF TABLE t | OF LINK l] INSERT | UPDATE | UPSERT (key : value, ...) [FOR [RECORD] n]
//   KEYVALUE name [...] DELETE [LIKE | RLIKE] (key, ... | ALL)
//   KEYVALUE name [...] GET [LIKE | RLIKE] (key, ... | ALL) [LIMIT n [OFFSET m]]
// A compound key is written as one text whose parts the database's key
// delimiter separates; a table's store heads its keys with a record id, given
// by FOR RECORD or as the key's first part. DELETE reports the pairs it took
// out; GET answers a cursor of the columns "fld_key" and "fld_value".
#pragma once

#include <cstdint>
#include <string>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/changes/link_record_list.h"
#include "zkernel/sql/keyvalues/key_value_owner.h"
#include "zkernel/sql/statements/sql_node.h"

namespace tqr::zsql {

class Node_CreateKeyValue final : public SqlNode {
 public:
  struct Options {
    bool orReplace = false;
    bool ifNotExists = false;
    bool temporary = false;
    bool ram = false;
    bool compressed = false;
  };
  // A key structure (value type codes) makes a store with compound keys.
  Node_CreateKeyValue(String name, KeyValueOwner owner, Options options, smart_ptr<KeyStructure> key);
  smart_ptr<I_Node> Clone() const override { return new Node_CreateKeyValue(*this); }
  void Print(I_OStream& stream) override;
  // xKeyValueError ERR_KEYVALUE_BAD_NAME for a name of no or more than 128
  // characters or one that does not begin with a letter, a digit or "_".
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_CreateKeyValue(Node_CreateKeyValue const& other) = default;

  String mName;
  KeyValueOwner mOwner;
  Options mOptions;
  smart_ptr<KeyStructure> mKey;
};

class Node_DropKeyValue final : public SqlNode {
 public:
  Node_DropKeyValue(String name, KeyValueOwner owner, bool ifExists);
  smart_ptr<I_Node> Clone() const override { return new Node_DropKeyValue(*this); }
  void Print(I_OStream& stream) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_DropKeyValue(Node_DropKeyValue const& other) = default;

  String mName;
  KeyValueOwner mOwner;
  bool mIfExists;
};

// The statements that read or change pairs share their target and keys.
class Node_KeyValue_Pairs : public SqlNode {
 public:
  void Print(I_OStream& stream) override;

 protected:
  Node_KeyValue_Pairs(char const* title, String name, KeyValueOwner owner, smart_ptr<ArrayOfENodes> keys);
  Node_KeyValue_Pairs(Node_KeyValue_Pairs const& other);
  void PrepareKeys(SqlEnvironment& environment);
  // The key's text and whether it is NULL.
  static String KeyText(I_ENode& key, bool& isNull);

  char const* mTitle;
  String mName;
  KeyValueOwner mOwner;
  smart_ptr<ArrayOfENodes> mKeys;
};

class Node_KeyValue_Set final : public Node_KeyValue_Pairs {
 public:
  enum Operation { kInsert, kUpdate, kUpsert };
  // `recID` 0: no FOR RECORD; `records` the FOR ( ... ) of a link's store.
  Node_KeyValue_Set(Operation operation, String name, KeyValueOwner owner, smart_ptr<ArrayOfENodes> keys,
                    smart_ptr<ArrayOfENodes> values, uint32_t recID,
                    smart_ptr<Node_Link_ListOfRecords> records);
  smart_ptr<I_Node> Clone() const override { return new Node_KeyValue_Set(*this); }
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  void SetPairs(SqlEnvironment& environment, Node_Explain* explain);
  Node_KeyValue_Set(Node_KeyValue_Set const& other);
  void Apply(I_KeyValueEx& store, I_Value const* key, I_Value const* value) const;

  Operation mOperation;
  // The ids the keys of a link's store begin with: the list's ids in pairs,
  // each followed by the delimiter.
  String RecordPrefix(char16_t delimiter) const;

  smart_ptr<ArrayOfENodes> mValues;
  uint32_t mRecID;
  smart_ptr<Node_Link_ListOfRecords> mRecords;
};

// How DELETE and GET choose their pairs.
enum class EKeySelection { kKeys, kLike, kRLike };

class Node_KeyValue_Delete final : public Node_KeyValue_Pairs {
 public:
  // Null keys: ALL.
  Node_KeyValue_Delete(String name, KeyValueOwner owner, smart_ptr<ArrayOfENodes> keys,
                       EKeySelection selection);
  smart_ptr<I_Node> Clone() const override { return new Node_KeyValue_Delete(*this); }
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_KeyValue_Delete(Node_KeyValue_Delete const& other) = default;
  uint64_t DeleteSelected(SqlEnvironment& environment, I_KeyValueEx& store);

  EKeySelection mSelection;
};

class Node_KeyValue_Get final : public Node_KeyValue_Pairs {
 public:
  // From this many candidate pairs on the result goes into a table in memory.
  static constexpr uint64_t kTableResultCandidates = 1000000;

  // `rows` -1: no LIMIT.
  Node_KeyValue_Get(String name, KeyValueOwner owner, smart_ptr<ArrayOfENodes> keys, EKeySelection selection,
                    int64_t rows, int64_t offset);
  smart_ptr<I_Node> Clone() const override { return new Node_KeyValue_Get(*this); }
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_KeyValue_Get(Node_KeyValue_Get const& other) = default;

  EKeySelection mSelection;
  int64_t mRows;
  int64_t mOffset;
};

// The refusals of LIKE and RLIKE that preparation makes, by the statement's
// word ("Deleting" or "Getting").
void CheckKeySelection(EKeySelection selection, ArrayOfENodes const* keys, char const* word);

// The walker's builders.
KeyValueOwner MakeKeyValueOwner(std::string const& kind, std::string const& name);
smart_ptr<I_SqlNode> CreateNode_CreateKeyValue(std::string const& name, KeyValueOwner owner,
                                               Node_CreateKeyValue::Options options,
                                               smart_ptr<KeyStructure> key);
smart_ptr<I_SqlNode> CreateNode_DropKeyValue(std::string const& name, KeyValueOwner owner, bool ifExists);
// `operation` "insert", "update" or "upsert"; `recID` the decimal text of
// FOR RECORD (empty for none): beyond 32 bits it is xDataSQLError
// ERR_NUMERIC_VALUE_OUT_OF_RANGE.
smart_ptr<I_SqlNode> CreateNode_KeyValue_Set(std::string const& operation, std::string const& name,
                                             KeyValueOwner owner, smart_ptr<ArrayOfENodes> keys,
                                             smart_ptr<ArrayOfENodes> values, std::string const& recID,
                                             smart_ptr<Node_Link_ListOfRecords> records);
smart_ptr<Node_Link_ListOfRecords> CreateNode_Link_ListOfRecords(smart_ptr<ArrayOfENodes> values,
                                                                 smart_ptr<Node_QueryExpr> query);
smart_ptr<I_SqlNode> CreateNode_KeyValue_Delete(std::string const& name, KeyValueOwner owner,
                                                smart_ptr<ArrayOfENodes> keys, EKeySelection selection);
// LIMIT and OFFSET as decimal texts (empty for none).
smart_ptr<I_SqlNode> CreateNode_KeyValue_Get(std::string const& name, KeyValueOwner owner,
                                             smart_ptr<ArrayOfENodes> keys, EKeySelection selection,
                                             std::string const& rows, std::string const& offset);

}  // namespace tqr::zsql
