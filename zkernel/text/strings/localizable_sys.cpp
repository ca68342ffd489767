#include "zkernel/text/strings/localizable_sys.h"

#include "zkernel/text/strings/converter_icu.h"
#include "zkernel/text/strings/locale_icu.h"
#include "zshared/foundation/encoding/st_conversions.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/interfaces/singleton.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// Objects start at 0, which no count answers.
std::atomic<uint64_t> gIOConverterGeneration{1};
std::atomic<uint64_t> gCollatorGeneration{1};

namespace {

// Runs a conversion into target: a failure answers the end of the buffer; a
// success is cut to the buffer, terminated where room is left, and answers
// the end of the result.
template <class Out, class Call>
Out* Terminated(Out* target, int32_t targetCapacity, Call convert) {
  int32_t status = 0;
  int n = convert(&status);
  if (status > 0 || n < 0) return target + targetCapacity;
  if (n > targetCapacity) n = targetCapacity;
  if (n < targetCapacity) target[n] = 0;
  return target + n;
}

}  // namespace

Localizable_Sys_Imp::Localizable_Sys_Imp()
    : mLocale(new Locale_ICU(nullptr)),
      mCollator(mLocale->CreateCollator()),
      mIoConverter(new Converter_ICU(gDefaultSysEncoding)) {}

INTERFACE_ITEM const* Localizable_Sys_Imp::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{1004, FaceOffset<I_Localizable>(this)}, {0, 0}};
  return table;
}

void Localizable_Sys_Imp::put_LocaleName(String const& name) {
  put_LocaleName(name.getBufferA());
}

void Localizable_Sys_Imp::put_LocaleName(char const* name) {
  auto locale = std::make_unique<Locale_ICU>(name);
  std::unique_ptr<I_Collator> collator(locale->CreateCollator());
  mLocale = std::move(locale);
  NoteCollatorChange();
  mCollator = std::move(collator);
  NoteCollatorChange();
}

int32_t Localizable_Sys_Imp::get_CollationAttribute(int32_t attribute) const {
  if (!mCollator) return -1;
  int32_t status = 0;
  int32_t value = mCollator->get_Attribute(attribute, &status);
  return status > 0 ? -1 : value;
}

void Localizable_Sys_Imp::put_CollationAttribute(int32_t attribute, int32_t value) {
  if (!mCollator) return;
  int32_t status = 0;
  mCollator->put_Attribute(attribute, value, &status);
  // The same collator weighs otherwise: what was found of it goes too.
  NoteCollatorChange();
}

String Localizable_Sys_Imp::get_IOEncoding() const {
  return mIoConverter ? String(mIoConverter->get_DisplayName()) : String(u"UTF-16");
}

void Localizable_Sys_Imp::put_IOEncoding(String const& name) {
  put_IOEncoding(name.getBufferA());
}

void Localizable_Sys_Imp::put_IOEncoding(char const* name) {
  mIoConverter.reset(new Converter_ICU(name));
  NoteIOConverterChange();
}

String Localizable_Sys_Imp::get_StorageEncoding() const {
  return String(u"UTF-16");
}

char16_t* Localizable_Sys_Imp::ConvertToUTF16(char const* source, int32_t sourceLength, char16_t* target,
                                              int32_t targetCapacity, I_Converter* converter) const {
  if (!converter) converter = mIoConverter.get();
  if (!converter || !target || targetCapacity <= 0) return target;
  return Terminated(target, targetCapacity, [&](int32_t* status) {
    return converter->ToUnicode(target, targetCapacity, source, sourceLength, status);
  });
}

char* Localizable_Sys_Imp::ConvertFromUTF16(char16_t const* source, int32_t sourceLength, char* target,
                                            int32_t targetCapacity, I_Converter* converter) const {
  if (!converter) converter = mIoConverter.get();
  if (!converter || !target || targetCapacity <= 0) return target;
  return Terminated(target, targetCapacity, [&](int32_t* status) {
    return converter->FromUnicode(target, targetCapacity, source, sourceLength, status);
  });
}

namespace {

class LocalizableSysPool final : public ObjectPool<I_Localizable>, public Singleton<LocalizableSysPool> {
  friend class Singleton<LocalizableSysPool>;
  LocalizableSysPool()
      : ObjectPool<I_Localizable>([] { return smart_ptr<I_Localizable>(new Localizable_Sys_Exclusive()); }) {}
};

thread_local TLS_Pooled_Var<I_Localizable> tlsSysLocalizable;

}  // namespace

ObjectPool<I_Localizable>& GetLocalizableSysPool() {
  return *LocalizableSysPool::Instance();
}

smart_ptr<I_Localizable> GetLocalizableSys_SharedImpl() {
  // Kept for the whole process: strings and values refer to it until exit.
  static Localizable_Sys_Shared* shared = [] {
    auto* sys = new Localizable_Sys_Shared();
    sys->AddRef();
    return sys;
  }();
  return smart_ptr<I_Localizable>(shared);
}

smart_ptr<I_Localizable> GetLocalizableSys_ExclusiveImpl() {
  if (I_Localizable* held = tlsSysLocalizable.get()) return smart_ptr<I_Localizable>(held);
  ObjectPool<I_Localizable>& pool = GetLocalizableSysPool();
  smart_ptr<I_Localizable> leased = pool.Lease();
  tlsSysLocalizable.Set(&pool, leased);
  return leased;
}

}  // namespace tqr
