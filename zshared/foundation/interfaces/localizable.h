// Locale, collation and encoding settings of an object (a database, a table,
// a string field, or the system's defaults). Objects form a tree; settings an
// object does not own are its parent's.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class String;
class I_Locale;
class I_Collator;
class I_Converter;

class I_Localizable : public I_Unknown {
 public:
  virtual smart_ptr<I_Localizable> get_Parent() const = 0;
  virtual void put_Parent(smart_ptr<I_Localizable> parent, bool reset) = 0;
  virtual char const* get_LocaleName() const = 0;
  virtual void put_LocaleName(String const& name) = 0;
  virtual void put_LocaleName(char const* name) = 0;
  virtual int32_t get_CollationAttribute(int32_t attribute) const = 0;
  virtual void put_CollationAttribute(int32_t attribute, int32_t value) = 0;
  virtual String get_IOEncoding() const = 0;
  virtual void put_IOEncoding(String const& name) = 0;
  virtual void put_IOEncoding(char const* name) = 0;
  virtual String get_StorageEncoding() const = 0;
  virtual void put_StorageEncoding(String const& name) = 0;
  virtual void put_StorageEncoding(char const* name) = 0;
  virtual void UseParentCollationAttribute(int32_t attribute) = 0;
  virtual bool get_HasOwnSettings() const = 0;
  virtual bool get_HasOwnLocale() const = 0;
  virtual bool get_HasOwnCollationAttributes() const = 0;
  virtual bool get_HasOwnCollationAttribute(int32_t attribute) const = 0;
  virtual bool get_HasOwnStorageConverter() const = 0;
  virtual bool get_HasOwnIOConverter() const = 0;
  virtual bool get_NeedSwap() const = 0;
  // No reference or ownership passes to the caller.
  virtual I_Locale* get_Locale() const = 0;
  virtual I_Collator* get_Collator() const = 0;
  virtual I_Converter* get_StorageConverter() const = 0;
  virtual I_Converter* get_IOConverter() const = 0;
  // Convert with the given converter (null: this object's IO converter);
  // return the address after the last unit written.
  virtual char16_t* ConvertToUTF16(char const* source, int32_t sourceLength, char16_t* target,
                                   int32_t targetCapacity, I_Converter* converter) const = 0;
  virtual char* ConvertFromUTF16(char16_t const* source, int32_t sourceLength, char* target,
                                 int32_t targetCapacity, I_Converter* converter) const = 0;
  virtual void AddChild(I_Localizable* child) = 0;
  virtual void RemoveChild(I_Localizable* child) = 0;
};

// The calling thread's own system localizable object.
smart_ptr<I_Localizable> GetLocalizableSys_Exclusive();
// The process-wide system localizable object.
smart_ptr<I_Localizable> GetLocalizableSys_Shared();

}  // namespace tqr
