#include "zshared/foundation/streams/file_stream.h"

#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/locations/i_location.h"

namespace tqr {

template class File_Stream_T<Text_Stream>;

Text_Stream_OnFile::Text_Stream_OnFile(smart_ptr<I_File> file) : File_Stream_T<Text_Stream>(file) {
  static const uint8_t bom[kHeaderSize] = {0xFF, 0xFE};
  mPosition += mFile->Write(bom, 0, kHeaderSize);
  mFile->Flush();
}

uint64_t Text_Stream_OnFile::Seek(uint64_t offset, ESeekMode mode) {
  if (mode == kSeekFromBegin) offset += kHeaderSize;
  return File_Stream_T<Text_Stream>::Seek(offset, mode);
}

uint64_t Text_Stream_OnFile::get_ByteSize() const {
  uint64_t length = mFile->get_Length();
  return length < kHeaderSize ? length : length - kHeaderSize;
}

smart_ptr<I_File> CreateTextFile(smart_ptr<I_Location> location) {
  smart_ptr<I_File> file(CreateFile(location));
  file->Create();
  return file;
}

smart_ptr<I_File> CreateOrOpenTextFile(smart_ptr<I_Location> location) {
  smart_ptr<I_File> file(CreateFile(location));
  if (file->get_Exists())
    file->Open();
  else
    file->Create();
  return file;
}

I_IStream* CreateTextStream(smart_ptr<I_Location> location) {
  return new Text_Stream_OnFile(CreateTextFile(location));
}

I_IStream* CreateTextStreamOnFile(smart_ptr<I_File> file) {
  return new Text_Stream_OnFile(file);
}

}  // namespace tqr
