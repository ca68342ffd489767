#include "zkernel/catalog/schema/localizable_imp.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/text/strings/localizable_sys.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/locks/global_locks.h"

namespace tqr {
namespace {

constexpr std::array<char const*, kCollationAttributeCount> kAttributeProperties = {
    "FRENCH_COLLATION",   "ALTERNATE_HANDLING", "CASE_FIRST", "CASE_LEVEL",
    "NORMALIZATION_MODE", "STRENGTH",           "HIRAGANA",   "NUMERIC_COLLATION"};

bool IsUtf16Name(char const* name) {
  String const text(name);
  return text.caseCompare("UTF-16", -1) == 0 || text.caseCompare("UTF16", -1) == 0;
}

bool IsEmptyName(char const* name) {
  return name == nullptr || *name == 0;
}

// The system object does every conversion, with the converter the asking
// object uses; without it nothing is converted.
char16_t* SystemToUtf16(char const* source, int32_t sourceLength, char16_t* target, int32_t targetCapacity,
                        I_Converter* converter) {
  smart_ptr<I_Localizable> system = GetLocalizableSys_Shared();
  return system ? system->ConvertToUTF16(source, sourceLength, target, targetCapacity, converter) : target;
}

char* SystemFromUtf16(char16_t const* source, int32_t sourceLength, char* target, int32_t targetCapacity,
                      I_Converter* converter) {
  smart_ptr<I_Localizable> system = GetLocalizableSys_Shared();
  return system ? system->ConvertFromUTF16(source, sourceLength, target, targetCapacity, converter) : target;
}

// The object's schema-storable face when it keeps a definition in a store
// that takes writes now (not while it loads); null otherwise.
I_SchemaStorable_Impl* StoredFace(I_Localizable const* object) {
  auto* face = static_cast<I_SchemaStorable*>(object->QueryInterface(kIID_I_SchemaStorable));
  auto* storable = dynamic_cast<I_SchemaStorable_Impl*>(face);
  return storable && storable->get_IsStored() && storable->get_IsPersistent() ? storable : nullptr;
}

I_SchemaStorable_Impl* StorableFace(I_Localizable const* object) {
  return dynamic_cast<I_SchemaStorable_Impl*>(
      static_cast<I_SchemaStorable*>(object->QueryInterface(kIID_I_SchemaStorable)));
}

}  // namespace

char const* Localizable_Imp::CollationAttributeProperty(int32_t attribute) {
  return attribute >= 0 && attribute < int32_t(kAttributeProperties.size()) ? kAttributeProperties[attribute]
                                                                            : nullptr;
}

bool Localizable_Imp::IsSettingProperty(String const& name) {
  if (name == String(u"LocaleName") || name == String(u"StorageEncoding")) return true;
  return std::any_of(kAttributeProperties.begin(), kAttributeProperties.end(),
                     [&](char const* property) { return name == String(property); });
}

std::unique_ptr<I_Converter> Localizable_Imp::MakeConverter_(char const* name) {
  std::unique_ptr<I_Converter> converter(CreateConverter(name ? name : ""));
  if (!converter || converter->get_Type() == -1)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, std::string("Storage encoding ") + (name ? name : ""));
  return converter;
}

void Localizable_Imp::LocaleChanged_() {
  FollowCollation_(true);
}

void Localizable_Imp::ChangeCollation_(std::optional<std::unique_ptr<I_Locale>> locale,
                                       std::map<int32_t, int32_t> attributes) {
  auto take = [this](std::map<int32_t, int32_t>& own) {
    std::swap(mAttributes, own);
    if (mLocale || !mAttributes.empty())
      MakeOwnCollator_();
    else
      SetCollator_(nullptr);
  };
  if (locale) std::swap(mLocale, *locale);
  take(attributes);
  try {
    LocaleChanged_();
  } catch (...) {
    // A hook refused the new order (a unique index that it gives two equal
    // keys): what was ordered by it already is ordered by the old one again.
    if (locale) std::swap(mLocale, *locale);
    take(attributes);
    LocaleChanged_();
    throw;
  }
}

void Localizable_Imp::FollowCollation_(bool moved) {
  // The children's collators are made again before this object's hook runs,
  // so that the hook can tell which children hear of the change themselves.
  std::vector<Localizable_Imp*> children;
  for (I_Localizable* child : mChildren)
    if (auto* imp = dynamic_cast<Localizable_Imp*>(child)) {
      children.push_back(imp);
      if (!imp->mLocale) {
        // A child with attributes of its own keeps a collator of its own, made
        // of the locale it follows: it is made again of the new one.
        if (moved && !imp->mAttributes.empty()) imp->MakeOwnCollator_();
        imp->mOrderMoved = moved;
      } else {
        // A child with a locale of its own takes only the attributes set
        // above it, and hears only when one of them moved its order.
        imp->mOrderMoved = imp->MakeOwnCollator_();
      }
    }
  if (moved) OnLocaleChanged();
  for (Localizable_Imp* child : children) child->FollowCollation_(std::exchange(child->mOrderMoved, false));
}

void Localizable_Imp::StorageEncodingChanged_() {
  OnStorageEncodingChanged();
  for (I_Localizable* child : mChildren)
    if (auto* imp = dynamic_cast<Localizable_Imp*>(child);
        imp && !imp->mStorageEncodingSet && !imp->mStorageEncodingIsOwn)
      imp->StorageEncodingChanged_();
}

Localizable_Imp::Localizable_Imp(bool ownSettings, bool, bool locking)
    : mOwnSettings(ownSettings), mLocking(locking) {}

// A parent lists its children by address: a child leaves the list before it goes.
Localizable_Imp::~Localizable_Imp() {
  if (mParent) mParent->RemoveChild(this);
  if (mOwnerParent) mOwnerParent->RemoveChild(this);
  bool orphaned = false;
  for (I_Localizable* child : mChildren)
    if (auto* imp = dynamic_cast<Localizable_Imp*>(child); imp && imp->mOwnerParent == this) {
      imp->mOwnerParent = nullptr;
      orphaned = true;
    }
  // An orphan may have found this object's converter or collator, which go with it.
  if (orphaned) {
    NoteIOConverterChange();
    NoteCollatorChange();
  }
  if (mCollator) SetCollator_(nullptr);
}

void Localizable_Imp::ForgetFoundAbove_() {
  mFoundIoGeneration.store(0, std::memory_order_release);
  mFoundCollatorGeneration.store(0, std::memory_order_release);
  // Only descendants list this object as their parent: a new object placed
  // before it has any leaves the others' findings alone.
  if (!mChildren.empty()) {
    NoteIOConverterChange();
    NoteCollatorChange();
  }
}

void Localizable_Imp::SetCollator_(std::unique_ptr<I_Collator> collator) {
  NoteCollatorChange();
  mCollator = std::move(collator);
  NoteCollatorChange();
}

smart_ptr<I_Localizable> Localizable_Imp::get_Parent() const {
  return smart_ptr<I_Localizable>(ParentPtr_());
}

I_Localizable* Localizable_Imp::ParentPtr_() const {
  if (!mLocking) return mParent ? mParent.get() : mOwnerParent;
  std::lock_guard<Thread_Mutex_Win> guard(GetLocalizableLock());
  return mParent ? mParent.get() : mOwnerParent;
}

void Localizable_Imp::ReleaseOwnedChild(I_Localizable* child) {
  auto* imp = dynamic_cast<Localizable_Imp*>(child);
  if (imp && imp->mOwnerParent == this) imp->put_OwnerParent(nullptr);
}

bool Localizable_Imp::get_HearsOfChangeOf(I_Localizable const* parent) const {
  return parent && mOrderMoved && ParentPtr_() == parent;
}

void Localizable_Imp::FollowOwnerOf(Localizable_Imp const& source) {
  // Only an owner that is itself such an object lets its children go when it goes.
  auto* owner = dynamic_cast<Localizable_Imp*>(source.mOwnerParent);
  if (owner && owner != mOwnerParent) put_OwnerParent(owner);
}

void Localizable_Imp::LoadLocaleFromProperties(I_PropertyContainer const* properties) {
  if (!properties) return;
  if (smart_ptr<I_Property> locale = properties->get_Property(u"LocaleName"))
    put_LocaleName(locale->get_String());
}

void Localizable_Imp::put_OwnerParent(I_Localizable* parent) {
  put_Parent(nullptr, false);
  if (parent) parent->AddChild(this);
  if (mLocking) {
    std::lock_guard<Thread_Mutex_Win> guard(GetLocalizableLock());
    mOwnerParent = parent;
  } else {
    mOwnerParent = parent;
  }
  ForgetFoundAbove_();
  FollowNewParent_();
}

void Localizable_Imp::put_Parent(smart_ptr<I_Localizable> parent, bool reset) {
  StGlobalEngineLock engine;
  if (mParent) mParent->RemoveChild(this);
  if (mOwnerParent) mOwnerParent->RemoveChild(this);
  mOwnerParent = nullptr;
  if (parent) parent->AddChild(this);
  if (mLocking) {
    std::lock_guard<Thread_Mutex_Win> guard(GetLocalizableLock());
    mParent = std::move(parent);
  } else {
    mParent = std::move(parent);
  }
  ForgetFoundAbove_();
  if (!reset) {
    FollowNewParent_();
    return;
  }
  mLocale.reset();
  SetCollator_(nullptr);
  mAttributes.clear();
  mStorageConverter.reset();
  mStorageEncoding = String();
  mStorageEncodingSet = false;
  mIoConverter.reset();
}

void Localizable_Imp::FollowNewParent_() {
  // No hook runs: the object is being placed, and whoever places it makes
  // what depends on its order afterwards.
  if (mCollator) MakeOwnCollator_();
}

I_Localizable* Localizable_Imp::Source_() const {
  if (I_Localizable* parent = ParentPtr_()) return parent;
  // The system object lives as long as the process.
  return GetLocalizableSys_Shared().get();
}

char const* Localizable_Imp::get_LocaleName() const {
  if (mLocale) return mLocale->get_Name();
  I_Localizable* source = Source_();
  return source ? source->get_LocaleName() : "";
}

void Localizable_Imp::put_LocaleName(String const& name) {
  put_LocaleName(name.getBufferA());
}

void Localizable_Imp::put_LocaleName(char const* name) {
  PutLocale_(name, mAttributes);
}

void Localizable_Imp::put_LocaleWithItsDefaults(String const& name) {
  std::map<int32_t, int32_t> attributes = mAttributes;
  for (int32_t attribute = 0; attribute < kCollationAttributeCount; ++attribute)
    attributes[attribute] = kColAttr_Default;
  PutLocale_(name.getBufferA(), std::move(attributes));
}

void Localizable_Imp::PutLocale_(char const* name, std::map<int32_t, int32_t> attributes) {
  StGlobalEngineLock engine;
  I_SchemaStorable_Impl* stored = StoredFace(this);
  if (stored) stored->ThrowIfSchemaReadOnly();
  std::unique_ptr<I_Locale> locale;
  if (!IsEmptyName(name)) {
    locale.reset(CreateLocale(name));
    if (!locale) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, std::string("Locale ") + name);
  }
  // Without a locale: back to the parent's; own attributes stay on a collator of it.
  ChangeCollation_(std::move(locale), std::move(attributes));
  if (stored) {
    String const text(name ? name : "");
    stored->get_SchemaContainer()->WriteString(*stored, String(u"LocaleName"), &text);
  }
}

bool Localizable_Imp::get_SetsAttributeAbove_(int32_t attribute) const {
  for (auto const* above = dynamic_cast<Localizable_Imp const*>(ParentPtr_()); above;
       above = dynamic_cast<Localizable_Imp const*>(above->ParentPtr_()))
    if (above->mAttributes.count(attribute)) return true;
  return false;
}

bool Localizable_Imp::MakeOwnCollator_() {
  CollationAttributes const before = AttributesOf(mCollator.get());
  I_Locale* locale = get_Locale();
  SetCollator_(std::unique_ptr<I_Collator>(locale ? locale->CreateCollator() : nullptr));
  if (!mCollator) return before != AttributesOf(nullptr);
  // Following the parent's locale, it follows the parent's collation in what
  // it does not set itself. With a locale of its own it takes only what an
  // object above it sets: the rest is its locale's, keywords of its name
  // included.
  I_Localizable const* source = mLocale ? ParentPtr_() : Source_();
  I_Collator const* inherited = source ? source->get_Collator() : nullptr;
  for (int32_t attribute = 0; inherited && attribute < int32_t(kAttributeProperties.size()); ++attribute) {
    if (mAttributes.count(attribute) || (mLocale && !get_SetsAttributeAbove_(attribute))) continue;
    int32_t status = 0;
    int32_t const value = inherited->get_Attribute(attribute, &status);
    if (status > 0) continue;
    if (mCollator->get_Attribute(attribute, &status) != value)
      mCollator->put_Attribute(attribute, value, &status);
  }
  for (auto const& [attribute, value] : mAttributes) {
    int32_t status = 0;
    mCollator->put_Attribute(attribute, value, &status);
  }
  return before != AttributesOf(mCollator.get());
}

int32_t Localizable_Imp::get_CollationAttribute(int32_t attribute) const {
  auto it = mAttributes.find(attribute);
  if (it != mAttributes.end()) return it->second;
  // An own collator may hold its locale's value where the parent's differs.
  if (mCollator) {
    int32_t status = 0;
    int32_t const value = mCollator->get_Attribute(attribute, &status);
    return status > 0 ? -1 : value;
  }
  I_Localizable* source = Source_();
  return source ? source->get_CollationAttribute(attribute) : -1;
}

bool Localizable_Imp::get_HasOwnCollationAttribute(int32_t attribute) const {
  return !ParentPtr_() || mAttributes.count(attribute) != 0;
}

void Localizable_Imp::put_CollationAttribute(int32_t attribute, int32_t value) {
  StGlobalEngineLock engine;
  I_SchemaStorable_Impl* stored = StoredFace(this);
  if (stored) stored->ThrowIfSchemaReadOnly();
  std::map<int32_t, int32_t> attributes = mAttributes;
  attributes[attribute] = value;
  ChangeCollation_(std::nullopt, std::move(attributes));
  if (char const* property = CollationAttributeProperty(attribute); stored && property)
    stored->get_SchemaContainer()->WriteInt(*stored, String(property), value);
}

void Localizable_Imp::UseParentCollationAttribute(int32_t attribute) {
  StGlobalEngineLock engine;
  if (mAttributes.count(attribute) == 0) return;
  std::map<int32_t, int32_t> attributes = mAttributes;
  attributes.erase(attribute);
  ChangeCollation_(std::nullopt, std::move(attributes));
  if (char const* property = CollationAttributeProperty(attribute))
    if (I_SchemaStorable_Impl* stored = StoredFace(this))
      stored->get_SchemaContainer()->DeleteStoredProperty(*stored, String(property));
}

String Localizable_Imp::get_IOEncoding() const {
  if (mIoConverter) return mIoConverter->get_DisplayName();
  I_Localizable* source = Source_();
  return source ? source->get_IOEncoding() : String(u"UTF-16");
}

void Localizable_Imp::put_IOEncoding(String const& name) {
  put_IOEncoding(name.getBufferA());
}

void Localizable_Imp::put_IOEncoding(char const* name) {
  StGlobalEngineLock engine;
  // UTF-16 needs no converter: the object follows its parent's again.
  std::unique_ptr<I_Converter> converter;
  if (name && !IsUtf16Name(name)) converter = MakeConverter_(name);
  mIoConverter = std::move(converter);
  NoteIOConverterChange();
}

String Localizable_Imp::get_StorageEncoding() const {
  if (mStorageEncodingSet) return mStorageEncoding.isEmpty() ? String(u"UTF-16") : mStorageEncoding;
  I_Localizable* parent = mStorageEncodingIsOwn ? nullptr : ParentPtr_();
  return parent ? parent->get_StorageEncoding() : String(u"UTF-16");
}

void Localizable_Imp::put_StorageEncoding(String const& name) {
  put_StorageEncoding(name.getBufferA());
}

void Localizable_Imp::put_StorageEncoding(char const* name) {
  StGlobalEngineLock engine;
  std::unique_ptr<I_Converter> wanted;
  if (!IsEmptyName(name) && !IsUtf16Name(name))
    wanted = MakeConverter_(name);
  else if (!IsEmptyName(name) && get_NeedSwap())
    wanted.reset(CreateConverter("UTF-16BE"));  // text in the other byte order is stored through one
  I_Converter* current = get_StorageConverter();
  // Encodings are told apart by name: two code pages share one converter type.
  bool const unchanged =
      wanted ? current && wanted->get_DisplayName() == current->get_DisplayName() : current == nullptr;
  if (unchanged) {
    if (!wanted && !mStorageEncodingSet) {
      mStorageEncodingSet = true;
      StoreStorageEncoding_();
    }
    return;
  }
  mStorageEncoding = wanted ? wanted->get_DisplayName() : String();
  mStorageConverter = std::move(wanted);
  // With a parent an explicit UTF-16 must stay, or the parent's converter would show through.
  mStorageEncodingSet = mStorageConverter != nullptr || (!mStorageEncodingIsOwn && ParentPtr_() != nullptr);
  // A schema object that loads its definition tells its descendants only when
  // they were declared with it; others take the encoding as they load.
  I_SchemaStorable_Impl const* storable = StorableFace(this);
  if (storable && !get_IsDeclaredStatic() && storable->get_IsSchemaWriteSuspended()) {
    OnStorageEncodingChanged();
    return;
  }
  StorageEncodingChanged_();
  StoreStorageEncoding_();
}

void Localizable_Imp::StoreStorageEncoding_() {
  // Stored text is read back in the encoding the definition names: a change
  // that stayed in memory would have the next open misread what was written
  // meanwhile. An object not stored yet writes its settings with its definition.
  I_SchemaStorable_Impl* stored = StoredFace(this);
  if (!stored || stored->get_SchemaID() == 0) return;
  smart_ptr<I_Schema> schema = stored->get_SchemaContainer();
  if (schema->get_IsReadOnly()) return;
  if (mStorageEncodingSet) {
    String const encoding = get_StorageEncoding();
    schema->WriteString(*stored, String(u"StorageEncoding"), &encoding);
  } else {
    schema->DeleteStoredProperty(*stored, String(u"StorageEncoding"));
  }
}

void Localizable_Imp::WriteCollation_(I_Schema& schema, I_SchemaStorable_Impl& storable) const {
  if (mLocale) {
    String const name(mLocale->get_Name());
    schema.WriteString(storable, String(u"LocaleName"), &name);
  }
  for (auto const& [attribute, value] : mAttributes)
    if (char const* property = CollationAttributeProperty(attribute))
      schema.WriteInt(storable, String(property), value);
}

void Localizable_Imp::ReadCollationAttributes_(I_Schema& schema, I_SchemaStorable_Impl& storable) {
  for (int32_t attribute = 0; attribute < int32_t(kAttributeProperties.size()); ++attribute) {
    bool found = false;
    int32_t const value = schema.ReadInt(storable, String(kAttributeProperties[attribute]), &found);
    if (found) put_CollationAttribute(attribute, value);
  }
}

void Localizable_Imp::SaveLocalizableSettings(smart_ptr<I_Schema> schema) {
  I_SchemaStorable_Impl* storable = StorableFace(this);
  if (!schema || !storable) return;
  StGlobalEngineLock engine;
  WriteCollation_(*schema, *storable);
  if (mStorageEncodingSet) {
    String const encoding = get_StorageEncoding();
    // Written through already when it changed: the same text again is no change.
    if (storable->get_SchemaID() == 0 ||
        schema->ReadString(*storable, String(u"StorageEncoding")) != encoding)
      schema->WriteString(*storable, String(u"StorageEncoding"), &encoding);
  }
}

void Localizable_Imp::LoadLocalizableSettings(smart_ptr<I_Schema> schema) {
  I_SchemaStorable_Impl* storable = StorableFace(this);
  if (!schema || !storable) return;
  StGlobalEngineLock engine;
  // Loading writes nothing back.
  StSchemaWriteSuspender suspender(*storable);
  put_LocaleName(schema->ReadString(*storable, String(u"LocaleName")).getBufferA());
  String encoding = schema->ReadString(*storable, String(u"StorageEncoding"));
  if (!encoding.isEmpty() || !ParentPtr_())
    put_StorageEncoding(encoding.isEmpty() ? "UTF-16" : encoding.getBufferA());
  ReadCollationAttributes_(*schema, *storable);
}

void Localizable_Imp::SaveCollationSettings(smart_ptr<I_Schema> schema) {
  I_SchemaStorable_Impl* storable = StorableFace(this);
  if (!schema || !storable) return;
  StGlobalEngineLock engine;
  WriteCollation_(*schema, *storable);
}

void Localizable_Imp::LoadCollationSettings(smart_ptr<I_Schema> schema) {
  I_SchemaStorable_Impl* storable = StorableFace(this);
  if (!schema || !storable) return;
  StGlobalEngineLock engine;
  StSchemaWriteSuspender suspender(*storable);
  String const locale = schema->ReadString(*storable, String(u"LocaleName"));
  if (!locale.isEmpty()) put_LocaleName(locale.getBufferA());
  ReadCollationAttributes_(*schema, *storable);
}

void Localizable_Imp::CopyCollationFrom(Localizable_Imp const& source) {
  StGlobalEngineLock engine;
  mLocale.reset();
  if (source.mLocale) {
    std::unique_ptr<I_Locale> locale(CreateLocale(source.mLocale->get_Name()));
    if (!locale)
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, std::string("Locale ") + source.mLocale->get_Name());
    mLocale = std::move(locale);
  }
  mAttributes = source.mAttributes;
  if (mLocale || !mAttributes.empty())
    MakeOwnCollator_();
  else
    SetCollator_(nullptr);
}

bool SameCollation(I_Localizable const& first, I_Localizable const& second) {
  if (&first == &second) return true;
  char const* const one = first.get_LocaleName();
  char const* const other = second.get_LocaleName();
  return std::string_view(IsEmptyName(one) ? "" : one) == std::string_view(IsEmptyName(other) ? "" : other) &&
         AttributesOf(first.get_Collator()) == AttributesOf(second.get_Collator());
}

void Localizable_Imp::TakeCollationOf(I_Localizable const& source) {
  StGlobalEngineLock engine;
  if (SameCollation(source, *this)) return;
  char const* const name = source.get_LocaleName();
  CollationAttributes const attributes = AttributesOf(source.get_Collator());
  mLocale.reset();
  if (!IsEmptyName(name)) {
    mLocale.reset(CreateLocale(name));
    if (!mLocale) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, std::string("Locale ") + name);
  }
  mAttributes.clear();
  for (int32_t attribute = 0; attribute < kCollationAttributeCount; ++attribute)
    if (attributes[size_t(attribute)] >= 0) mAttributes[attribute] = attributes[size_t(attribute)];
  MakeOwnCollator_();
  LocaleChanged_();
}

bool Localizable_Imp::get_HasOwnSettings() const {
  return mLocale || !mAttributes.empty() || mStorageEncodingSet || mIoConverter;
}

I_Locale* Localizable_Imp::get_Locale() const {
  if (mLocale) return mLocale.get();
  I_Localizable* source = Source_();
  return source ? source->get_Locale() : nullptr;
}

I_Collator* Localizable_Imp::get_Collator() const {
  if (mCollator) return mCollator.get();
  uint64_t const generation = CollatorGeneration();
  if (mFoundCollatorGeneration.load(std::memory_order_acquire) == generation)
    return mFoundCollator.load(std::memory_order_relaxed);
  I_Localizable* source = Source_();
  I_Collator* found = source ? source->get_Collator() : nullptr;
  mFoundCollator.store(found, std::memory_order_relaxed);
  mFoundCollatorGeneration.store(generation, std::memory_order_release);
  return found;
}

I_Converter* Localizable_Imp::get_StorageConverter() const {
  if (mStorageEncodingSet) return mStorageConverter.get();
  I_Localizable* parent = mStorageEncodingIsOwn ? nullptr : ParentPtr_();
  return parent ? parent->get_StorageConverter() : nullptr;
}

I_Converter* Localizable_Imp::get_IOConverter() const {
  if (mIoConverter) return mIoConverter.get();
  uint64_t const generation = IOConverterGeneration();
  if (mFoundIoGeneration.load(std::memory_order_acquire) == generation)
    return mFoundIoConverter.load(std::memory_order_relaxed);
  I_Localizable* source = Source_();
  I_Converter* found = source ? source->get_IOConverter() : nullptr;
  mFoundIoConverter.store(found, std::memory_order_relaxed);
  mFoundIoGeneration.store(generation, std::memory_order_release);
  return found;
}

char16_t* Localizable_Imp::ConvertToUTF16(char const* source, int32_t sourceLength, char16_t* target,
                                          int32_t targetCapacity, I_Converter* converter) const {
  return SystemToUtf16(source, sourceLength, target, targetCapacity,
                       converter ? converter : get_IOConverter());
}

char* Localizable_Imp::ConvertFromUTF16(char16_t const* source, int32_t sourceLength, char* target,
                                        int32_t targetCapacity, I_Converter* converter) const {
  return SystemFromUtf16(source, sourceLength, target, targetCapacity,
                         converter ? converter : get_IOConverter());
}

void Localizable_Imp::AddChild(I_Localizable* child) {
  if (child && std::find(mChildren.begin(), mChildren.end(), child) == mChildren.end())
    mChildren.push_back(child);
}

void Localizable_Imp::RemoveChild(I_Localizable* child) {
  mChildren.erase(std::remove(mChildren.begin(), mChildren.end(), child), mChildren.end());
}

// ---------------------------------------------------------------- handle

INTERFACE_ITEM const* LocalizableHandle::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{kIID_Localizable, FaceOffset<I_Localizable>(this)}, {0, 0}};
  return kTable;
}

void LocalizableHandle::Detach() {
  StGlobalEngineLock engine;
  I_Localizable* owner = mOwner;
  if (!owner) return;
  char const* name = owner->get_LocaleName();
  mLocaleName = name ? name : "";
  // The collator's own answers, not the owner's settings: they are what
  // ordered the values so far, inherited and default attributes included.
  if (I_Collator const* collator = owner->get_Collator()) {
    mHadCollator = true;
    mAttributes = AttributesOf(collator);
  }
  smart_ptr<I_Localizable> system = GetLocalizableSys_Shared();
  I_Converter* io = owner->get_IOConverter();
  if (io && (!system || io != system->get_IOConverter())) mIOEncoding = owner->get_IOEncoding();
  mOwner = nullptr;
}

void LocalizableHandle::MakeDetached_() const {
  if (mMade.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> guard(mMakeLock);
  if (mMade.load(std::memory_order_relaxed)) return;
  mLocale.reset(CreateLocale(mLocaleName.c_str()));
  if (mLocale && mHadCollator) {
    mCollator.reset(mLocale->CreateCollator());
    for (int32_t attribute = 0; mCollator && attribute < kCollationAttributeCount; ++attribute) {
      int32_t const wanted = mAttributes[size_t(attribute)];
      int32_t status = 0;
      if (wanted >= 0 && mCollator->get_Attribute(attribute, &status) != wanted)
        mCollator->put_Attribute(attribute, wanted, &status);
    }
  }
  if (!mIOEncoding.isEmpty()) mIoConverter.reset(CreateConverter(mIOEncoding.getBufferA()));
  mMade.store(true, std::memory_order_release);
}

smart_ptr<I_Localizable> LocalizableHandle::get_Parent() const {
  return mOwner ? mOwner->get_Parent() : smart_ptr<I_Localizable>();
}

void LocalizableHandle::put_Parent(smart_ptr<I_Localizable> parent, bool reset) {
  if (mOwner) mOwner->put_Parent(std::move(parent), reset);
}

char const* LocalizableHandle::get_LocaleName() const {
  return mOwner ? mOwner->get_LocaleName() : mLocaleName.c_str();
}

void LocalizableHandle::put_LocaleName(String const& name) {
  if (mOwner) mOwner->put_LocaleName(name);
}

void LocalizableHandle::put_LocaleName(char const* name) {
  if (mOwner) mOwner->put_LocaleName(name);
}

int32_t LocalizableHandle::get_CollationAttribute(int32_t attribute) const {
  if (mOwner) return mOwner->get_CollationAttribute(attribute);
  return mHadCollator && attribute >= 0 && attribute < kCollationAttributeCount
             ? mAttributes[size_t(attribute)]
             : -1;
}

void LocalizableHandle::put_CollationAttribute(int32_t attribute, int32_t value) {
  if (mOwner) mOwner->put_CollationAttribute(attribute, value);
}

String LocalizableHandle::get_IOEncoding() const {
  if (mOwner) return mOwner->get_IOEncoding();
  if (!mIOEncoding.isEmpty()) return mIOEncoding;
  smart_ptr<I_Localizable> system = GetLocalizableSys_Shared();
  return system ? system->get_IOEncoding() : String(u"UTF-16");
}

void LocalizableHandle::put_IOEncoding(String const& name) {
  if (mOwner) mOwner->put_IOEncoding(name);
}

void LocalizableHandle::put_IOEncoding(char const* name) {
  if (mOwner) mOwner->put_IOEncoding(name);
}

String LocalizableHandle::get_StorageEncoding() const {
  return String(u"UTF-16");
}

void LocalizableHandle::put_StorageEncoding(String const& name) {
  if (mOwner) mOwner->put_StorageEncoding(name);
}

void LocalizableHandle::put_StorageEncoding(char const* name) {
  if (mOwner) mOwner->put_StorageEncoding(name);
}

void LocalizableHandle::UseParentCollationAttribute(int32_t attribute) {
  if (mOwner) mOwner->UseParentCollationAttribute(attribute);
}

bool LocalizableHandle::get_HasOwnSettings() const {
  return mOwner ? mOwner->get_HasOwnSettings() : true;
}

bool LocalizableHandle::get_HasOwnLocale() const {
  return mOwner ? mOwner->get_HasOwnLocale() : true;
}

bool LocalizableHandle::get_HasOwnCollationAttributes() const {
  return mOwner ? mOwner->get_HasOwnCollationAttributes() : mHadCollator;
}

bool LocalizableHandle::get_HasOwnCollationAttribute(int32_t attribute) const {
  return mOwner ? mOwner->get_HasOwnCollationAttribute(attribute) : mHadCollator;
}

bool LocalizableHandle::get_HasOwnIOConverter() const {
  return mOwner ? mOwner->get_HasOwnIOConverter() : !mIOEncoding.isEmpty();
}

bool LocalizableHandle::get_NeedSwap() const {
  return mOwner ? mOwner->get_NeedSwap() : false;
}

I_Locale* LocalizableHandle::get_Locale() const {
  if (mOwner) return mOwner->get_Locale();
  MakeDetached_();
  return mLocale.get();
}

I_Collator* LocalizableHandle::get_Collator() const {
  if (mOwner) return mOwner->get_Collator();
  MakeDetached_();
  return mCollator.get();
}

I_Converter* LocalizableHandle::get_IOConverter() const {
  if (mOwner) return mOwner->get_IOConverter();
  MakeDetached_();
  if (mIoConverter) return mIoConverter.get();
  smart_ptr<I_Localizable> system = GetLocalizableSys_Shared();
  return system ? system->get_IOConverter() : nullptr;
}

char16_t* LocalizableHandle::ConvertToUTF16(char const* source, int32_t sourceLength, char16_t* target,
                                            int32_t targetCapacity, I_Converter* converter) const {
  if (mOwner) return mOwner->ConvertToUTF16(source, sourceLength, target, targetCapacity, converter);
  return SystemToUtf16(source, sourceLength, target, targetCapacity,
                       converter ? converter : get_IOConverter());
}

char* LocalizableHandle::ConvertFromUTF16(char16_t const* source, int32_t sourceLength, char* target,
                                          int32_t targetCapacity, I_Converter* converter) const {
  if (mOwner) return mOwner->ConvertFromUTF16(source, sourceLength, target, targetCapacity, converter);
  return SystemFromUtf16(source, sourceLength, target, targetCapacity,
                         converter ? converter : get_IOConverter());
}

void LocalizableHandle::AddChild(I_Localizable* child) {
  if (mOwner) mOwner->AddChild(child);
}

void LocalizableHandle::RemoveChild(I_Localizable* child) {
  if (mOwner) mOwner->RemoveChild(child);
}

}  // namespace tqr
