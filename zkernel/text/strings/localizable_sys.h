// The system's default localizable objects: one shared by the process and
// one per thread, leased from a pool so that threads that come and go reuse
// the objects of threads that ended. They hold the default locale with its
// collator and an IO converter for the system encoding; stored text is
// UTF-16.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "zkernel/text/strings/object_lease_pool.h"
#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/encoding/locale.h"
#include "zshared/foundation/interfaces/localizable.h"

namespace tqr {

// Moves on every change that may alter which IO converter an object answers
// through its parents (an IO encoding set anywhere, an object with children
// placed elsewhere, a parent gone), so that an object may keep the converter
// it found until the count moves. Changes are made under the engine lock.
extern std::atomic<uint64_t> gIOConverterGeneration;

inline uint64_t IOConverterGeneration() {
  return gIOConverterGeneration.load(std::memory_order_acquire);
}

inline void NoteIOConverterChange() {
  gIOConverterGeneration.fetch_add(1, std::memory_order_acq_rel);
}

// The same for the collator an object without one of its own finds: it
// moves when a collator is made or dropped anywhere (before the old one is
// freed and again after, for what was found meanwhile) and when an object
// is placed elsewhere. Every text comparison asks for the collator.
extern std::atomic<uint64_t> gCollatorGeneration;

inline uint64_t CollatorGeneration() {
  return gCollatorGeneration.load(std::memory_order_acquire);
}

inline void NoteCollatorChange() {
  gCollatorGeneration.fetch_add(1, std::memory_order_acq_rel);
}

class Localizable_Sys_Imp : public UnknownImpl<I_Localizable> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  smart_ptr<I_Localizable> get_Parent() const override { return {}; }
  void put_Parent(smart_ptr<I_Localizable>, bool) override {}
  char const* get_LocaleName() const override { return mLocale->get_Name(); }
  void put_LocaleName(String const& name) override;
  void put_LocaleName(char const* name) override;
  int32_t get_CollationAttribute(int32_t attribute) const override;
  void put_CollationAttribute(int32_t attribute, int32_t value) override;
  String get_IOEncoding() const override;
  void put_IOEncoding(String const& name) override;
  void put_IOEncoding(char const* name) override;
  String get_StorageEncoding() const override;
  void put_StorageEncoding(String const&) override {}
  void put_StorageEncoding(char const*) override {}
  void UseParentCollationAttribute(int32_t) override {}
  bool get_HasOwnSettings() const override { return true; }
  bool get_HasOwnLocale() const override { return true; }
  bool get_HasOwnCollationAttributes() const override { return true; }
  bool get_HasOwnCollationAttribute(int32_t) const override { return true; }
  bool get_HasOwnStorageConverter() const override { return false; }
  bool get_HasOwnIOConverter() const override { return mIoConverter != nullptr; }
  bool get_NeedSwap() const override { return false; }
  I_Locale* get_Locale() const override { return mLocale.get(); }
  I_Collator* get_Collator() const override { return mCollator.get(); }
  I_Converter* get_StorageConverter() const override { return nullptr; }
  I_Converter* get_IOConverter() const override { return mIoConverter.get(); }
  char16_t* ConvertToUTF16(char const* source, int32_t sourceLength, char16_t* target, int32_t targetCapacity,
                           I_Converter* converter) const override;
  char* ConvertFromUTF16(char16_t const* source, int32_t sourceLength, char* target, int32_t targetCapacity,
                         I_Converter* converter) const override;
  void AddChild(I_Localizable*) override {}
  void RemoveChild(I_Localizable*) override {}

 protected:
  Localizable_Sys_Imp();

 private:
  std::unique_ptr<I_Locale> mLocale;
  std::unique_ptr<I_Collator> mCollator;
  std::unique_ptr<I_Converter> mIoConverter;
};

// The process's one object, made on first use.
class Localizable_Sys_Shared final : public Localizable_Sys_Imp {};
// One thread's object at a time, from the pool.
class Localizable_Sys_Exclusive final : public Localizable_Sys_Imp {};

// The pool the per-thread objects are leased from, made on first use; it
// has no limit, so a lease never waits.
ObjectPool<I_Localizable>& GetLocalizableSysPool();

smart_ptr<I_Localizable> GetLocalizableSys_SharedImpl();
// The calling thread's object: the same one until the thread ends, when it
// goes back to the pool.
smart_ptr<I_Localizable> GetLocalizableSys_ExclusiveImpl();

}  // namespace tqr
