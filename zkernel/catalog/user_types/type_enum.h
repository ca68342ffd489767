// The enumeration: an ordered list of identifiers whose 1-based positions are
// the values Enum8 and Enum16 fields store, and further lists of the same
// identifiers in other locales, each as long as the base list and kept in
// ascending order of locale name. Identifiers and locale names are 1 to 128
// characters, none of them ":", ",", a double quote, "\" or an apostrophe
// (else xValueError ERR_ENUM_VALUE_INVALID); no identifier occurs twice in
// the base list and all locale lists together (xDBError
// ERR_DATABASE_AMBIGUOUS_IDENTIFIER). The lists are stored as the attribute
// "TypeEnumIdents" (enum_idents_text.h), the maximum count as
// "TypeEnumMaxIdentCount".
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/catalog/user_types/enum_idents_text.h"
#include "zkernel/catalog/user_types/type_storable.h"
#include "zshared/foundation/schema/i_type.h"

namespace tqr {

class Type_Enum final : public Type_Imp_Storable, public I_Type_Enumerated {
 public:
  static constexpr uint32_t kMaxIdentCountRow = 127;
  static constexpr uint32_t kIdentsRow = 128;
  static constexpr uint16_t kEnum8Count = 255;
  static constexpr uint16_t kEnum16Count = 65535;

  // A type of the database (no reference held) with its ID and name; it
  // writes nothing until the database stores it.
  Type_Enum(I_DatabaseEx* database, int32_t id, String name);

  INTERFACE_ITEM const* GetInterfaceTable() const override;
  uint32_t AddRef() const override { return Type_Imp::AddRef(); }
  uint32_t Release() const override { return Type_Imp::Release(); }
  void* QueryInterface(uint32_t id) const override { return Type_Imp::QueryInterface(id); }
  uint32_t get_RefsCount() const override { return Type_Imp::get_RefsCount(); }

  TYPE_CATEGORY get_Category() const override { return vcEnumeratedType; }
  // The length of the longest identifier ever added to any list.
  uint32_t get_MaxChars() const override { return mLongest; }

  // I_Type_Enumerated.
  // Only 255 and 65535 (else xFeatureError ERR_FEATURE_NOT_SUPPORTED "Not
  // enum8 or enum16"), not below the identifiers held (xTypeError
  // ERR_TYPE_INSUFFICIENT_SPACE), and not while the type is in use.
  void put_MaxIdentCount(uint16_t count) override;
  uint16_t get_MaxIdentCount() const override { return mMaxCount; }
  void AddIdent(const String& ident) override;
  // Empty for 0 or a value past the count.
  const String& get_IdentAsString(uint16_t index) const override;
  // A locale the type does not have reads the base list.
  String get_LocaleIdentAsString(const String& locale, uint16_t index) const override;
  // 0 when absent; compared unit by unit.
  uint16_t get_IdentAsLong(const String& name) const override;
  uint16_t get_LocaleIdentAsLong(const String& locale, const String& name) const override;

  uint16_t get_IdentCount() const { return static_cast<uint16_t>(mIdents.size()); }
  std::vector<String> const& get_IdentList() const { return mIdents; }
  std::vector<String> const& get_LocaleIdentList(const String& locale) const;
  // Ascending; empty when the type has no locale.
  std::vector<String> get_LocaleList() const;

  // Every entry is tested before any is added.
  void AddIdents(std::vector<String> const& idents);
  // Exactly as many entries as the base list (ERR_TYPE_LOCALE_WRONG_PARAMS_COUNT);
  // the locale neither "en" nor one the type has (ERR_TYPE_LOCALE_NAME_NOT_UNIQUE).
  void AddLocale(const String& locale, std::vector<String> const& idents);
  // A missing locale: xTypeError ERR_TYPE_LOCALE_NAME_NOT_FOUND.
  void DropLocale(const String& locale);
  // The value stays; the old identifier must be in the list (xDBError
  // ERR_DB_IDENTIFIER_NOT_FOUND), the new one valid and not yet in it.
  void ChangeIdent(const String& oldIdent, const String& newIdent);
  void ChangeLocaleIdent(const String& locale, const String& oldIdent, const String& newIdent);
  // The base list and the locales' lists as they were before changes that
  // are taken back; each list is checked as a stored one is.
  void PutBackIdents(std::vector<String> idents, std::vector<EnumLocaleList> locales);

 protected:
  // An identifier stays, a number names the identifier at that position;
  // anything else is refused.
  String NormalisedDefault_(String const& value) const override;
  void StoreDefinition() override;
  // Also TypeEnumMaxIdentCount and TypeEnumIdents; a text that breaks the
  // type's rules (damaged) throws xTypeError ERR_TYPE_ERROR with the name.
  void LoadDefinition() override;

 private:
  std::vector<String> const* FindLocale_(const String& locale) const;
  std::vector<String>* FindLocale_(const String& locale);
  // In the base list or any locale list.
  bool Holds_(const String& ident) const;
  void CheckIdent_(const String& ident) const;
  void CheckCapacity_(size_t needed) const;
  void Grow_(const String& ident);
  void WriteIdents_();
  // The lists as read from the schema, each held to the type's rules.
  void AdoptStored_(std::vector<EnumLocaleList> lists);
  void ChangeIn_(std::vector<String>& list, const String& oldIdent, const String& newIdent);
  // The fields of this type that have a default value write it again.
  void WriteDefaultsOfFields_();

  std::vector<String> mIdents;
  std::vector<EnumLocaleList> mLocales;
  uint32_t mLongest = 0;
  uint16_t mMaxCount = kEnum8Count;
  String mEmpty;
};

}  // namespace tqr
