// What the database reads of the schema objects it keeps: each object's name
// and its 32-bit identifier (negative for a temporary object). The faces of
// the kinds that have no interface of their own yet are declared here in
// their least form; objects behind the foundation's faces (tables, links,
// key-values, types, triggers) answer through I_SchemaObjectIdentity.
//
// The faces of sequences, stored procedures and views carry their whole set
// of operations. An object that knows only its name and identifier answers
// the rest with the least: no value, no text, nothing compiled; a change it
// cannot make throws xFeatureError ERR_FEATURE_NOT_SUPPORTED naming the
// operation.
#pragma once

#include <cstdint>

#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Table;
class I_Trigger;
class Statistics;

// Reached by cross-casting from any face of the object; not counted.
class I_SchemaObjectIdentity {
 public:
  virtual ~I_SchemaObjectIdentity() = default;
  virtual String get_ObjectName() const = 0;
  virtual int32_t get_ObjectID() const = 0;

 protected:
  I_SchemaObjectIdentity() = default;
  I_SchemaObjectIdentity(I_SchemaObjectIdentity const&) = default;
  I_SchemaObjectIdentity& operator=(I_SchemaObjectIdentity const&) = default;
};

// The common face of the kinds below.
class I_NamedSchemaObject : public I_Unknown {
 public:
  virtual String const& get_Name() const = 0;
  virtual int32_t get_ID() const = 0;
};

// Throws xFeatureError ERR_FEATURE_NOT_SUPPORTED naming the operation.
[[noreturn]] void ThrowNotSupportedByObject(char const* operation);

// A compiled statement tree or a node of one, as the SQL layer makes it. The
// objects that keep one hand it on without looking inside.
class I_SqlNode : public I_Unknown {
 public:
  // Runs the statement's first operation with the caller's arguments.
  virtual void Run(void* arguments) = 0;
};

class I_View : public I_NamedSchemaObject {
 public:
  static constexpr uint32_t kInterfaceId = 2254;

  virtual void put_Name(String const& /*name*/) { ThrowNotSupportedByObject("View put_Name"); }
  // The definition in its CREATE form.
  virtual String const& get_Text() const;
  virtual void put_Text(String const& /*text*/) { ThrowNotSupportedByObject("View put_Text"); }
  // The compiled query; each read counts one use.
  virtual smart_ptr<I_SqlNode> get_SqlNode() { return {}; }
  virtual void put_SqlNode(smart_ptr<I_SqlNode> /*node*/) { ThrowNotSupportedByObject("View put_SqlNode"); }
  virtual smart_ptr<I_SqlNode> get_SelectNode() const { return {}; }
  virtual void put_SelectNode(smart_ptr<I_SqlNode> /*node*/) {
    ThrowNotSupportedByObject("View put_SelectNode");
  }
  virtual smart_ptr<I_SqlNode> get_ColumnNames() const { return {}; }
  virtual void put_ColumnNames(smart_ptr<I_SqlNode> /*names*/) {
    ThrowNotSupportedByObject("View put_ColumnNames");
  }
  virtual bool get_IsTemporary() const { return false; }
  // Instead-of triggers: the occupied slots of insert, update and delete.
  virtual uint32_t get_TriggerCount() const { return 0; }
  // The trigger of one event bit (1 insert, 2 delete, 4 update); null otherwise.
  virtual smart_ptr<I_Trigger> get_Trigger(uint16_t event) const;
  virtual void CheckTrigger(I_Trigger const& /*trigger*/) const {
    ThrowNotSupportedByObject("View CheckTrigger");
  }
  virtual void AddTrigger(I_Trigger& /*trigger*/) { ThrowNotSupportedByObject("View AddTrigger"); }
  virtual void RemoveTrigger(I_Trigger& /*trigger*/) { ThrowNotSupportedByObject("View RemoveTrigger"); }
  virtual Statistics* get_Statistics() const { return nullptr; }
  virtual smart_ptr<I_Table> get_MaterializedTable() const;
  virtual void put_MaterializedTable(smart_ptr<I_Table> table);
};

class I_StoredProcedure : public I_NamedSchemaObject {
 public:
  static constexpr uint32_t kInterfaceId = 1955;

  virtual SP_Language get_Language() const { return kSP_SQL; }
  virtual void put_Name(String const& /*name*/) { ThrowNotSupportedByObject("Stored procedure put_Name"); }
  virtual String const& get_Text() const;
  virtual void put_Text(String const& /*text*/) { ThrowNotSupportedByObject("Stored procedure put_Text"); }
  // The compiled body; each read counts one use.
  virtual smart_ptr<I_SqlNode> get_SqlNode() { return {}; }
  virtual void put_SqlNode(smart_ptr<I_SqlNode> /*node*/) {
    ThrowNotSupportedByObject("Stored procedure put_SqlNode");
  }
  virtual Statistics* get_Statistics() const { return nullptr; }
  virtual bool get_IsUDF() const { return false; }
  virtual void put_IsUDF(bool /*udf*/) { ThrowNotSupportedByObject("Stored procedure put_IsUDF"); }
  virtual int32_t get_DeterministicLevel() const { return 1; }
  virtual void put_DeterministicLevel(int32_t /*level*/) {
    ThrowNotSupportedByObject("Stored procedure put_DeterministicLevel");
  }
  virtual int32_t get_UDFResultLength() const { return 0; }
  virtual void put_UDFResultLength(int32_t /*length*/) {
    ThrowNotSupportedByObject("Stored procedure put_UDFResultLength");
  }
  virtual void SetArgumentCounts(uint16_t /*minimum*/, uint16_t /*maximum*/) {
    ThrowNotSupportedByObject("Stored procedure SetArgumentCounts");
  }
  virtual uint16_t get_MinArgumentCount() const { return 0; }
  virtual uint16_t get_MaxArgumentCount() const { return 0; }
  // The parameter list as text ("x LONG ,y LONG = '10'"), from the last
  // compilation; empty before.
  virtual String const& get_Signature() const;
  virtual void put_Signature(String const& /*signature*/) {
    ThrowNotSupportedByObject("Stored procedure put_Signature");
  }
  virtual void put_Description(String const& /*text*/) {
    ThrowNotSupportedByObject("Stored procedure put_Description");
  }
  virtual String const& get_Description() const;
  // Runs the compiled body with the caller's arguments.
  virtual void RunSqlNode(void* /*arguments*/) { ThrowNotSupportedByObject("Stored procedure RunSqlNode"); }
};

// A user-defined aggregate: its definition and statistics (udf_aggr.h).
class UDF_Aggr_Description;
struct UDF_Aggr_Signature {
  String mFunctionDescription;
  uint16_t mMinArgCount = 0;
  uint16_t mMaxArgCount = 0;
  String mArgumentsDescription;
  String mResultType;
};
class I_UDF_Aggr : public I_NamedSchemaObject {
 public:
  static constexpr uint32_t kInterfaceId = 2151;
  virtual String const& get_Text() const = 0;
  // Prepared on first use; counts one use.
  virtual smart_ptr<UDF_Aggr_Description> get_Description() = 0;
  virtual void Unprepare() = 0;
  virtual void BindFunctions() = 0;
  virtual Statistics* get_Statistics() = 0;
  virtual UDF_Aggr_Signature get_Signature() const = 0;
};

// The value a sequence last handed out, to one connection or to anyone.
struct SequenceLastValue {
  bool isNull = true;
  int64_t value = 0;
};

class I_Sequence : public I_NamedSchemaObject {
 public:
  static constexpr uint32_t kInterfaceId = 1957;

  virtual bool get_IsTemporary() const { return get_ID() < 0; }
  virtual bool get_IsAutoDropped() const { return false; }
  virtual int64_t get_MinValue() const { return 0; }
  virtual int64_t get_MaxValue() const { return 0; }
  virtual int64_t get_StartValue() const { return 0; }
  virtual int64_t get_IncrementValue() const { return 0; }
  virtual void put_Name(String const& /*name*/) { ThrowNotSupportedByObject("Sequence put_Name"); }
  // What the calling thread's connection last got (the global value for a local call).
  virtual SequenceLastValue get_CurrVal() const { return {}; }
  virtual SequenceLastValue get_CurrValGlobal() const { return {}; }
  // The value the next NextValue hands out.
  virtual int64_t get_CurrentValue() const { return 0; }
  virtual void put_CurrentValue(int64_t /*value*/) { ThrowNotSupportedByObject("Sequence put_CurrentValue"); }
  virtual bool get_IsCycled() const { return false; }
  virtual void put_IsCycled(bool /*cycled*/) { ThrowNotSupportedByObject("Sequence put_IsCycled"); }
  virtual void SetParameters(int64_t /*minimum*/, int64_t /*maximum*/, int64_t /*increment*/,
                             int64_t /*start*/) {
    ThrowNotSupportedByObject("Sequence SetParameters");
  }
  virtual int64_t NextValue() { ThrowNotSupportedByObject("Sequence NextValue"); }
  virtual void ForgetClient(uint32_t /*clientId*/) {}
};

// The face the database keeps its sequences by.
class Sequence : public I_Sequence {
 public:
  // A client went away: its own current value goes with it.
  virtual void OnClientDestroy(uint32_t clientId) { ForgetClient(clientId); }
  // Gives back a counter the sequence held (the undo of its drop), which
  // may be the 64-bit extreme a draw left it at and SETVAL refuses.
  virtual void RestoreCurrentValue(int64_t value) { put_CurrentValue(value); }
};

}  // namespace tqr
