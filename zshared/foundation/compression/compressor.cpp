#include "zshared/foundation/compression/compressor.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

[[noreturn]] void ThrowZlib(int result) {
  throw xCompressorError(ERR_COMPRESSOR_ERROR, std::to_string(result).c_str());
}

}  // namespace

Compressor::Compressor(int16_t level, uint32_t bufferSize) : mLevel(level) {
  MakeBuffer(bufferSize);
}

Compressor::~Compressor() = default;

const INTERFACE_ITEM* Compressor::GetInterfaceTable() const {
  static const INTERFACE_ITEM table[] = {{1, 0}, {0, 0}};
  return table;
}

uint32_t Compressor::EstimateMaxCompressedBytesFor(uint32_t n) const {
  return static_cast<uint32_t>(n * 1.001 + n + 12);
}

void Compressor::put_BufferSize(uint32_t size) {
  if (mBufferSize < size) MakeBuffer(size);
}

void Compressor::MakeBuffer(uint32_t size) {
  mBuffer = size ? std::make_unique_for_overwrite<uint8_t[]>(size) : nullptr;
  mBufferSize = size;
}

void Compressor::DestroyBuffer() {
  mBuffer.reset();
  mBufferSize = 0;
}

struct ZipCompressor::Stream {
  enum class Mode { None, Deflate, Inflate };
  z_stream z{};
  Mode mode = Mode::None;

  // Ends a stream that a caller left open, so its zlib state does not leak.
  void End() {
    if (mode == Mode::Deflate) deflateEnd(&z);
    if (mode == Mode::Inflate) inflateEnd(&z);
    mode = Mode::None;
  }
};

namespace {

voidpf Allocate(voidpf, uInt items, uInt size) {
  return std::calloc(items, size);
}
void Free(voidpf, voidpf block) {
  std::free(block);
}

void ResetStream(z_stream& z) {
  z = z_stream{};
  z.zalloc = Allocate;
  z.zfree = Free;
}

}  // namespace

ZipCompressor::ZipCompressor(int16_t level, uint32_t bufferSize)
    : Compressor(level, bufferSize), mStream(std::make_unique<Stream>()) {
  ResetStream(mStream->z);
}

ZipCompressor::~ZipCompressor() {
  mStream->End();
}

void ZipCompressor::PrepareCompress(const void* source, uint32_t n) {
  mStream->End();
  z_stream& z = mStream->z;
  ResetStream(z);
  z.next_in = static_cast<Bytef*>(const_cast<void*>(source));
  z.avail_in = n;
  z.next_out = mBuffer.get();
  z.avail_out = mBufferSize;
  int result = deflateInit(&z, mLevel);
  if (result != Z_OK) ThrowZlib(result);
  mStream->mode = Stream::Mode::Deflate;
}

uint32_t ZipCompressor::Compress() {
  z_stream& z = mStream->z;
  int result = deflate(&z, Z_FINISH);
  if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) ThrowZlib(result);
  return mBufferSize - z.avail_out;
}

void ZipCompressor::FinalizeCompress() {
  int result = mStream->mode == Stream::Mode::Deflate ? deflateEnd(&mStream->z) : Z_STREAM_ERROR;
  mStream->mode = Stream::Mode::None;
  if (result != Z_OK) ThrowZlib(result);
}

void ZipCompressor::PrepareUncompress(void* target, uint32_t capacity) {
  mStream->End();
  z_stream& z = mStream->z;
  ResetStream(z);
  z.next_out = static_cast<Bytef*>(target);
  z.avail_out = capacity;
  z.next_in = mBuffer.get();
  z.avail_in = 0;
  int result = inflateInit(&z);
  if (result != Z_OK) ThrowZlib(result);
  mStream->mode = Stream::Mode::Inflate;
}

uint32_t ZipCompressor::Uncompress(uint32_t n) {
  z_stream& z = mStream->z;
  // Never let zlib read past the work buffer, whatever the caller claims.
  z.avail_in = std::min(n, mBufferSize);
  uInt before = z.avail_out;
  int result = inflate(&z, Z_FINISH);
  if (result != Z_STREAM_END && result != Z_BUF_ERROR) ThrowZlib(result);
  return before - z.avail_out;
}

void ZipCompressor::FinalizeUncompress() {
  mStream->End();
}

void ZipCompressor::ResetBuffer(bool forOutput) {
  z_stream& z = mStream->z;
  if (forOutput) {
    z.next_out = mBuffer.get();
    z.avail_out = mBufferSize;
  } else {
    z.next_in = mBuffer.get();
  }
}

}  // namespace tqr
