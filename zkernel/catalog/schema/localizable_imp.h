// The localization mix-in of databases, tables and string fields: locale,
// collation attributes, storage and IO encodings. What an object does not set
// itself it takes from its parent, and an object without a parent from the
// process's system object; an object with a locale of its own takes from
// above only the collation attributes an object there sets. Stored text is
// UTF-16 unless a storage encoding is set; then the storage converter turns
// it into that encoding. An object that is also schema-storable keeps its own
// locale, storage encoding and collation attributes in its schema record; the
// IO encoding is not kept.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "zkernel/catalog/schema/i_schema.h"
#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/encoding/locale.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// Whether texts of the two objects compare alike: the same locale and the
// same attributes of their collators.
bool SameCollation(I_Localizable const& first, I_Localizable const& second);

// Counting is left to the deriving class.
class Localizable_Imp : public I_Localizable {
 public:
  // The database and the shared system object pass (1, 0, 1); an exclusive
  // one (1, 0, 0). With `locking`, reading the parent takes the localizable lock.
  Localizable_Imp(bool ownSettings, bool reserved, bool locking);
  Localizable_Imp(Localizable_Imp const&) = delete;
  Localizable_Imp& operator=(Localizable_Imp const&) = delete;
  ~Localizable_Imp() override;

  smart_ptr<I_Localizable> get_Parent() const override;
  // With `reset` the object drops its own settings and follows the parent.
  void put_Parent(smart_ptr<I_Localizable> parent, bool reset) override;
  char const* get_LocaleName() const override;
  void put_LocaleName(String const& name) override;
  void put_LocaleName(char const* name) override;
  // As put_LocaleName, with every collation attribute the object's own at
  // the locale's default, so that none set above reaches it: one collator
  // made, where a put_CollationAttribute for each would make one each.
  void put_LocaleWithItsDefaults(String const& name);
  int32_t get_CollationAttribute(int32_t attribute) const override;
  void put_CollationAttribute(int32_t attribute, int32_t value) override;
  String get_IOEncoding() const override;
  void put_IOEncoding(String const& name) override;
  void put_IOEncoding(char const* name) override;
  String get_StorageEncoding() const override;
  void put_StorageEncoding(String const& name) override;
  void put_StorageEncoding(char const* name) override;
  void UseParentCollationAttribute(int32_t attribute) override;
  bool get_HasOwnSettings() const override;
  bool get_HasOwnLocale() const override { return mLocale != nullptr; }
  bool get_HasOwnCollationAttributes() const override { return !mAttributes.empty(); }
  // Without a parent every attribute counts as the object's own.
  bool get_HasOwnCollationAttribute(int32_t attribute) const override;
  bool get_HasOwnStorageConverter() const override { return mStorageEncodingSet; }
  bool get_HasOwnIOConverter() const override { return mIoConverter != nullptr; }
  bool get_NeedSwap() const override { return false; }
  I_Locale* get_Locale() const override;
  I_Collator* get_Collator() const override;
  // Null for UTF-16 storage.
  I_Converter* get_StorageConverter() const override;
  I_Converter* get_IOConverter() const override;
  char16_t* ConvertToUTF16(char const* source, int32_t sourceLength, char16_t* target, int32_t targetCapacity,
                           I_Converter* converter) const override;
  char* ConvertFromUTF16(char16_t const* source, int32_t sourceLength, char* target, int32_t targetCapacity,
                         I_Converter* converter) const override;
  void AddChild(I_Localizable* child) override;
  void RemoveChild(I_Localizable* child) override;

  // A parent that owns this object (a database over its tables) is held
  // without a count, so that the two do not keep each other alive; a parent
  // that goes first clears it. put_Parent replaces it.
  void put_OwnerParent(I_Localizable* parent);
  // Lets a child that follows this object as its owner go (a field its table
  // no longer has): it follows the system's settings from then on.
  void ReleaseOwnedChild(I_Localizable* child);
  // While `parent`'s hook runs for a change of its collation: whether this
  // object, its child, hears of the change itself afterwards (its order moved).
  bool get_HearsOfChangeOf(I_Localizable const* parent) const;

  bool get_IsLocking() const { return mLocking; }
  bool get_OwnsSettings() const { return mOwnSettings; }

  // Writes the settings the object owns into its schema record, and reads
  // them back; nothing for an object that is not schema-storable.
  void SaveLocalizableSettings(smart_ptr<I_Schema> schema);
  void LoadLocalizableSettings(smart_ptr<I_Schema> schema);
  // Only the locale and the collation attributes the object owns, for an
  // object that keeps its storage encoding under a name of its own.
  void SaveCollationSettings(smart_ptr<I_Schema> schema);
  void LoadCollationSettings(smart_ptr<I_Schema> schema);
  // The property under which an attribute (0 to 7) is kept; null for another number.
  static char const* CollationAttributeProperty(int32_t attribute);
  // Whether a stored property of that name holds one of the object's own
  // settings: the locale, the storage encoding or a collation attribute.
  static bool IsSettingProperty(String const& name);
  // A "LocaleName" among the properties an object is made with becomes its locale.
  void LoadLocaleFromProperties(I_PropertyContainer const* properties);
  // Compares as `source` compares, whatever of it `source` takes from above:
  // its locale and its collator's attributes become this object's own (a
  // column that shows another's values). Nothing is written.
  void TakeCollationOf(I_Localizable const& source);

 protected:
  // Takes the source's own locale and collation attributes, as a copy of
  // the object that made the source would have them; no hook runs and
  // nothing is written.
  void CopyCollationFrom(Localizable_Imp const& source);
  // Follows what the source follows: the source's owner becomes this
  // object's (a copy of a field in a join follows the field's table, not
  // the join).
  void FollowOwnerOf(Localizable_Imp const& source);

  // The owner's hooks: string fields recompute their calculated values.
  virtual void OnLocaleChanged() {}
  virtual void OnStorageEncodingChanged() {}
  // For an object whose stored text is written in its storage encoding
  // (a text field): the encoding is its own alone, UTF-16 unless it sets
  // one. A parent's encoding would reach it without its records being
  // written again.
  void put_StorageEncodingIsOwn() { mStorageEncodingIsOwn = true; }
  // Declared in code while its database was closed: its descendants exist
  // before its definition loads, so they hear of a storage-encoding change
  // even then.
  virtual bool get_IsDeclaredStatic() const { return false; }

 private:
  // The parent, or the system object without one. Not counted: a field asks
  // its table while the table is being destroyed, when a count taken and
  // given back would destroy it a second time.
  I_Localizable* Source_() const;
  I_Localizable* ParentPtr_() const;
  // An own collator takes what the new parent sets.
  void FollowNewParent_();
  // Makes the object's own collator again; answers whether its order changed.
  bool MakeOwnCollator_();
  // Whether an object above this one sets the attribute itself.
  bool get_SetsAttributeAbove_(int32_t attribute) const;
  // The locale and the collation attributes this object owns, as its
  // definition keeps them.
  void WriteCollation_(I_Schema& schema, I_SchemaStorable_Impl& storable) const;
  void ReadCollationAttributes_(I_Schema& schema, I_SchemaStorable_Impl& storable);
  // The hooks of this object and of every descendant that follows it.
  void LocaleChanged_();
  // The locale (null: the parent's; none given: the own one stays) and the
  // attributes become the object's own, then the hooks run; when a hook
  // fails the settings before come back, the hooks run again for them, and
  // the failure propagates.
  void ChangeCollation_(std::optional<std::unique_ptr<I_Locale>> locale,
                        std::map<int32_t, int32_t> attributes);
  // put_LocaleName's work, with these attributes the object's own.
  void PutLocale_(char const* name, std::map<int32_t, int32_t> attributes);
  // After a change of this object's collation or of one above it; `moved`:
  // whether its own order changed, so that its hook runs.
  void FollowCollation_(bool moved);
  void StorageEncodingChanged_();
  // Writes the storage encoding of an object already stored into its definition.
  void StoreStorageEncoding_();
  // A converter for an encoding name; throws for a name no converter serves.
  static std::unique_ptr<I_Converter> MakeConverter_(char const* name);
  // After this object moved under another parent: what it and its
  // descendants found above may be another converter or collator now.
  void ForgetFoundAbove_();
  // The object's own collator, or none: objects below forget the one they found.
  void SetCollator_(std::unique_ptr<I_Collator> collator);

  smart_ptr<I_Localizable> mParent;
  I_Localizable* mOwnerParent = nullptr;
  std::unique_ptr<I_Locale> mLocale;
  std::unique_ptr<I_Collator> mCollator;
  std::map<int32_t, int32_t> mAttributes;
  std::unique_ptr<I_Converter> mStorageConverter;
  String mStorageEncoding;
  bool mStorageEncodingSet = false;
  bool mStorageEncodingIsOwn = false;
  std::unique_ptr<I_Converter> mIoConverter;
  // The converter found above without one of its own, while the generation
  // of IO converters it was found in lasts: every text written through a
  // char* asks for it.
  mutable std::atomic<I_Converter*> mFoundIoConverter{nullptr};
  mutable std::atomic<uint64_t> mFoundIoGeneration{0};
  // Likewise the collator found above, for every text comparison.
  mutable std::atomic<I_Collator*> mFoundCollator{nullptr};
  mutable std::atomic<uint64_t> mFoundCollatorGeneration{0};
  std::vector<I_Localizable*> mChildren;
  // Set while a change above it travels down: this object's order moved.
  bool mOrderMoved = false;
  bool mOwnSettings;
  bool mLocking;
};

// A counted stand-in for an object's locale and collation, for the values
// the object makes: a value may outlive its maker, and a counted reference
// to the maker itself would tie the maker and its values into a cycle.
// While the maker lives every question goes to it, so its values follow each
// change at once, and changes made through the stand-in are the maker's.
// The maker detaches it before it goes; from then on it answers with the
// locale and collation the maker had last, so values left over keep their
// order, and takes no more changes.
// The storage side always answers UTF-16 without a converter: a value holds
// UTF-16 text whatever its maker stores, and the maker and its index apply
// the storage encoding themselves.
class LocalizableHandle final : public UnknownImpl<I_Localizable> {
 public:
  explicit LocalizableHandle(I_Localizable* owner) : mOwner(owner) {}

  INTERFACE_ITEM const* GetInterfaceTable() const override;
  void Detach();
  bool get_IsAttached() const { return mOwner != nullptr; }

  smart_ptr<I_Localizable> get_Parent() const override;
  void put_Parent(smart_ptr<I_Localizable> parent, bool reset) override;
  char const* get_LocaleName() const override;
  void put_LocaleName(String const& name) override;
  void put_LocaleName(char const* name) override;
  int32_t get_CollationAttribute(int32_t attribute) const override;
  void put_CollationAttribute(int32_t attribute, int32_t value) override;
  String get_IOEncoding() const override;
  void put_IOEncoding(String const& name) override;
  void put_IOEncoding(char const* name) override;
  String get_StorageEncoding() const override;
  void put_StorageEncoding(String const& name) override;
  void put_StorageEncoding(char const* name) override;
  void UseParentCollationAttribute(int32_t attribute) override;
  bool get_HasOwnSettings() const override;
  bool get_HasOwnLocale() const override;
  bool get_HasOwnCollationAttributes() const override;
  bool get_HasOwnCollationAttribute(int32_t attribute) const override;
  bool get_HasOwnStorageConverter() const override { return false; }
  bool get_HasOwnIOConverter() const override;
  bool get_NeedSwap() const override;
  I_Locale* get_Locale() const override;
  I_Collator* get_Collator() const override;
  I_Converter* get_StorageConverter() const override { return nullptr; }
  I_Converter* get_IOConverter() const override;
  char16_t* ConvertToUTF16(char const* source, int32_t sourceLength, char16_t* target, int32_t targetCapacity,
                           I_Converter* converter) const override;
  char* ConvertFromUTF16(char16_t const* source, int32_t sourceLength, char* target, int32_t targetCapacity,
                         I_Converter* converter) const override;
  void AddChild(I_Localizable* child) override;
  void RemoveChild(I_Localizable* child) override;

 private:
  // The detached state's locale, collator and IO converter, made on first use.
  void MakeDetached_() const;

  I_Localizable* mOwner;
  // What the owner answered last, kept by Detach.
  std::string mLocaleName;
  CollationAttributes mAttributes{};
  bool mHadCollator = false;
  String mIOEncoding;
  mutable std::mutex mMakeLock;
  mutable std::atomic<bool> mMade{false};
  mutable std::unique_ptr<I_Locale> mLocale;
  mutable std::unique_ptr<I_Collator> mCollator;
  mutable std::unique_ptr<I_Converter> mIoConverter;
};

}  // namespace tqr
