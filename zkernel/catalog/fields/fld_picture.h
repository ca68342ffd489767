// The Picture field (value type 25): a BLOB field whose bytes are a picture
// (PICT, BMP, JPEG or TIFF, told apart by their first bytes), with
// conversions between those kinds. Conversions report failure by a false
// result, never by an exception.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "zkernel/catalog/fields/fld_blob.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/pictures/picture_conversion.h"

namespace tqr {

// Every operation takes the global engine lock.
class I_FldPicture : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_FldPicture;

  virtual uint16_t get_DefQuality() const = 0;
  virtual void put_DefQuality(uint16_t quality) = 0;
  // The kind of the current data; unknown without data.
  virtual PictType get_PictureType() const = 0;
  // The current picture as a DIB block the caller frees with GlobalFree; null
  // without data or when it cannot be decoded.
  virtual HGLOBAL get_PictureAsDIB() const = 0;
  // The current picture in `kind` (JPEG at `quality`) into `bytes`.
  virtual bool GetPictureData(PictType kind, uint16_t quality, std::vector<char>& bytes) const = 0;
  // Stores the DIB converted to `kind`; the DIB stays the caller's.
  virtual bool PutPictureFromDIB(HGLOBAL dib, PictType kind, uint16_t quality) = 0;
  // No conversion from a platform picture handle exists here: always false,
  // and the stored picture stays as it was.
  virtual bool PutPictureFromHandle(void* handle, PictType kind, uint16_t quality) = 0;
  // No picture metrics are decoded here: the data are read, the outputs
  // become 0 when all of them could be, and the answer is false.
  virtual bool GetPictureInfo(int32_t& width, int32_t& height, int32_t& depth, int32_t& resolution) const = 0;
};

class ZPicture final : public UnknownJoined<ZBlob, I_FldPicture> {
 public:
  static constexpr uint16_t kDefaultQuality = 50;
  // How much of the data tells the picture's kind.
  static constexpr uint32_t kTypeProbeBytes = 1024;

  explicit ZPicture(String name, uint32_t segmentSize = 1024)
      : UnknownJoined<ZBlob, I_FldPicture>(std::move(name), segmentSize) {}

  INTERFACE_ITEM const* GetInterfaceTable() const override;
  uint32_t get_Type() const override { return kTypePicture; }
  String get_TypeString(const char*) const override { return String(u"Picture"); }

  uint16_t get_DefQuality() const override;
  void put_DefQuality(uint16_t quality) override;
  PictType get_PictureType() const override;
  HGLOBAL get_PictureAsDIB() const override;
  bool GetPictureData(PictType kind, uint16_t quality, std::vector<char>& bytes) const override;
  bool PutPictureFromDIB(HGLOBAL dib, PictType kind, uint16_t quality) override;
  bool PutPictureFromHandle(void* handle, PictType kind, uint16_t quality) override;
  bool GetPictureInfo(int32_t& width, int32_t& height, int32_t& depth, int32_t& resolution) const override;

 private:
  std::vector<char> CurrentData() const;

  uint16_t mDefQuality = kDefaultQuality;
};

}  // namespace tqr
