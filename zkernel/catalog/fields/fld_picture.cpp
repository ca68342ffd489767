#include "zkernel/catalog/fields/fld_picture.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "zkernel/catalog/fields/field_faces.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

namespace {

// A converter's buffer, freed the way the converters ask.
struct KitBuffer {
  char* bytes = nullptr;
  uint32_t length = 0;
  KitBuffer() = default;
  KitBuffer(KitBuffer const&) = delete;
  KitBuffer& operator=(KitBuffer const&) = delete;
  ~KitBuffer() {
    if (bytes) ReleasePaintlibBuffer(bytes);
  }
};

struct DibBlock {
  HGLOBAL block;
  explicit DibBlock(HGLOBAL b) : block(b) {}
  DibBlock(DibBlock const&) = delete;
  DibBlock& operator=(DibBlock const&) = delete;
  ~DibBlock() {
    if (block) GlobalFree(block);
  }
};

}  // namespace

INTERFACE_ITEM const* ZPicture::GetInterfaceTable() const {
  static auto const kTable =
      FieldInterfaceItems(this, {{I_FldBlob::kInterfaceId, FaceOffset<I_FldBlobEx>(this)},
                                 {I_FldBlobEx::kInterfaceId, FaceOffset<I_FldBlobEx>(this)},
                                 {I_FldPicture::kInterfaceId, FaceOffset<I_FldPicture>(this)}});
  return kTable.data();
}

uint16_t ZPicture::get_DefQuality() const {
  StGlobalEngineLock lock;
  return mDefQuality;
}

void ZPicture::put_DefQuality(uint16_t quality) {
  StGlobalEngineLock lock;
  mDefQuality = quality;
}

std::vector<char> ZPicture::CurrentData() const {
  std::vector<char> data(DataSize_());
  data.resize(ReadData_(data.data(), static_cast<uint32_t>(data.size())));
  return data;
}

PictType ZPicture::get_PictureType() const {
  StGlobalEngineLock lock;
  std::vector<char> head(std::min(DataSize_(), kTypeProbeBytes));
  head.resize(ReadData_(head.data(), static_cast<uint32_t>(head.size())));
  return GetPictureType(head.data(), static_cast<uint32_t>(head.size()));
}

HGLOBAL ZPicture::get_PictureAsDIB() const {
  StGlobalEngineLock lock;
  std::vector<char> const data = CurrentData();
  if (data.empty()) return nullptr;
  return ConvertAny2DIB(data.data(), static_cast<uint32_t>(data.size()));
}

bool ZPicture::GetPictureData(PictType kind, uint16_t quality, std::vector<char>& bytes) const {
  StGlobalEngineLock lock;
  bytes.clear();
  if (kind != kPictMac && kind != kPictBMP && kind != kPictJPEG && kind != kPictTIFF) return false;
  std::vector<char> data = CurrentData();
  PictType const stored = GetPictureType(data.data(), static_cast<uint32_t>(data.size()));
  if (stored == kind) {
    bytes = std::move(data);
    return true;
  }
  if (kind != kPictJPEG || (stored != kPictMac && stored != kPictBMP)) return false;
  // PICT and BMP are decoded and encoded again; the kit's failures answer false.
  DibBlock dib(ConvertAny2DIB(data.data(), static_cast<uint32_t>(data.size())));
  if (!dib.block) return false;
  KitBuffer jpeg;
  if (!ConvertDIB2JPEG(dib.block, quality, jpeg.bytes, jpeg.length) || !jpeg.bytes) return false;
  bytes.assign(jpeg.bytes, jpeg.bytes + jpeg.length);
  return true;
}

bool ZPicture::PutPictureFromDIB(HGLOBAL dib, PictType kind, uint16_t quality) {
  StGlobalEngineLock lock;
  if (!dib) return false;
  if (kind == kPictBMP) {
    auto const* bytes = static_cast<char const*>(GlobalLock(dib));
    if (!bytes) return false;
    std::vector<char> const copy(bytes, bytes + GlobalSize(dib));
    GlobalUnlock(dib);
    if (copy.empty()) return false;
    WriteData_(copy.data(), static_cast<uint32_t>(copy.size()));
    return true;
  }
  KitBuffer converted;
  bool made = false;
  switch (kind) {
    case kPictMac:
      made = ConvertDIB2PICT(dib, converted.bytes, converted.length);
      break;
    case kPictJPEG:
      made = ConvertDIB2JPEG(dib, quality, converted.bytes, converted.length);
      break;
    case kPictTIFF:
      made = ConvertDIB2TIFF(dib, 0, converted.bytes, converted.length);
      break;
    default:
      return false;
  }
  if (!made || !converted.bytes || converted.length == 0) return false;
  WriteData_(converted.bytes, converted.length);
  return true;
}

bool ZPicture::PutPictureFromHandle(void*, PictType, uint16_t) {
  StGlobalEngineLock lock;
  // Nothing here turns a platform picture handle into bytes; storing empty
  // data and answering true would wipe the picture and report success.
  return false;
}

bool ZPicture::GetPictureInfo(int32_t& width, int32_t& height, int32_t& depth, int32_t& resolution) const {
  StGlobalEngineLock lock;
  // No metrics are decoded here. The data are read all the same: a picture
  // that cannot be read fails as such, and only a readable one reports the
  // metrics of none.
  uint32_t const size = DataSize_();
  std::vector<char> data(size);
  if (ReadData_(data.data(), size) == size) width = height = depth = resolution = 0;
  return false;
}

}  // namespace tqr
