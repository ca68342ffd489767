#include "zkernel/catalog/user_types/type_enum.h"

#include <algorithm>
#include <set>

#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/enums/enum_functions.h"

namespace tqr {
namespace {

uint32_t LengthOf(const String& text) {
  return static_cast<uint32_t>(text.length());
}

uint16_t PositionIn(std::vector<String> const& list, const String& ident) {
  auto found = std::find(list.begin(), list.end(), ident);
  return found == list.end() ? 0 : static_cast<uint16_t>(found - list.begin() + 1);
}

}  // namespace

Type_Enum::Type_Enum(I_DatabaseEx* database, int32_t id, String name)
    : Type_Imp_Storable(database, id, std::move(name)) {
  mIdents.reserve(10);
  mLocales.reserve(10);
}

INTERFACE_ITEM const* Type_Enum::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {
      {I_Type::kInterfaceId, FaceOffset<I_Type>(this)},
      {I_Type_Enumerated::kInterfaceId, FaceOffset<I_Type_Enumerated>(this)},
      {I_Goods::kInterfaceId, FaceOffset<I_Goods>(this)},
      {I_SchemaStorable::kInterfaceId, FaceOffset<I_SchemaStorable>(this)},
      {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
      {0, 0}};
  return kTable;
}

// ---- reading ----

const String& Type_Enum::get_IdentAsString(uint16_t index) const {
  return index >= 1 && index <= mIdents.size() ? mIdents[index - 1u] : mEmpty;
}

String Type_Enum::get_LocaleIdentAsString(const String& locale, uint16_t index) const {
  std::vector<String> const& list = get_LocaleIdentList(locale);
  return index >= 1 && index <= list.size() ? list[index - 1u] : String();
}

uint16_t Type_Enum::get_IdentAsLong(const String& name) const {
  return PositionIn(mIdents, name);
}

uint16_t Type_Enum::get_LocaleIdentAsLong(const String& locale, const String& name) const {
  return PositionIn(get_LocaleIdentList(locale), name);
}

std::vector<String> const* Type_Enum::FindLocale_(const String& locale) const {
  for (EnumLocaleList const& list : mLocales)
    if (list.mLocale == locale) return &list.mIdents;
  return nullptr;
}

std::vector<String>* Type_Enum::FindLocale_(const String& locale) {
  for (EnumLocaleList& list : mLocales)
    if (list.mLocale == locale) return &list.mIdents;
  return nullptr;
}

std::vector<String> const& Type_Enum::get_LocaleIdentList(const String& locale) const {
  std::vector<String> const* list = FindLocale_(locale);
  return list ? *list : mIdents;
}

std::vector<String> Type_Enum::get_LocaleList() const {
  std::vector<String> names;
  for (EnumLocaleList const& list : mLocales) names.push_back(list.mLocale);
  return names;
}

bool Type_Enum::Holds_(const String& ident) const {
  if (PositionIn(mIdents, ident) != 0) return true;
  return std::any_of(mLocales.begin(), mLocales.end(),
                     [&](EnumLocaleList const& list) { return PositionIn(list.mIdents, ident) != 0; });
}

// ---- the checks every change makes before it changes anything ----

void Type_Enum::CheckIdent_(const String& ident) const {
  if (!IsValidIdentifierName(ident))
    throw xValueError(ERR_ENUM_VALUE_INVALID, ident.c_str(), get_TypeName().c_str());
}

void Type_Enum::CheckCapacity_(size_t needed) const {
  if (needed > mMaxCount)
    throw xTypeError(ERR_TYPE_INSUFFICIENT_SPACE, get_TypeName().c_str(), DecimalText(mMaxCount).c_str(),
                     DecimalText(needed).c_str());
}

void Type_Enum::Grow_(const String& ident) {
  mLongest = std::max(mLongest, LengthOf(ident));
}

void Type_Enum::WriteIdents_() {
  WriteString_(kIdentsRow, WriteEnumIdentsText(mIdents, mLocales));
}

// ---- changes ----

void Type_Enum::put_MaxIdentCount(uint16_t count) {
  CheckChange_();
  CheckTypeNotInUse(*this);
  if (count != kEnum8Count && count != kEnum16Count)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not enum8 or enum16");
  if (count < mIdents.size())
    throw xTypeError(ERR_TYPE_INSUFFICIENT_SPACE, get_TypeName().c_str(), DecimalText(mMaxCount).c_str(),
                     DecimalText(count).c_str());
  mMaxCount = count;
  WriteInt_(kMaxIdentCountRow, count);
  RenewTimeStamp_();
}

void Type_Enum::AddIdent(const String& ident) {
  CheckChange_();
  CheckIdent_(ident);
  CheckCapacity_(mIdents.size() + 1);
  if (Holds_(ident)) throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, ident.c_str());
  mIdents.push_back(ident);
  for (EnumLocaleList& list : mLocales) list.mIdents.push_back(ident);
  Grow_(ident);
  WriteIdents_();
  RenewTimeStamp_();
}

void Type_Enum::AddIdents(std::vector<String> const& idents) {
  CheckChange_();
  CheckCapacity_(mIdents.size() + idents.size());
  std::set<String> seen;
  for (String const& ident : idents) {
    if (!seen.insert(ident).second) throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, ident.c_str());
    CheckIdent_(ident);
    if (Holds_(ident)) throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, ident.c_str());
  }
  for (String const& ident : idents) {
    mIdents.push_back(ident);
    for (EnumLocaleList& list : mLocales) list.mIdents.push_back(ident);
    Grow_(ident);
  }
  WriteIdents_();
  RenewTimeStamp_();
}

void Type_Enum::AddLocale(const String& locale, std::vector<String> const& idents) {
  CheckChange_();
  if (idents.size() != mIdents.size())
    throw xTypeError(ERR_TYPE_LOCALE_WRONG_PARAMS_COUNT, get_TypeName().c_str(), locale.c_str(),
                     DecimalText(mIdents.size()).c_str());
  // A locale name is written between colons in the stored lists: one that
  // holds a colon or a comma would change the lists read back.
  if (!IsValidIdentifierName(locale))
    throw xValueError(ERR_ENUM_VALUE_INVALID, locale.c_str(), get_TypeName().c_str());
  if (locale == kEnumBaseLocale || FindLocale_(locale))
    throw xTypeError(ERR_TYPE_LOCALE_NAME_NOT_UNIQUE, locale.c_str(), get_TypeName().c_str());
  std::set<String> seen;
  for (String const& ident : idents) {
    if (!seen.insert(ident).second) throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, ident.c_str());
    CheckIdent_(ident);
  }
  auto at =
      std::lower_bound(mLocales.begin(), mLocales.end(), locale,
                       [](EnumLocaleList const& list, const String& name) { return list.mLocale < name; });
  mLocales.insert(at, EnumLocaleList{locale, idents});
  for (String const& ident : idents) Grow_(ident);
  WriteIdents_();
  RenewTimeStamp_();
}

void Type_Enum::DropLocale(const String& locale) {
  CheckChange_();
  auto at = std::find_if(mLocales.begin(), mLocales.end(),
                         [&](EnumLocaleList const& list) { return list.mLocale == locale; });
  if (at == mLocales.end())
    throw xTypeError(ERR_TYPE_LOCALE_NAME_NOT_FOUND, locale.c_str(), get_TypeName().c_str());
  mLocales.erase(at);
  WriteIdents_();
  RenewTimeStamp_();
}

void Type_Enum::ChangeIn_(std::vector<String>& list, const String& oldIdent, const String& newIdent) {
  uint16_t const position = PositionIn(list, oldIdent);
  if (position == 0) throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, oldIdent.c_str());
  CheckIdent_(newIdent);
  if (PositionIn(list, newIdent) != 0) throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, newIdent.c_str());
  CheckChange_();
  list[position - 1u] = newIdent;
  Grow_(newIdent);
  WriteIdents_();
  RenewTimeStamp_();
}

void Type_Enum::ChangeIdent(const String& oldIdent, const String& newIdent) {
  ChangeIn_(mIdents, oldIdent, newIdent);
  WriteDefaultsOfFields_();
}

void Type_Enum::ChangeLocaleIdent(const String& locale, const String& oldIdent, const String& newIdent) {
  std::vector<String>* list = FindLocale_(locale);
  if (!list) throw xTypeError(ERR_TYPE_LOCALE_NAME_NOT_FOUND, locale.c_str(), get_TypeName().c_str());
  ChangeIn_(*list, oldIdent, newIdent);
}

void Type_Enum::PutBackIdents(std::vector<String> idents, std::vector<EnumLocaleList> locales) {
  CheckChange_();
  locales.push_back(EnumLocaleList{String(kEnumBaseLocale), std::move(idents)});
  AdoptStored_(std::move(locales));
  WriteIdents_();
  WriteDefaultsOfFields_();
  RenewTimeStamp_();
}

void Type_Enum::WriteDefaultsOfFields_() {
  // A field keeps its default by the identifier's text, which the open reads
  // back through this list: a stale text would lose the field there.
  // A clone (a column of a result) keeps nothing of its own in the schema.
  std::vector<smart_ptr<Field_Imp>> fields;
  for (uint32_t n = 1; n <= get_ConsumerCount(); ++n)
    if (auto* field = dynamic_cast<Field_Imp*>(get_Consumer(n)); field && !field->get_IsClone())
      fields.emplace_back(field);
  for (smart_ptr<Field_Imp> const& field : fields)
    if (smart_ptr<I_Value> value = field->get_DefaultValue()) field->put_DefaultValue(value);
}

String Type_Enum::NormalisedDefault_(String const& value) const {
  return GetEnumValueAsString(value, smart_ptr<I_Type_Enumerated>(const_cast<Type_Enum*>(this)));
}

// ---- schema ----

void Type_Enum::StoreDefinition() {
  Type_Imp_Storable::StoreDefinition();
  WriteSchemaString(kIdentsRow, WriteEnumIdentsText(mIdents, mLocales));
  WriteSchemaInt(kMaxIdentCountRow, mMaxCount);
}

void Type_Enum::LoadDefinition() {
  Type_Imp_Storable::LoadDefinition();
  bool found = false;
  int32_t const count = ReadSchemaInt(kMaxIdentCountRow, &found);
  if (found && count != kEnum8Count && count != kEnum16Count)
    throw xTypeError(ERR_TYPE_ERROR, get_TypeName().c_str());
  if (found) mMaxCount = static_cast<uint16_t>(count);
  AdoptStored_(ReadEnumIdentsText(ReadSchemaString(kIdentsRow)));
}

void Type_Enum::AdoptStored_(std::vector<EnumLocaleList> lists) {
  std::vector<String> base;
  std::vector<EnumLocaleList> locales;
  bool hasBase = false;
  for (EnumLocaleList& list : lists) {
    if (list.mLocale == kEnumBaseLocale) {
      base = std::move(list.mIdents);
      hasBase = true;
      continue;
    }
    auto at = std::lower_bound(locales.begin(), locales.end(), list.mLocale,
                               [](EnumLocaleList const& l, const String& name) { return l.mLocale < name; });
    if (at != locales.end() && at->mLocale == list.mLocale)
      at->mIdents = std::move(list.mIdents);
    else
      locales.insert(at, std::move(list));
  }
  // What the changes could never have written is damage.
  auto damaged = [this] { return xTypeError(ERR_TYPE_ERROR, get_TypeName().c_str()); };
  if (!hasBase && !locales.empty()) throw damaged();
  if (base.size() > mMaxCount) throw damaged();
  uint32_t longest = mLongest;
  // Each list as the changes leave it: valid identifiers, none twice.
  auto admit = [&](std::vector<String> const& list) {
    std::set<String> seen;
    for (String const& ident : list) {
      if (!IsValidIdentifierName(ident) || !seen.insert(ident).second) throw damaged();
      longest = std::max(longest, LengthOf(ident));
    }
  };
  admit(base);
  for (EnumLocaleList const& list : locales) {
    if (!IsValidIdentifierName(list.mLocale) || list.mIdents.size() != base.size()) throw damaged();
    admit(list.mIdents);
  }
  mIdents = std::move(base);
  mLocales = std::move(locales);
  mLongest = longest;
}

}  // namespace tqr
