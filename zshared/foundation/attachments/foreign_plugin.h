// The attachment area through which an outside holder (a binding of another
// language, for example) ties its own wrapper to a native object: an opaque
// extra pointer, the address of a slot that the object clears when it dies,
// and a finalizer that the object calls as it is destroyed.
#pragma once

#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_ForeignPlugin;
using ForeignFinalizer = void (*)(I_ForeignPlugin*);

class I_ForeignPlugin : public I_Unknown {
 public:
  virtual void* get_Xtra() const = 0;
  virtual void put_Xtra(void* extra) = 0;
  virtual void** get_BackRef() const = 0;
  virtual void put_BackRef(void** slot) = 0;
  virtual void put_Finalize(ForeignFinalizer finalizer) = 0;

 protected:
  I_ForeignPlugin() = default;
  I_ForeignPlugin(const I_ForeignPlugin&) = default;
  I_ForeignPlugin& operator=(const I_ForeignPlugin&) = default;
};

// The attachment operations without the reference count, which the deriving
// class supplies. On destruction (after the deriving class has let go of its
// own members) the back-reference slot is set to null, the finalizer is
// called (what it throws is swallowed) and the extra pointer is cleared.
class ForeignPlugin_imp : public I_ForeignPlugin {
 public:
  ForeignPlugin_imp() = default;
  ForeignPlugin_imp(const ForeignPlugin_imp& other) = default;
  ForeignPlugin_imp& operator=(const ForeignPlugin_imp& other) = default;
  ~ForeignPlugin_imp() override;

  void* get_Xtra() const override { return mXtra; }
  void put_Xtra(void* extra) override { mXtra = extra; }
  void** get_BackRef() const override { return mBackRef; }
  void put_BackRef(void** slot) override { mBackRef = slot; }
  void put_Finalize(ForeignFinalizer finalizer) override { mFinalizer = finalizer; }

 private:
  void** mBackRef = nullptr;
  void* mXtra = nullptr;
  ForeignFinalizer mFinalizer = nullptr;
};

// A stand-alone attachment object; answers 608.
class ForeignPlugin : public UnknownImpl<ForeignPlugin_imp> {
 public:
  const INTERFACE_ITEM* GetInterfaceTable() const override;
};

}  // namespace tqr
