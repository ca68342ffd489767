// What every kind of file shares: the location, the read-only marks, the
// cached length, the rules of create, open, close and delete, and a host of
// three aspects. Concrete kinds supply the Do* operations.
//
// Read-only marks: bit 0 (kReadOnlyBySystem) is set when the system refused
// writing, bit 1 (kReadOnlyByOwner) when the owner asked for it. Create, Open,
// Close, ThrowOut, get_Exists, put_IsReadOnly and get_Size run under the
// global engine lock.
#pragma once

#include <cstdint>

#include "zshared/foundation/files/aspects.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/interfaces/noncopyable.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Disk_Location;

class File : public UnknownImpl<I_File, AspectHost_imp>, public noncopyable {
 public:
  static constexpr uint16_t kReadOnlyBySystem = 1;
  static constexpr uint16_t kReadOnlyByOwner = 2;
  static constexpr uint64_t kLengthUnset = ~uint64_t(0);

  File();
  ~File() override;

  // I_File (also the answer to id 1), then I_AspectHost.
  const INTERFACE_ITEM* GetInterfaceTable() const override;

  bool get_Exists() const override;
  bool get_IsReadOnly() const override { return mReadOnly != 0; }
  void put_IsReadOnly(bool readOnly) override;
  uint64_t get_Size() const override;
  void Create() override;
  void Open() override;
  void Close() override;
  void ThrowOut() override;
  // Deletes the file unless another open holds it: false, with the file
  // left, when one does. For files whose holders lock them the test and the
  // deletion are one step, so that a file another process has just made and
  // holds is never deleted for one that nobody held a moment before.
  bool ThrowOutUnlessHeld();

  smart_ptr<I_Location> get_Location() const override;
  void put_Location(smart_ptr<I_Location> location) override;
  // Asked at every append to a column: answered inline while the length is known.
  uint64_t get_Length() const override {
    return mLength != kLengthUnset ? mLength : const_cast<File*>(this)->DoGetLengthOfClosed();
  }
  void put_Length(uint64_t length, bool resize = true) final {
    if (resize) DoPutLength(length);
    mLength = length;
  }
  bool get_IsEmpty() const override { return get_Length() == 0; }
  uint32_t Read(void* buffer, uint64_t position, uint32_t count) override;
  uint32_t Write(const void* buffer, uint64_t position, uint32_t count) override;
  // Final, as put_Length: a caller that holds a File (an append through the
  // page cache, for every item) grows the known length without a call.
  void EnsureLength(uint64_t length, bool resize = true) final {
    if (mLength != kLengthUnset && mLength >= length) return;
    put_Length(length, resize);
  }

 protected:
  virtual String get_Name() const;
  virtual String get_Path() const;
  virtual void DoClose() = 0;
  virtual void DoCreate() = 0;
  virtual void DoOpen() = 0;
  virtual void DoPutLength(uint64_t length) = 0;
  virtual uint64_t DoGetLengthOfClosed() = 0;
  virtual uint64_t DoGetLengthOfOpened() = 0;
  virtual void DoThrowOut() = 0;
  // The test and the deletion of ThrowOutUnlessHeld; here one after the other.
  virtual bool DoThrowOutUnlessHeld();
  virtual uint32_t DoRead(void* buffer, uint64_t position, uint32_t count) = 0;
  virtual uint32_t DoWrite(const void* buffer, uint64_t position, uint32_t count) = 0;

  void SetLength(uint64_t length) { mLength = length; }
  void ClearDataMembers();
  [[noreturn]] void ThrowFileException(uint32_t code) const;
  [[noreturn]] void ThrowFileException(uint32_t code, const String& text) const;

  uint16_t mReadOnly = 0;
  I_Disk_Location* mLocation = nullptr;  // held with a reference
  uint64_t mLength = kLengthUnset;
};

}  // namespace tqr
