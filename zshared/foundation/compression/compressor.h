// Block compression through a work buffer owned by the compressor.
//
// Compressing: PrepareCompress(source, n) takes the caller's input, each
// Compress() fills the work buffer and returns the bytes now in it;
// ResetBuffer(true) lets a further Compress() continue into the emptied
// buffer. Decompressing: the caller puts compressed bytes into the work buffer
// and calls Uncompress(n) (ResetBuffer(false) before every further block); the
// output goes to the target given to PrepareUncompress. The compressed form is
// a plain zlib stream without framing of our own: callers record the lengths.
// A compressor has no lock; each owner has its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_Compressor : public I_Unknown {
 public:
  virtual int16_t get_Level() const = 0;
  virtual void put_Level(int16_t level) = 0;
  virtual uint32_t EstimateMaxCompressedBytesFor(uint32_t n) const = 0;
  virtual void PrepareCompress(const void* source, uint32_t n) = 0;
  virtual uint32_t Compress() = 0;
  virtual void FinalizeCompress() = 0;
  virtual void PrepareUncompress(void* target, uint32_t capacity) = 0;
  virtual uint32_t Uncompress(uint32_t n) = 0;
  virtual void FinalizeUncompress() = 0;
  virtual uint8_t* get_Buffer() const = 0;
  virtual uint32_t get_BufferSize() const = 0;
  virtual void put_BufferSize(uint32_t size) = 0;
  virtual void ResetBuffer(bool forOutput) = 0;
};

// What every compressor shares: the level and the work buffer.
class Compressor : public UnknownImpl<I_Compressor> {
 public:
  Compressor(int16_t level, uint32_t bufferSize);
  ~Compressor() override;

  // Answers only the base interface.
  const INTERFACE_ITEM* GetInterfaceTable() const override;

  int16_t get_Level() const override { return mLevel; }
  void put_Level(int16_t level) override { mLevel = level; }
  // About 2.001 * n + 12: more than zlib's own bound.
  uint32_t EstimateMaxCompressedBytesFor(uint32_t n) const override;
  uint8_t* get_Buffer() const override { return mBuffer.get(); }
  uint32_t get_BufferSize() const override { return mBufferSize; }
  // Grows only; the old contents are lost when it grows.
  void put_BufferSize(uint32_t size) override;

 protected:
  void MakeBuffer(uint32_t size);
  void DestroyBuffer();

  int16_t mLevel;
  std::unique_ptr<uint8_t[]> mBuffer;
  uint32_t mBufferSize = 0;
};

// Compression with zlib.
class ZipCompressor : public Compressor {
 public:
  ZipCompressor(int16_t level, uint32_t bufferSize);
  ~ZipCompressor() override;

  void PrepareCompress(const void* source, uint32_t n) override;
  uint32_t Compress() override;
  void FinalizeCompress() override;
  void PrepareUncompress(void* target, uint32_t capacity) override;
  uint32_t Uncompress(uint32_t n) override;
  void FinalizeUncompress() override;
  void ResetBuffer(bool forOutput) override;

 private:
  struct Stream;
  std::unique_ptr<Stream> mStream;
};

}  // namespace tqr
