// The schema-storage mix-in of every schema object (database, table, link,
// field, constraint, ...). Objects form a tree through their parent links;
// the root (the database) holds the schema store and every object below it
// writes through that store. An object is "stored" when a store is present,
// active, and writing is not suspended for it or any parent (an object that
// is being loaded suspends writing so that loading writes nothing back).
#pragma once

#include <cstdint>
#include <optional>

#include "zkernel/catalog/schema/i_schema.h"
#include "zkernel/catalog/schema/schema_catalogue.h"
#include "zkernel/faces/schema/i_schema_storable.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_SchemaStorage;

class I_SchemaStorable_Impl : public I_SchemaStorable {
 public:
  // The stored-structure flag comes from the parent, or is set without one.
  explicit I_SchemaStorable_Impl(I_SchemaStorable_Impl* parent = nullptr);
  // For objects that keep their definition by property id in a store of
  // their own (stored properties): the container of their properties and
  // the code of their kind.
  I_SchemaStorable_Impl(smart_ptr<I_PropertyContainer> properties, uint32_t code);
  ~I_SchemaStorable_Impl() override = default;
  I_SchemaStorable_Impl(I_SchemaStorable_Impl const&) = delete;
  I_SchemaStorable_Impl& operator=(I_SchemaStorable_Impl const&) = delete;

  // The store: the object's own, else its parent's; may be null.
  smart_ptr<I_Schema> get_SchemaContainer() const;
  // The root's store (the database gives its schema here).
  void put_SchemaContainer(smart_ptr<I_Schema> schema) { mSchema = std::move(schema); }

  // Not owned. Setting a parent makes the object use the parent's store.
  I_SchemaStorable_Impl* get_SchemaParent() const { return mParent; }
  void put_SchemaParent(I_SchemaStorable_Impl* parent) { mParent = parent; }

  bool get_IsStored() const;
  // Whether the object keeps a definition at all; a temporary object does
  // not (fields answer by their temporary flag).
  virtual bool get_IsPersistent() const { return true; }

  // Writing suspended for this object (and so for everything below it).
  bool get_IsSchemaWriteSuspended() const;
  // The object's own flag, without its parents'.
  bool get_OwnSchemaWriteSuspended() const { return mSuspended; }
  void put_SchemaWriteSuspended(bool suspended) { mSuspended = suspended; }

  uint8_t get_StoredStructure() const { return mStoredStructure; }
  void put_StoredStructure(uint8_t flag) { mStoredStructure = flag; }

  // The kind the object is stored as in the system tables; none until the
  // object's class names it.
  std::optional<ESchemaKind> get_SchemaKind() const { return mKind; }
  void put_SchemaKind(ESchemaKind kind) { mKind = kind; }

  // The object's record in the store; 0 while it has none.
  int32_t get_SchemaID() const { return mSchemaId; }
  void put_SchemaID(int32_t id) { mSchemaId = id; }

  // Stored properties of the object such as "FORCE_INDEXED"; made on first use.
  smart_ptr<I_PropertyContainer> get_SchemaProperties() const;
  // Replaces the container's properties by those stored for the object
  // (nothing without a store or a schema id, or with a store that keeps
  // no stored properties apart); LoadFromSchema calls it after the
  // object's own definition.
  void LoadStoredProperties();
  // Writes every property of the container (booleans and integers as
  // decimal text, texts as they are); SaveToSchema calls it after the
  // object's own definition.
  void SaveStoredProperties();

  // Reads and writes by property code; reads answer 0 or the empty text and
  // writes do nothing without a store.
  int32_t ReadSchemaInt(uint32_t code, bool* found = nullptr) const;
  String ReadSchemaString(uint32_t code) const;
  void WriteSchemaInt(uint32_t code, int64_t value);
  void WriteSchemaString(uint32_t code, String const& text);

  // One change that stores no definition (a temporary object's change).
  void CountSchemaChange();

  // Throws xDBError ERR_DB_READ_ONLY when the object is stored, keeps a
  // definition and its store is read-only; a change checks this first.
  void ThrowIfSchemaReadOnly() const;

  // Calls StoreDefinition when a store is present.
  void SaveToSchema(int32_t first, int32_t second) override;
  // Calls LoadDefinition with writing suspended for the object meanwhile.
  void LoadFromSchema() override;

  // The database tells its mix-in when it is made new, opened or closed.
  virtual void OnDatabaseNew() {}
  virtual void OnDatabaseOpened() {}
  virtual void OnDatabaseClosed() {}

  // Stored-properties form: the kind code and the per-object store.
  uint32_t get_Code() const { return mCode; }
  I_SchemaStorage* get_SchemaStorage() const { return mStorage; }
  void put_SchemaStorage(I_SchemaStorage* storage) { mStorage = storage; }
  bool get_IsStoredWithReadOnlyDatabase() const;
  virtual void WriteDefinition() {}
  virtual void ReadDefinition() {}

 protected:
  // The object's own definition hooks.
  virtual void StoreDefinition() {}
  virtual void LoadDefinition() {}

 private:
  I_SchemaStorable_Impl* mParent = nullptr;
  smart_ptr<I_Schema> mSchema;
  mutable smart_ptr<I_PropertyContainer> mProperties;
  int32_t mSchemaId = 0;
  uint32_t mCode = 0;
  I_SchemaStorage* mStorage = nullptr;
  std::optional<ESchemaKind> mKind;
  uint8_t mStoredStructure = 1;
  bool mSuspended = false;
};

// Suspends schema writing of one object for a scope.
class StSchemaWriteSuspender {
 public:
  explicit StSchemaWriteSuspender(I_SchemaStorable_Impl& object)
      : mObject(object), mWas(object.get_OwnSchemaWriteSuspended()) {
    mObject.put_SchemaWriteSuspended(true);
  }
  ~StSchemaWriteSuspender() { mObject.put_SchemaWriteSuspended(mWas); }
  StSchemaWriteSuspender(StSchemaWriteSuspender const&) = delete;
  StSchemaWriteSuspender& operator=(StSchemaWriteSuspender const&) = delete;

 private:
  I_SchemaStorable_Impl& mObject;
  bool mWas;
};

}  // namespace tqr
