#include "zshared/foundation/files/file_win.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/native_path.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

namespace {

constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kPathNotFound = 3;
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kWriteProtect = 19;
constexpr uint32_t kSharingViolation = 32;
// Not the errno value, which is the number of access denied.
constexpr uint32_t kIoDeviceError = 1117;

// Two bytes far past any file's end stand for the ways of holding a file
// open: every holder keeps a shared lock on the first, a writer an exclusive
// one on the second and a reader a shared one. A writer thus has the file to
// itself, as the storage keeps no reader's pages in step with another
// process's writes, and an exclusive lock on both finds any holder. The
// locks belong to the open, as the handle does, not to the process.
constexpr off_t kHolderByte = off_t{1} << 62;
constexpr off_t kWriterByte = kHolderByte + 1;

bool LockBytes(int fd, short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  int result;
  do {
    result = ::fcntl(fd, F_OFD_SETLK, &lock);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool LockForWriting(int fd) {
  return LockBytes(fd, F_WRLCK, kWriterByte, 1) && LockBytes(fd, F_RDLCK, kHolderByte, 1);
}

// Refused only by a writer's lock: a file system without such locks reads
// unlocked, as it always did.
bool LockForReading(int fd) {
  return LockBytes(fd, F_RDLCK, kHolderByte, 2) || (errno != EAGAIN && errno != EACCES);
}

// Another file may have taken the name since the first was opened (a copy
// moved over it): a handle opened by the name anew must reach the same one.
bool IsSameFile(int fd, int other) {
  struct stat a, b;
  return ::fstat(fd, &a) == 0 && ::fstat(other, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name still stands for the open file: another process may
// have deleted it, and made another under the name, since it was opened.
bool IsNamedFile(int fd, std::string const& path) {
  struct stat a, b;
  return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

bool HasReadOnlyAttribute(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

uint32_t SystemErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kAccessDenied;
    case EROFS:
      return kWriteProtect;
    case EWOULDBLOCK:
      return kSharingViolation;
    case EIO:
      return kIoDeviceError;
    default:
      return static_cast<uint32_t>(err);
  }
}

FileWin::~FileWin() {
  // Owners close files before releasing them; a forgotten one must not leak
  // its descriptor and lock.
  if (mHandle >= 0) ::close(mHandle);
}

void FileWin::ThrowWinException(int err, const char* source) const {
  std::string text = "Windows error: Source: '";
  text += source;
  text += "' File: '";
  text += NativePath(get_Path());
  text += "' - ";
  text += std::strerror(err);
  throw xOSFileError(SystemErrorFromErrno(err),
                     String(text.c_str(), static_cast<int>(text.size()), "UTF-8").c_str());
}

// Opens the file with its advisory lock; -1 and the errno value on failure.
// Descriptors are not inherited by child processes: a child would otherwise
// keep the lock alive after we close.
int FileWin::OpenHandle(bool readOnly, int* error) const {
  std::string path = NativePath(get_Path());
  // A pipe in a file's place would hold a reader's open until some writer
  // came: opened without waiting, it reads as an empty file.
  int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  if (int const flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && !readOnly) {
    ::close(fd);
    *error = EISDIR;
    return -1;
  }
  if (!(readOnly ? LockForReading(fd) : LockForWriting(fd))) {
    ::close(fd);
    *error = EWOULDBLOCK;
    return -1;
  }
  return fd;
}

void FileWin::DoCreate() {
  mWrittenSinceFlush = 1;
  std::string path = NativePath(get_Path());
  // Create has thrown out what stood under the name: one that stands there
  // now (a link planted in a shared folder, another creator's file) is not
  // ours to follow or empty. Until it is locked, the file made here looks to
  // another process like one that nobody holds, which it may delete as a
  // leftover of its own: the file is then made again, so that what is
  // written here has the name. One that another open holds longer than a
  // look or a deletion takes is in use.
  int fd = -1;
  for (int attempt = 1;; ++attempt) {
    if (fd < 0) {
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0 && errno == EEXIST) ThrowFileException(ERR_OS_FILE_BUSY, get_Path());
      if (fd < 0) ThrowWinException(errno, "DoCreate");
    }
    bool const locked = LockForWriting(fd);
    bool const named = IsNamedFile(fd, path);
    if (locked && named) break;
    if (!named || attempt == 10) {
      ::close(fd);
      fd = -1;
    }
    if (attempt == 10) ThrowFileException(ERR_OS_FILE_BUSY, get_Path());
    if (named) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (::ftruncate(fd, 0) != 0) {
    int err = errno;
    ::close(fd);
    ThrowWinException(err, "DoCreate");
  }
  mHandle = fd;
  mWritable = true;
  mRaised = false;
  mLostWrite = 0;
}

void FileWin::DoOpen() {
  std::string path = NativePath(get_Path());
  if (!(mReadOnly & kReadOnlyBySystem) && HasReadOnlyAttribute(path)) mReadOnly |= kReadOnlyBySystem;
  int err = 0;
  mLostWrite = 0;
  mRaised = false;
  mWritable = mReadOnly == 0;
  mHandle = OpenHandle(!mWritable, &err);
  if (mHandle >= 0) return;
  uint32_t error = SystemErrorFromErrno(err);
  if (error == kFileNotFound || error == kPathNotFound) ThrowFileException(ERR_OS_FILE_NOT_FOUND, get_Path());
  if (!(mReadOnly & kReadOnlyBySystem) &&
      (error == kAccessDenied || error == kWriteProtect || error == kSharingViolation)) {
    mReadOnly |= kReadOnlyBySystem;
    mWritable = false;
    mHandle = OpenHandle(true, &err);
    if (mHandle >= 0) return;
    error = SystemErrorFromErrno(err);
  }
  // Held for writing elsewhere: the file cannot even be read here.
  if (error == kSharingViolation) ThrowFileException(ERR_OS_FILE_BUSY, get_Path());
  ThrowWinException(err, "DoOpen");
}

void FileWin::put_IsReadOnly(bool readOnly) {
  StGlobalEngineLock lock;
  File::put_IsReadOnly(readOnly);
  if (readOnly || mHandle < 0 || mWritable || mReadOnly != 0) return;
  // Opened for reading: writing needs a handle that may write and the
  // writer's lock, which no other holder leaves free. The new handle takes
  // the reader's lock before the old one goes, so that no writer comes in
  // between, and stays a reader's while another holder remains: read-only
  // as its owner's, so that asking again once that holder has gone writes.
  int const fd = ::open(NativePath(get_Path()).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 || !IsSameFile(fd, mHandle) || !LockForReading(fd)) {
    if (fd >= 0) ::close(fd);
    File::put_IsReadOnly(true);
    return;
  }
  ::close(mHandle);
  mHandle = fd;
  if (!LockBytes(fd, F_WRLCK, kWriterByte, 1)) {
    File::put_IsReadOnly(true);
    return;
  }
  mWritable = true;
  mRaised = true;
}

void FileWin::ReturnToReading() {
  StGlobalEngineLock lock;
  if (!mRaised || mHandle < 0) return;
  // The writer's lock turns back into a reader's on the same handle, so
  // that no other writer comes in between.
  if (!LockBytes(mHandle, F_RDLCK, kWriterByte, 1)) return;
  mWritable = false;
  mRaised = false;
  File::put_IsReadOnly(true);
}

void FileWin::DoClose() {
  SendMessageToAll(1, nullptr);
  int fd = mHandle;
  mHandle = -1;
  if (::close(fd) != 0) ThrowWinException(errno, "DoClose");
}

uint32_t FileWin::DoRead(void* buffer, uint64_t position, uint32_t count) {
  auto* out = static_cast<char*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(mHandle, out + done, count - done, static_cast<off_t>(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowWinException(errno, "DoRead");
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

uint32_t FileWin::DoWrite(const void* buffer, uint64_t position, uint32_t count) {
  mWrittenSinceFlush = 1;
  if (mReadOnly) ThrowFileException(ERR_OS_FILE_READ_ONLY, get_Path());
  auto* in = static_cast<const char*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(mHandle, in + done, count - done, static_cast<off_t>(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ThrowLostWrite(n < 0 ? errno : EIO, "DoWrite");
    done += static_cast<uint32_t>(n);
  }
  return done;
}

uint32_t FileWin::Write(const void* buffer, uint64_t position, uint32_t count) {
  // The gap before the bytes reads as zeros, as a cut to their start would
  // leave it; the sync that makes the bytes durable makes the length so too.
  // A journal that grows at every commit saves a system call each time.
  if (mLength != kLengthUnset && mLength < position && count != 0) {
    uint32_t const written = DoWrite(buffer, position, count);
    mLength = position + written;
    return written;
  }
  return File::Write(buffer, position, count);
}

bool FileWin::ReserveZeros(uint64_t length) {
#ifdef __linux__
  if (mHandle < 0 || mReadOnly) return false;
  uint64_t const at = get_Length();
  if (at >= length) return true;
  int result;
  do {
    result = ::fallocate(mHandle, 0, static_cast<off_t>(at), static_cast<off_t>(length - at));
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    int const err = errno;
    // A file system that cannot allocate this way has the zeros written.
    if (err == EOPNOTSUPP || err == ENOSYS) return false;
    // A failure may leave part of the space taken and the file longer.
    struct stat st;
    if (::fstat(mHandle, &st) == 0) SetLength(static_cast<uint64_t>(st.st_size));
    ThrowLostWrite(err, "ReserveZeros");
  }
  mWrittenSinceFlush = 1;
  SetLength(length);
  return true;
#else
  (void)length;
  return false;
#endif
}

void FileWin::DoPutLength(uint64_t length) {
  mWrittenSinceFlush = 1;
  if (::ftruncate(mHandle, static_cast<off_t>(length)) != 0) ThrowLostWrite(errno, "DoPutLength");
}

uint64_t FileWin::DoGetLengthOfOpened() {
  struct stat st;
  if (::fstat(mHandle, &st) != 0) ThrowWinException(errno, "DoGetLengthOfOpened");
  return static_cast<uint64_t>(st.st_size);
}

uint64_t FileWin::DoGetLengthOfClosed() {
  struct stat st;
  if (get_Path().isEmpty() || ::stat(NativePath(get_Path()).c_str(), &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

void FileWin::DoThrowOut() {
  std::string path = NativePath(get_Path());
  struct stat st;
  bool folder = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if ((folder ? ::rmdir(path.c_str()) : ::unlink(path.c_str())) != 0) ThrowWinException(errno, "DoThrowOut");
}

bool FileWin::DoThrowOutUnlessHeld() {
  std::string const path = NativePath(get_Path());
  int const fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    uint32_t const error = SystemErrorFromErrno(errno);
    return error == kFileNotFound || error == kPathNotFound;
  }
  // Every holder locks a byte of the two: with both locked here none holds
  // the file, and none can take it until its name is gone. The name may
  // stand for another file by now, made since this one was deleted.
  bool deleted = false;
  if (LockBytes(fd, F_WRLCK, kHolderByte, 2)) {
    if (IsNamedFile(fd, path)) {
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        int const failure = errno;
        ::close(fd);
        ThrowWinException(failure, "DoThrowOut");
      }
      deleted = true;
    } else {
      struct stat named;
      deleted = ::stat(path.c_str(), &named) != 0 && errno == ENOENT;
    }
  }
  ::close(fd);
  return deleted;
}

void FileWin::ThrowLostWrite(int err, const char* source) {
  mLostWrite = err;
  ThrowWinException(err, source);
}

void FileWin::Flush() {
  if (mHandle < 0) return;
  // After a failed write or sync, a later sync may succeed although bytes
  // written before it never reach the disk (the system may drop the pages
  // it could not write): no sync of this open may report the file durable.
  if (mLostWrite) ThrowWinException(mLostWrite, "Flush");
  if (!mWrittenSinceFlush) return;
  // The data and the size that reading it needs; the times can wait.
  if (::fdatasync(mHandle) != 0) ThrowLostWrite(errno, "Flush");
  mWrittenSinceFlush = 0;
}

void FileWin::StartWriteBack() {
  if (mHandle < 0 || mLostWrite || !mWrittenSinceFlush) return;
#ifdef __linux__
  // Only a start: the pages stay the system's to write, and a write that
  // fails is reported by the Flush that must follow, so what this call
  // answers changes nothing.
  (void)::sync_file_range(mHandle, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool FileWin::get_IsOpenExternally() const {
  if (mHandle >= 0) return false;
  std::string path = NativePath(get_Path());
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    uint32_t error = SystemErrorFromErrno(errno);
    return error != kFileNotFound && error != kPathNotFound;
  }
  bool const busy = !LockBytes(fd, F_WRLCK, kHolderByte, 2);
  ::close(fd);
  return busy;
}

bool FileWin::get_IsHeldForWriting() const {
  int const fd = ::open(NativePath(get_Path()).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kWriterByte;
  lock.l_len = 1;
  bool const held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

uint64_t FileWin::Seek(int64_t position, int method) {
  int whence = method == 1 ? SEEK_CUR : method == 2 ? SEEK_END : SEEK_SET;
  off_t result = ::lseek(mHandle, static_cast<off_t>(position), whence);
  if (result < 0) ThrowWinException(errno, "Seek");
  return static_cast<uint64_t>(result);
}

}  // namespace tqr
