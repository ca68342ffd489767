#include "zkernel/schema/localizable.h"

#include <algorithm>
#include <mutex>

#include "zshared/foundation/locks/global_locks.h"

namespace tqr {

Localizable_Imp::Localizable_Imp(bool ownSettings, bool, bool locking)
    : mOwnSettings(ownSettings), mLocking(locking) {}

Localizable_Imp::~Localizable_Imp() = default;

smart_ptr<I_Localizable> Localizable_Imp::get_Parent() const {
  if (!mLocking) return mParent;
  std::lock_guard<Thread_Mutex_Win> guard(GetLocalizableLock());
  return mParent;
}

void Localizable_Imp::put_Parent(smart_ptr<I_Localizable> parent, bool reset) {
  if (mLocking) {
    std::lock_guard<Thread_Mutex_Win> guard(GetLocalizableLock());
    mParent = std::move(parent);
  } else {
    mParent = std::move(parent);
  }
  if (!reset) return;
  mLocale.reset();
  mCollator.reset();
  mAttributes.clear();
  mStorageConverter.reset();
  mStorageEncoding = String();
  mStorageEncodingSet = false;
  mIoConverter.reset();
}

smart_ptr<I_Localizable> Localizable_Imp::Source_() const {
  smart_ptr<I_Localizable> parent = get_Parent();
  return parent ? parent : GetLocalizableSys_Shared();
}

char const* Localizable_Imp::get_LocaleName() const {
  if (mLocale) return mLocale->get_Name();
  smart_ptr<I_Localizable> source = Source_();
  return source ? source->get_LocaleName() : "";
}

void Localizable_Imp::put_LocaleName(String const& name) {
  put_LocaleName(name.getBufferA());
}

void Localizable_Imp::put_LocaleName(char const* name) {
  std::unique_ptr<I_Locale> locale(CreateLocale(name));
  if (!locale) return;
  mLocale = std::move(locale);
  MakeOwnCollator_();
  OnLocaleChanged();
}

void Localizable_Imp::MakeOwnCollator_() {
  I_Locale* locale = get_Locale();
  mCollator.reset(locale ? locale->CreateCollator() : nullptr);
  if (!mCollator) return;
  for (auto const& [attribute, value] : mAttributes) {
    int32_t status = 0;
    mCollator->put_Attribute(attribute, value, &status);
  }
}

int32_t Localizable_Imp::get_CollationAttribute(int32_t attribute) const {
  auto it = mAttributes.find(attribute);
  if (it != mAttributes.end()) return it->second;
  smart_ptr<I_Localizable> source = Source_();
  return source ? source->get_CollationAttribute(attribute) : -1;
}

void Localizable_Imp::put_CollationAttribute(int32_t attribute, int32_t value) {
  mAttributes[attribute] = value;
  MakeOwnCollator_();
}

void Localizable_Imp::UseParentCollationAttribute(int32_t attribute) {
  if (mAttributes.erase(attribute) == 0) return;
  if (mLocale || !mAttributes.empty())
    MakeOwnCollator_();
  else
    mCollator.reset();
}

String Localizable_Imp::get_IOEncoding() const {
  if (mIoConverter) return mIoConverter->get_DisplayName();
  smart_ptr<I_Localizable> source = Source_();
  return source ? source->get_IOEncoding() : String(u"UTF-16");
}

void Localizable_Imp::put_IOEncoding(String const& name) {
  put_IOEncoding(name.getBufferA());
}

void Localizable_Imp::put_IOEncoding(char const* name) {
  std::unique_ptr<I_Converter> converter(CreateConverter(name));
  if (converter) mIoConverter = std::move(converter);
}

String Localizable_Imp::get_StorageEncoding() const {
  if (mStorageEncodingSet) return mStorageEncoding.isEmpty() ? String(u"UTF-16") : mStorageEncoding;
  smart_ptr<I_Localizable> parent = get_Parent();
  return parent ? parent->get_StorageEncoding() : String(u"UTF-16");
}

void Localizable_Imp::put_StorageEncoding(String const& name) {
  put_StorageEncoding(name.getBufferA());
}

void Localizable_Imp::put_StorageEncoding(char const* name) {
  String const text(name ? name : "");
  bool const utf16 =
      text.isEmpty() || text.caseCompare("UTF-16", -1) == 0 || text.caseCompare("UTF16", -1) == 0;
  std::unique_ptr<I_Converter> converter;
  if (!utf16) {
    converter.reset(CreateConverter(name));
    if (!converter) return;
  }
  mStorageConverter = std::move(converter);
  mStorageEncoding = utf16 ? String() : text;
  mStorageEncodingSet = true;
  OnStorageEncodingChanged();
}

bool Localizable_Imp::get_HasOwnSettings() const {
  return mLocale || !mAttributes.empty() || mStorageEncodingSet || mIoConverter;
}

I_Locale* Localizable_Imp::get_Locale() const {
  if (mLocale) return mLocale.get();
  smart_ptr<I_Localizable> source = Source_();
  return source ? source->get_Locale() : nullptr;
}

I_Collator* Localizable_Imp::get_Collator() const {
  if (mCollator) return mCollator.get();
  smart_ptr<I_Localizable> source = Source_();
  return source ? source->get_Collator() : nullptr;
}

I_Converter* Localizable_Imp::get_StorageConverter() const {
  if (mStorageEncodingSet) return mStorageConverter.get();
  smart_ptr<I_Localizable> parent = get_Parent();
  return parent ? parent->get_StorageConverter() : nullptr;
}

I_Converter* Localizable_Imp::get_IOConverter() const {
  if (mIoConverter) return mIoConverter.get();
  smart_ptr<I_Localizable> source = Source_();
  return source ? source->get_IOConverter() : nullptr;
}

// The system object does the conversion, with this object's converter.
char16_t* Localizable_Imp::ConvertToUTF16(char const* source, int32_t sourceLength, char16_t* target,
                                          int32_t targetCapacity, I_Converter* converter) const {
  smart_ptr<I_Localizable> system = GetLocalizableSys_Shared();
  if (!system) return target;
  return system->ConvertToUTF16(source, sourceLength, target, targetCapacity,
                                converter ? converter : get_IOConverter());
}

char* Localizable_Imp::ConvertFromUTF16(char16_t const* source, int32_t sourceLength, char* target,
                                        int32_t targetCapacity, I_Converter* converter) const {
  smart_ptr<I_Localizable> system = GetLocalizableSys_Shared();
  if (!system) return target;
  return system->ConvertFromUTF16(source, sourceLength, target, targetCapacity,
                                  converter ? converter : get_IOConverter());
}

void Localizable_Imp::AddChild(I_Localizable* child) {
  if (child && std::find(mChildren.begin(), mChildren.end(), child) == mChildren.end())
    mChildren.push_back(child);
}

void Localizable_Imp::RemoveChild(I_Localizable* child) {
  mChildren.erase(std::remove(mChildren.begin(), mChildren.end(), child), mChildren.end());
}

}  // namespace tqr
