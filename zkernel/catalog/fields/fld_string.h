// What the text fields (String, VarChar, Text, JSON) add to the common field:
// the I_FldString face. FldString_Imp works on the field it is part of;
// FldStringField joins it to a field class.
#pragma once

#include "zkernel/catalog/fields/field_faces.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/i_fld_string.h"
#include "zkernel/catalog/schema/localizable_imp.h"
#include "zshared/foundation/interfaces/noncopyable.h"
#include "zshared/foundation/properties/i_property.h"

namespace tqr {

class FldString_Imp : public I_FldString {
 public:
  bool get_IndexByWords() const override;
  void put_IndexByWords(bool byWords) override;
  bool get_IsSingleByte() const override;
  smart_ptr<I_Set> FindStartsWith(const I_Value& prefix, smart_ptr<const I_Set> selection,
                                  int32_t preference) override;
  smart_ptr<I_Set> FindEndsWith(const I_Value& suffix, smart_ptr<const I_Set> selection,
                                int32_t preference) override;
  smart_ptr<I_Set> FindContains(const I_Value& part, smart_ptr<const I_Set> selection,
                                int32_t preference) override;
  String SplitToWords(const String& text) override;

 protected:
  FldString_Imp() = default;
  FldString_Imp(FldString_Imp const&) = delete;
  FldString_Imp& operator=(FldString_Imp const&) = delete;
  ~FldString_Imp() override = default;

  // The field this face belongs to.
  virtual Field_Imp& get_TextField() = 0;
  virtual Field_Imp const& get_TextField() const = 0;

  // The string index kinds: hashed 6, or 7 when unique and not forced to
  // non-unique; otherwise 5 when unique and not forced, else 4.
  int32_t StringIndexKind(bool forceNotUnique) const;
  // The by-words flag as the string index reads it; null when off.
  smart_ptr<I_PropertyContainer> StringIndexOptions() const;
};

// The locale face of a text field: settings of its own come from the
// creation properties and its definition; the locale, collation and IO
// encoding follow its table's, which follow the database's. The storage
// encoding is the field's alone: its records are written in it. The table is held without a count (it owns
// the field, and a count would tie the two into a cycle); it lets the field go when it goes or no longer has
// the field. Its values carry the field's locale through a stand-in (ValueLocale), not the field itself, for
// the same reason: they compare, sort and make index keys by the field's collation, and those that outlive
// the field keep it.
class FieldLocalizable : public Localizable_Imp {
 protected:
  FieldLocalizable() : Localizable_Imp(false, false, true), mValueLocale(new LocalizableHandle(this)) {
    // The column's records are written in the field's own encoding.
    put_StorageEncodingIsOwn();
  }
  ~FieldLocalizable() override { mValueLocale->Detach(); }

  smart_ptr<I_Localizable> ValueLocale() const { return smart_ptr<I_Localizable>(mValueLocale.get()); }

  // The table's locale face becomes the parent; a locale of the field's own
  // stays its own.
  void FollowTableLocale(I_Unknown* table);
  // A "LocaleName" among the creation properties becomes the field's
  // locale. The field is being made: its index, made afterwards, takes the
  // new order, so the change asks for no reindex.
  void ReadCreationLocale(I_PropertyContainer const* properties);
  bool get_IsReadingCreationLocale() const { return mReadingCreationLocale; }
  // A copy's values compare as the source's do, and it reads the records in
  // the source's storage encoding.
  void CopyLocaleOf(FieldLocalizable const& source);

 private:
  smart_ptr<LocalizableHandle> mValueLocale;
  bool mReadingCreationLocale = false;
};

// A field class (Field_Imp or a class over it) with the text face and any
// further faces; it answers id 607 besides the common field's ids (a class
// with further faces names them in a table of its own).
template <class Base = Field_Imp, class... Faces>
class FldStringField : public UnknownJoined<Base, FldString_Imp, Faces...> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static auto const kTable =
        FieldInterfaceItems(this, {{I_FldString::kInterfaceId, FaceOffset<I_FldString>(this)}});
    return kTable.data();
  }

 protected:
  explicit FldStringField(String name) : UnknownJoined<Base, FldString_Imp, Faces...>(std::move(name)) {}

  Field_Imp& get_TextField() override { return *this; }
  Field_Imp const& get_TextField() const override { return *this; }

 public:
  using Base::get_IndexKind;
  int32_t get_IndexKind(bool forceNotUnique) const override { return this->StringIndexKind(forceNotUnique); }
  smart_ptr<I_PropertyContainer> get_IndexOptions() const override { return this->StringIndexOptions(); }
};

}  // namespace tqr
