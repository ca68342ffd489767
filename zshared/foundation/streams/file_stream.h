// Text streams on files. File_Stream_T reads and writes through the file at
// its own position; Text_Stream_OnFile starts the file with the UTF-16
// little-endian byte-order mark FF FE and hides it from positions and sizes.
// A stream holds its file for its whole life; closing the stream closes the
// file. A read that comes short sets the last error ERR_STREAM_EOF.
#pragma once

#include <cstdint>

#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/streams/text_stream.h"

namespace tqr {

class I_Location;

template <class Base>
class File_Stream_T : public UnknownImpl<Base> {
 public:
  explicit File_Stream_T(smart_ptr<I_File> file) : mFile(file) {}

  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {{I_IStream::kInterfaceId, FaceOffset<I_IStream>(this)},
                                            {I_OStream::kInterfaceId, FaceOffset<I_OStream>(this)},
                                            {0, 0}};
    return kTable;
  }

  uint64_t get_ByteSize() const override { return mFile->get_Length(); }
  uint64_t Tell() const override { return mPosition; }
  void Flush() override { mFile->Flush(); }
  void Close() override { mFile->Close(); }
  bool get_Eof() const override { return this->mLastError == static_cast<int>(ERR_STREAM_EOF); }
  bool CanRead() const override { return !get_Eof(); }

  uint64_t Seek(uint64_t offset, ESeekMode mode) override {
    switch (mode) {
      case kSeekFromBegin:
        mPosition = offset;
        break;
      case kSeekForward:
        mPosition += offset;
        break;
      case kSeekBackward:
        if (offset > mPosition) return I_Stream::kSeekRefused;
        mPosition -= offset;
        break;
      case kSeekFromEnd: {
        uint64_t length = mFile->get_Length();
        if (offset > length) return I_Stream::kSeekRefused;
        mPosition = length - offset;
        break;
      }
      default:
        return I_Stream::kSeekRefused;
    }
    return mPosition;
  }

  I_File* get_File() const { return mFile.get(); }

 protected:
  int64_t DoPut(const void* buffer, uint32_t bytes) override {
    uint32_t written = mFile->Write(buffer, mPosition, bytes);
    mPosition += written;
    return written;
  }
  int64_t DoGet(void* buffer, uint32_t bytes) override {
    uint32_t got = mFile->Read(buffer, mPosition, bytes);
    mPosition += got;
    if (got < bytes) this->mLastError = static_cast<int>(ERR_STREAM_EOF);
    return got;
  }

  smart_ptr<I_File> mFile;
  uint64_t mPosition = 0;
};

class Text_Stream_OnFile : public File_Stream_T<Text_Stream> {
 public:
  static constexpr uint32_t kHeaderSize = 2;

  // Writes the byte-order mark at position 0 and flushes; the position is
  // then 2. Fails with the file's error on a read-only file.
  explicit Text_Stream_OnFile(smart_ptr<I_File> file);

  uint64_t Seek(uint64_t offset, ESeekMode mode) override;
  uint64_t get_ByteSize() const override;
};

// A new operating-system file at the location, created empty.
smart_ptr<I_File> CreateTextFile(smart_ptr<I_Location> location);
// A new operating-system file at the location, opened when it exists, else created.
smart_ptr<I_File> CreateOrOpenTextFile(smart_ptr<I_Location> location);
// A text stream on a new empty file at the location (reference count 0).
I_IStream* CreateTextStream(smart_ptr<I_Location> location);
// A text stream on an open file (reference count 0).
I_IStream* CreateTextStreamOnFile(smart_ptr<I_File> file);

}  // namespace tqr
