// What the database reads of the schema objects it keeps: each object's name
// and its 32-bit identifier (negative for a temporary object). The faces of
// the kinds that have no interface of their own yet are declared here in
// their least form; objects behind the foundation's faces (tables, links,
// key-values, types, triggers) answer through I_SchemaObjectIdentity.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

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

class I_View : public I_NamedSchemaObject {};
class I_StoredProcedure : public I_NamedSchemaObject {};
// A user-defined aggregate: its definition and statistics (udf_aggr.h).
class Statistics;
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

class Sequence : public I_NamedSchemaObject {
 public:
  // A client went away: its own current value goes with it.
  virtual void OnClientDestroy(uint32_t /*clientId*/) {}
};

}  // namespace tqr
