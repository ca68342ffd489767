// The user types a database keeps in its schema: a type that may be renamed
// and changed, stored as an item of kind Type below the database's item, and
// a used object (goods) of the fields and other objects that use it.
// Every change follows one rule: refused with xDBError ERR_DB_READ_ONLY while
// the type is stored and its database is read-only, then the changed
// attribute is written when the type is stored, then a new time stamp.
// Each test comes before the change, so a refused call changes nothing.
#pragma once

#include <cstdint>

#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/catalog/user_types/type_factory.h"

namespace tqr {

class I_DatabaseEx;

class Type_Imp_Storable : public Type_Imp, public Goods_Imp, public I_SchemaStorable_Impl {
 public:
  // The goods kind of a user type.
  static constexpr int32_t kObjectKind = 8;

  // Attribute rows of a type's item.
  static constexpr uint32_t kIdRow = 120;
  static constexpr uint32_t kNameRow = 121;
  static constexpr uint32_t kCategoryRow = 122;
  static constexpr uint32_t kInstantiableRow = 123;
  static constexpr uint32_t kFinalRow = 124;
  static constexpr uint32_t kDefaultValueRow = 125;
  static constexpr uint32_t kBaseTypeIdRow = 126;

  // Leaves the derived types of its base, which lists it uncounted.
  ~Type_Imp_Storable() override;

  uint32_t AddRef() const override { return Type_Imp::AddRef(); }
  uint32_t Release() const override { return Type_Imp::Release(); }
  void* QueryInterface(uint32_t id) const override { return Type_Imp::QueryInterface(id); }
  uint32_t get_RefsCount() const override { return Type_Imp::get_RefsCount(); }

  // I_Goods: "type '<name>'".
  int32_t get_ObjectKind() const override { return kObjectKind; }
  String get_Description() const override;

  // The name: 1 to 128 characters beginning with a letter, a digit or "_"
  // (else xTypeError ERR_TYPE_BAD_NAME); a stored type also needs a name no
  // other type of its database has (ERR_TYPE_NAME_NOT_UNIQUE), and the
  // database moves it in its name index.
  void put_TypeName(const String& name) override;
  // Refused while anything uses the type (ERR_TYPE_IN_USE).
  void put_IsInstantiable(bool instantiable) override;
  void put_IsFinal(bool final) override;
  void RegisterBaseType(smart_ptr<I_Type> base) override;
  void put_DefaultValue(const String& value) override;

  // After loading: the stored base type is looked up among the database's
  // types, taken as base, and told of this type; a missing one throws
  // xTypeError ERR_TYPE_BASETYPE_NOT_FOUND.
  void ResolveBaseType();
  uint32_t get_PendingBaseTypeID() const { return mPendingBaseTypeId; }

 protected:
  Type_Imp_Storable(I_DatabaseEx* database, int32_t id, String name);

  I_DatabaseEx* get_DatabaseEx() const { return mDatabaseEx; }
  // The first part of the change rule.
  void CheckChange_() const { ThrowIfSchemaReadOnly(); }
  // Writes when the type is stored; nothing while it loads.
  void WriteInt_(uint32_t row, int64_t value);
  void WriteString_(uint32_t row, String const& text);
  // A default value in the form the type keeps.
  virtual String NormalisedDefault_(String const& value) const { return value; }

  // ID, Name, Category, Instantiable, Final, DefaultValue, BaseType_ID.
  void StoreDefinition() override;
  // ID, Instantiable, Final, DefaultValue and the pending base type; the
  // database read the name before it made the type.
  void LoadDefinition() override;

 private:
  I_DatabaseEx* mDatabaseEx;
  uint32_t mPendingBaseTypeId = 0;
};

}  // namespace tqr
