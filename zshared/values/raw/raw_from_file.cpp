#include "zshared/values/raw/raw_from_file.h"

#include <vector>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/hashes/hex_text.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/values/raw/value_raw.h"

namespace tqr {

namespace {

constexpr uint32_t kStackBytes = 256;

// Reads the whole file and hands its bytes to `use`; the file is closed
// whatever happens after it was opened.
template <class Use>
auto WithFileBytes(const smart_ptr<I_Disk_Location>& location, uint64_t* fileLength, Use use) {
  smart_ptr<I_File> file(CreateFile(smart_ptr<I_Location>(location)));
  file->Open();
  struct Closer {
    I_File* file;
    ~Closer() {
      try {
        file->Close();
      } catch (...) {
        // The first failure is the one to report.
      }
    }
  } closer{file.get()};
  if (file->get_IsReadOnly()) throw xOSFileError(ERR_OS_FILE_BUSY, location->get_FileName());
  const uint64_t length = file->get_Length();
  if (fileLength) *fileLength = length;
  const auto count = static_cast<uint32_t>(length);
  uint8_t small[kStackBytes];
  std::vector<uint8_t> large;
  uint8_t* bytes = small;
  if (count > kStackBytes) {
    large.assign(count, 0);
    bytes = large.data();
  }
  uint32_t read = 0;
  if (count) read = file->Read(bytes, 0, count);
  return use(bytes, read);
}

template <class Value>
smart_ptr<I_Value> FileToValue(const smart_ptr<I_Disk_Location>& location, uint64_t& length) {
  return WithFileBytes(location, &length, [](const uint8_t* bytes, uint32_t count) {
    smart_ptr<I_Value> value(new Value(count, 0));
    static_cast<Value*>(value.get())->put_Data(bytes, count);
    return value;
  });
}

}  // namespace

smart_ptr<I_Value> Picture_FromFile_ToValue(smart_ptr<I_Disk_Location> location, uint64_t& length) {
  return FileToValue<Value_picture_raw>(location, length);
}

smart_ptr<I_Value> Binary_FromFile_ToValue(smart_ptr<I_Disk_Location> location, uint64_t& length) {
  return FileToValue<Value_fixedbinary>(location, length);
}

smart_ptr<I_Value> Varbinary_FromFile_ToValue(smart_ptr<I_Disk_Location> location, uint64_t& length) {
  return FileToValue<Value_varbinary>(location, length);
}

String Binary_FromFile_ToString(smart_ptr<I_Disk_Location> location) {
  return WithFileBytes(location, nullptr, [](const uint8_t* bytes, uint32_t count) {
    return DataToHexString(bytes, count, false, 0);
  });
}

}  // namespace tqr
