// The kernel's general file: any I_File (on disk, in memory or embedded in a
// volume) with a file iterator, read and written as bytes and as numbers of
// every width at 64-bit offsets. Numbers of 2, 4 and 8 bytes are stored
// little-endian, or big-endian (their bytes reversed) when the file lives in
// a volume of swapped order.
#pragma once

#include <cstdint>

#include "zkernel/storage/cache/i_file_iterator.h"
#include "zkernel/storage/volumes/byte_order.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class File_Embedded_OnFile;

class I_LogicalFile : public I_Storage {
 public:
  static constexpr uint32_t kInterfaceId = 1253;

  virtual uint64_t get_Length() const = 0;
  virtual void put_Length(uint64_t length, bool resize = true) = 0;
  virtual bool get_IsEmpty() const = 0;
  virtual smart_ptr<I_File> get_FileStorage() const = 0;
  virtual smart_ptr<I_FileIterator> get_FileIterator() const = 0;
  virtual void put_FileIterator(smart_ptr<I_FileIterator> iterator) = 0;
  virtual bool get_NeedByteSwap() const = 0;
  virtual uint32_t Read(char* buffer, uint64_t offset, uint32_t count) = 0;
  virtual uint32_t Write(char const* buffer, uint64_t offset, uint32_t count) = 0;
  // Bytes 0xFF when `value` is not 0, else 0.
  virtual void FillBy(uint64_t offset, uint64_t count, uint8_t value) = 0;
  virtual char Read_char(uint64_t offset) = 0;
  virtual uint8_t Read_uchar(uint64_t offset) = 0;
  virtual int16_t Read_short(uint64_t offset) = 0;
  virtual uint16_t Read_ushort(uint64_t offset) = 0;
  virtual int32_t Read_long(uint64_t offset) = 0;
  virtual uint32_t Read_ulong(uint64_t offset) = 0;
  virtual int64_t Read_llong(uint64_t offset) = 0;
  virtual uint64_t Read_ullong(uint64_t offset) = 0;
  virtual float Read_float(uint64_t offset) = 0;
  virtual double Read_double(uint64_t offset) = 0;
  virtual void Write_char(uint64_t offset, char value) = 0;
  virtual void Write_uchar(uint64_t offset, uint8_t value) = 0;
  virtual void Write_short(uint64_t offset, int16_t value) = 0;
  virtual void Write_ushort(uint64_t offset, uint16_t value) = 0;
  virtual void Write_long(uint64_t offset, int32_t value) = 0;
  virtual void Write_ulong(uint64_t offset, uint32_t value) = 0;
  virtual void Write_llong(uint64_t offset, int64_t value) = 0;
  virtual void Write_ullong(uint64_t offset, uint64_t value) = 0;
  virtual void Write_float(uint64_t offset, float value) = 0;
  virtual void Write_double(uint64_t offset, double value) = 0;
};

class LogicalFile_Imp : public UnknownImpl<I_LogicalFile> {
 public:
  // The iterator of that kind over the file comes from the iterator factory.
  LogicalFile_Imp(smart_ptr<I_File> file, uint32_t kind);
  ~LogicalFile_Imp() override;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  bool get_Exists() const override { return mFile->get_Exists(); }
  bool get_IsOpen() const override { return mFile->get_IsOpen(); }
  bool get_IsReadOnly() const override { return mFile->get_IsReadOnly(); }
  void put_IsReadOnly(bool readOnly) override { mFile->put_IsReadOnly(readOnly); }
  uint64_t get_Size() const override { return mFile->get_Size(); }
  void Create() override;
  void Open() override;
  void Close() override;
  void Flush() override;
  void ThrowOut() override { mFile->ThrowOut(); }

  uint64_t get_Length() const override;
  void put_Length(uint64_t length, bool resize = true) override;
  // An enciphered file's pages reach the disk in whole blocks of this size.
  static constexpr uint64_t kCipherBlock = 8;
  // Whether its pages reach the disk enciphered.
  bool get_IsEnciphered() const;
  bool get_IsEmpty() const override { return mFile->get_IsEmpty(); }
  smart_ptr<I_File> get_FileStorage() const override { return mFile; }
  // The file without a reference of its own, for the hot paths that ask it
  // at once.
  I_File* get_File() const { return mFile.get(); }
  // The same file when it is a volume's usual embedded file, else null:
  // told once, as the file stays the same for the logical file's life.
  File_Embedded_OnFile* get_EmbeddedFile() const { return mEmbedded; }
  smart_ptr<I_FileIterator> get_FileIterator() const override { return mIterator; }
  void put_FileIterator(smart_ptr<I_FileIterator> iterator) override { mIterator = std::move(iterator); }
  // The iterator without a reference of its own, for the hot paths that use
  // it at once.
  I_FileIterator* get_Iterator() const { return mIterator.get(); }
  bool get_NeedByteSwap() const override { return mSwap; }
  uint32_t Read(char* buffer, uint64_t offset, uint32_t count) override;
  uint32_t Write(char const* buffer, uint64_t offset, uint32_t count) override;
  void FillBy(uint64_t offset, uint64_t count, uint8_t value) override;
  char Read_char(uint64_t offset) override { return static_cast<char>(ReadNumber<uint8_t>(offset)); }
  uint8_t Read_uchar(uint64_t offset) override { return ReadNumber<uint8_t>(offset); }
  int16_t Read_short(uint64_t offset) override { return static_cast<int16_t>(Read_ushort(offset)); }
  uint16_t Read_ushort(uint64_t offset) override { return ReadNumber<uint16_t>(offset); }
  int32_t Read_long(uint64_t offset) override { return static_cast<int32_t>(ReadNumber<uint32_t>(offset)); }
  uint32_t Read_ulong(uint64_t offset) override { return ReadNumber<uint32_t>(offset); }
  int64_t Read_llong(uint64_t offset) override { return static_cast<int64_t>(ReadNumber<uint64_t>(offset)); }
  uint64_t Read_ullong(uint64_t offset) override { return ReadNumber<uint64_t>(offset); }
  float Read_float(uint64_t offset) override;
  double Read_double(uint64_t offset) override;
  void Write_char(uint64_t offset, char value) override { WriteNumber(offset, static_cast<uint8_t>(value)); }
  void Write_uchar(uint64_t offset, uint8_t value) override { WriteNumber(offset, value); }
  void Write_short(uint64_t offset, int16_t value) override {
    WriteNumber(offset, static_cast<uint16_t>(value));
  }
  void Write_ushort(uint64_t offset, uint16_t value) override { WriteNumber(offset, value); }
  void Write_long(uint64_t offset, int32_t value) override {
    WriteNumber(offset, static_cast<uint32_t>(value));
  }
  void Write_ulong(uint64_t offset, uint32_t value) override { WriteNumber(offset, value); }
  void Write_llong(uint64_t offset, int64_t value) override {
    WriteNumber(offset, static_cast<uint64_t>(value));
  }
  void Write_ullong(uint64_t offset, uint64_t value) override { WriteNumber(offset, value); }
  void Write_float(uint64_t offset, float value) override;
  void Write_double(uint64_t offset, double value) override;

 protected:
  template <class T>
  T ReadNumber(uint64_t offset) {
    uint8_t bytes[sizeof(T)] = {};
    // One call, whose fast paths serve a few bytes on the current page or
    // on another one (a large null map's byte of a row fetched by a key).
    mIterator->ReadAt(offset, bytes, sizeof(T));
    return LoadOrdered<T>(bytes, mSwap);
  }
  template <class T>
  void WriteNumber(uint64_t offset, T value) {
    uint8_t bytes[sizeof(T)];
    StoreOrdered(bytes, value, mSwap);
    mIterator->put_Position(offset);
    mIterator->Write(bytes, sizeof(T));
  }
  void TakeByteOrder();

  smart_ptr<I_File> mFile;
  File_Embedded_OnFile* mEmbedded;
  smart_ptr<I_FileIterator> mIterator;
  bool mSwap = false;
};

// A logical file over a new in-memory file.
smart_ptr<LogicalFile_Imp> CreateLogicalFileOnRAM(uint32_t kind);

}  // namespace tqr
