// A file of the operating system, read and written at positions (pread and
// pwrite), so no file position is shared between readers and writers.
//
// Sharing: a writer and any other holder exclude each other, readers share
// (advisory locks of the open); a writer beside readers therefore meets a
// sharing violation and falls back to reading, an open beside a writer fails
// with ERR_OS_FILE_BUSY naming the file, and get_IsOpenExternally sees any
// other holder.
// System failures are thrown as xOSFileError whose code is the error number
// of the system (2 file not found, 3 path not found, 5 access denied,
// 19 write protected, 32 sharing violation, 1117 an I/O error of the device;
// others pass as errno).
#pragma once

#include <cstdint>

#include "zshared/foundation/files/file.h"

namespace tqr {

// The POSIX implementation of the operating-system file.
class FileWin : public File {
 public:
  FileWin() = default;
  ~FileWin() override;

  bool get_IsOpen() const override { return mHandle >= 0; }
  bool get_IsOpenExternally() const override;
  // Whether another open of the file holds it for writing; a file that
  // cannot be read at all answers false.
  bool get_IsHeldForWriting() const;
  // Made writable, a file opened for reading takes a handle and the lock of
  // a writer; while another open holds it, or once another file has taken
  // its name, it stays read-only.
  void put_IsReadOnly(bool readOnly) override;
  // A file made writable that way, and given up before anything was written,
  // takes a reader's handle and lock again, so that it keeps no writer out.
  void ReturnToReading();
  // Reaches the disk only when the file was written since the last flush.
  void Flush() override;
  // Sets the disk to work on what was written since the last flush, without
  // waiting for it, so that the writes of several files overlap; only Flush
  // makes them durable and reports what failed.
  void StartWriteBack();
  // Method 0 from the beginning, 1 from the current position, 2 from the end.
  uint64_t Seek(int64_t position, int method);
  // A write past the known end lengthens the file by itself.
  uint32_t Write(const void* buffer, uint64_t position, uint32_t count) override;
  // Lengthens the file to `length` with bytes that read as zeros and takes
  // the disk space they need now, so that writing over them later cannot
  // find the disk full, without writing them. False when the file system
  // has no such way and nothing changed: the caller writes the zeros.
  bool ReserveZeros(uint64_t length);

 protected:
  void DoClose() override;
  void DoCreate() override;
  void DoOpen() override;
  void DoPutLength(uint64_t length) override;
  uint64_t DoGetLengthOfClosed() override;
  uint64_t DoGetLengthOfOpened() override;
  void DoThrowOut() override;
  bool DoThrowOutUnlessHeld() override;
  uint32_t DoRead(void* buffer, uint64_t position, uint32_t count) override;
  uint32_t DoWrite(const void* buffer, uint64_t position, uint32_t count) override;

 private:
  // The code is the system's number for the errno value, the text the
  // system's own message for it.
  [[noreturn]] void ThrowWinException(int err, const char* source) const;
  // Also marks the open file as one whose bytes may not all reach the disk.
  [[noreturn]] void ThrowLostWrite(int err, const char* source);
  int OpenHandle(bool readOnly, int* err) const;

  int mHandle = -1;
  // The handle may write and holds the writer's lock.
  bool mWritable = false;
  // The writing handle was taken by put_IsReadOnly over one that read.
  bool mRaised = false;
  uint8_t mWrittenSinceFlush = 0;
  // The errno value of a write or sync that failed since the file was opened.
  int mLostWrite = 0;
};

// The system's error number for an errno value.
uint32_t SystemErrorFromErrno(int err);

}  // namespace tqr
