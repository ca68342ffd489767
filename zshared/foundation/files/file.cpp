#include "zshared/foundation/files/file.h"

#include <string>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/locations/native_path.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

// The aspect host part gets its three places.
File::File() : UnknownImpl(uint16_t{3}) {}

File::~File() {
  if (mLocation) mLocation->Release();
  ReleaseAspects();
}

const INTERFACE_ITEM* File::GetInterfaceTable() const {
  static const INTERFACE_ITEM kTable[] = {{I_File::kInterfaceId, FaceOffset<I_File>(this)},
                                          {I_AspectHost::kInterfaceId, FaceOffset<I_AspectHost>(this)},
                                          {0, 0}};
  return kTable;
}

bool File::get_Exists() const {
  StGlobalEngineLock lock;
  return mLocation && mLocation->get_Exists();
}

void File::put_IsReadOnly(bool readOnly) {
  StGlobalEngineLock lock;
  if (readOnly)
    mReadOnly |= kReadOnlyByOwner;
  else
    mReadOnly &= ~kReadOnlyByOwner;
}

uint64_t File::get_Size() const {
  StGlobalEngineLock lock;
  return mLength == kLengthUnset ? 0 : mLength;
}

void File::Create() {
  StGlobalEngineLock lock;
  if (get_IsOpen()) ThrowFileException(ERR_OS_FILE_OPEN, get_Path());
  if (get_Exists() && !ThrowOutUnlessHeld()) ThrowFileException(ERR_OS_FILE_BUSY, get_Path());
  ClearDataMembers();
  DoCreate();
}

void File::Open() {
  StGlobalEngineLock lock;
  if (get_IsOpen()) ThrowFileException(ERR_OS_FILE_OPEN, get_Path());
  DoOpen();
  mLength = DoGetLengthOfOpened();
}

void File::Close() {
  StGlobalEngineLock lock;
  if (get_IsOpen()) DoClose();
}

void File::ThrowOut() {
  StGlobalEngineLock lock;
  if (!get_Exists()) return;
  if (get_IsReadOnly()) {
    if (mLocation) ThrowFileException(ERR_OS_FILE_READ_ONLY, mLocation->get_Path());
    ThrowFileException(ERR_OS_FILE_READ_ONLY);
  }
  if (get_IsOpen()) ThrowFileException(ERR_OS_FILE_OPEN, get_Path());
  DoThrowOut();
  ClearDataMembers();
}

bool File::ThrowOutUnlessHeld() {
  StGlobalEngineLock lock;
  if (!get_Exists()) return true;
  // One that this object may not delete is refused as ThrowOut refuses it.
  if (get_IsReadOnly() || get_IsOpen()) {
    if (get_IsOpenExternally()) return false;
    ThrowOut();
    return true;
  }
  if (!DoThrowOutUnlessHeld()) return false;
  ClearDataMembers();
  return true;
}

bool File::DoThrowOutUnlessHeld() {
  if (get_IsOpenExternally()) return false;
  DoThrowOut();
  return true;
}

smart_ptr<I_Location> File::get_Location() const {
  return smart_ptr<I_Location>(mLocation);
}

void File::put_Location(smart_ptr<I_Location> location) {
  I_Disk_Location* disk =
      location ? static_cast<I_Disk_Location*>(location->QueryInterface(I_Disk_Location::kInterfaceId))
               : nullptr;
  if (disk) disk->AddRef();
  if (mLocation) mLocation->Release();
  mLocation = disk;
}

uint32_t File::Read(void* buffer, uint64_t position, uint32_t count) {
  return DoRead(buffer, position, count);
}

uint32_t File::Write(const void* buffer, uint64_t position, uint32_t count) {
  if ((mLength == kLengthUnset || mLength < position) && position != 0) put_Length(position, true);
  uint32_t written = DoWrite(buffer, position, count);
  if (mLength == kLengthUnset || mLength < position + count) mLength = position + written;
  return written;
}

String File::get_Name() const {
  return mLocation ? mLocation->get_FileName() : String();
}

String File::get_Path() const {
  return mLocation ? mLocation->get_Path() : String();
}

void File::ClearDataMembers() {
  mReadOnly = 0;
  mLength = kLengthUnset;
}

void File::ThrowFileException(uint32_t code) const {
  throw xOSFileError(code);
}

// The text is the file's path: the message shows it as the system writes
// it, not in its stored form.
void File::ThrowFileException(uint32_t code, const String& text) const {
  std::string native = NativePath(text);
  throw xOSFileError(code, String(native.c_str(), static_cast<int>(native.size()), "UTF-8").c_str());
}

}  // namespace tqr
