#include "zkernel/storage/cache/file_iterator_not_cached.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/locks/global_locks.h"

namespace tqr {

FileIterator_NotCached::~FileIterator_NotCached() = default;

smart_ptr<I_FileIterator> FileIterator_NotCached::Clone() const {
  smart_ptr<I_FileIterator> copy(new FileIterator_NotCached(mFile, mEncryptor, mDecryptor));
  copy->put_Position(mPosition);
  return copy;
}

void FileIterator_NotCached::WriteBack() {
  if (!mDirty) return;
  uint32_t count = mValid;
  if (mEncryptor) {
    std::array<char, kPage> copy{};
    std::memcpy(copy.data(), mBuffer.data(), mValid);
    count = std::min<uint32_t>((mValid + 7) / 8 * 8, kPage);
    mEncryptor->Process(copy.data(), count);
    mFile->Write(copy.data(), mBufferOffset, count);
  } else {
    mFile->Write(mBuffer.data(), mBufferOffset, count);
  }
  mDirty = false;
}

void FileIterator_NotCached::ReadDirect(char* out, uint64_t position, uint32_t count) {
  std::memset(out, 0, count);
  uint64_t const length = mFile->get_Length();
  if (!mDecryptor) {
    if (position < length)
      mFile->Read(out, position, static_cast<uint32_t>(std::min<uint64_t>(count, length - position)));
    return;
  }
  std::array<char, kPage> page;
  for (uint32_t done = 0; done < count;) {
    uint64_t const at = position + done;
    uint64_t const pageStart = at - at % kPage;
    uint32_t const in = static_cast<uint32_t>(at - pageStart);
    uint32_t const n = std::min(count - done, kPage - in);
    page.fill(0);
    if (pageStart < length) {
      uint32_t const got = mFile->Read(page.data(), pageStart,
                                       static_cast<uint32_t>(std::min<uint64_t>(kPage, length - pageStart)));
      if (got <= kPage) mDecryptor->Process(page.data(), got);
    }
    std::memcpy(out + done, page.data() + in, n);
    done += n;
  }
}

void FileIterator_NotCached::LoadBuffer(uint64_t position) {
  WriteBack();
  mBufferOffset = position - position % kPage;
  uint64_t const length = mFile->get_Length();
  mValid =
      mBufferOffset < length ? static_cast<uint32_t>(std::min<uint64_t>(kPage, length - mBufferOffset)) : 0;
  ReadDirect(mBuffer.data(), mBufferOffset, kPage);
  mUsed = true;
}

uint32_t FileIterator_NotCached::Read(void* buffer, uint32_t count) {
  if (mUsed && mPosition >= mBufferOffset && mPosition + count <= mBufferOffset + mValid) {
    std::memcpy(buffer, mBuffer.data() + (mPosition - mBufferOffset), count);
    mPosition += count;
    return count;
  }
  {
    // Diagnose workers run without the engine lock; their direct reads of
    // one file take turns.
    std::unique_lock<Thread_Mutex_Win> diagnose;
    if (gIsThisDiagnoseMTThread.Get()) diagnose = std::unique_lock(GetDiagnoseMTLock());
    WriteBack();
    ReadDirect(static_cast<char*>(buffer), mPosition, count);
  }
  mPosition += count;
  LoadBuffer(mPosition);
  return count;
}

uint32_t FileIterator_NotCached::Write(void const* buffer, uint32_t count) {
  if (!mUsed) LoadBuffer(mPosition);
  if (mPosition >= mBufferOffset && mPosition + count <= mBufferOffset + kPage &&
      mPosition <= mBufferOffset + mValid) {
    std::memcpy(mBuffer.data() + (mPosition - mBufferOffset), buffer, count);
    mDirty = true;
    mPosition += count;
    uint32_t const end = static_cast<uint32_t>(mPosition - mBufferOffset);
    if (end > mValid) mValid = end;
    if (mBufferOffset + mValid > mFile->get_Length()) mFile->put_Length(mBufferOffset + mValid, false);
    return count;
  }
  WriteBack();
  uint32_t const written = mFile->Write(buffer, mPosition, count);
  mPosition += written;
  // The buffer must not keep bytes that the direct write replaced.
  mUsed = false;
  return written;
}

void FileIterator_NotCached::Flush() {
  WriteBack();
  mFile->Flush();
}

PageView FileIterator_NotCached::LockPage(EZAccessType) {
  if (!mUsed || mPosition < mBufferOffset || mPosition >= mBufferOffset + kPage) LoadBuffer(mPosition);
  PageView view;
  view.mData = mBuffer.data();
  return view;
}

void FileIterator_NotCached::OnTruncate(uint64_t length) {
  if (!mUsed) return;
  if (length <= mBufferOffset) {
    mUsed = false;
    mDirty = false;
  } else if (length < mBufferOffset + mValid) {
    mValid = static_cast<uint32_t>(length - mBufferOffset);
    std::memset(mBuffer.data() + mValid, 0, kPage - mValid);
  }
}

}  // namespace tqr
