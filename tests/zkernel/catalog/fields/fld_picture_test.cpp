// The Picture field: the kind of the stored bytes, conversions on the way in
// and out, and operations without a conversion that must leave the picture
// as it was.
#include "zkernel/catalog/fields/fld_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/real_table.h"
#include "zkernel/catalog/tables/record.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/pictures/global_memory.h"

namespace tqr {
namespace {

// A small BMP file of a colour gradient.
std::string SampleBmp() {
  uint32_t const width = 8;
  uint32_t const height = 6;
  std::vector<uint8_t> pixels(size_t{width} * height * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  char* out = nullptr;
  uint32_t length = 0;
  if (!ConvertRAW2BMP(pixels.data(), width, height, out, length) || !out) return {};
  std::string bytes(out, length);
  ReleasePaintlibBuffer(out);
  return bytes;
}

std::string const kJpegStart("\xFF\xD8\xFF\xE0 not really a picture", 25);

class PictureFieldTest : public ::testing::TestWithParam<bool> {
 protected:
  PictureFieldTest() : mTable(GetParam() ? test::RealTable::kOnDiskSwapped : test::RealTable::kOnDisk) {
    mField = mTable.Add<ZPicture>(u"p", kTypePicture);
  }
  Record_Imp& Current() { return *mTable.table().get_Record(); }
  uint32_t Add(std::string const& bytes) {
    Current().put_RecID(0);
    mField->WriteData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    uint32_t const recID = mTable.AddRecord();
    Current().put_RecID(recID);
    mField->ReadValue(recID);
    return recID;
  }
  std::string Data() {
    std::string data(mField->get_DataSize(), '\0');
    data.resize(mField->ReadData(data.data(), static_cast<uint32_t>(data.size())));
    return data;
  }

  test::RealTable mTable;
  smart_ptr<ZPicture> mField;
};

TEST_P(PictureFieldTest, KindComesFromTheFirstBytes) {
  struct Case {
    char const* name;
    std::string bytes;
    PictType kind;
  };
  Case const cases[] = {
      {"JPEG", kJpegStart, kPictJPEG},
      {"BMP", SampleBmp(), kPictBMP},
      {"TIFF", std::string("II*\0rest", 8), kPictTIFF},
      {"no data", std::string(), kPictUnknown},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Add(c.bytes);
    EXPECT_EQ(mField->get_PictureType(), c.kind);
  }
}

TEST_P(PictureFieldTest, PutFromHandleRefusesAndKeepsThePicture) {
  std::string const picture = SampleBmp();
  ASSERT_FALSE(picture.empty());
  uint32_t const recID = Add(picture);
  int handleData = 1;
  for (PictType kind : {kPictUnknown, kPictMac, kPictBMP, kPictJPEG, kPictTIFF, static_cast<PictType>(5)}) {
    for (void* handle : {static_cast<void*>(nullptr), static_cast<void*>(&handleData)}) {
      SCOPED_TRACE(std::to_string(kind) + (handle ? " with a handle" : " without a handle"));
      EXPECT_FALSE(mField->PutPictureFromHandle(handle, kind, 80));
      EXPECT_EQ(Data(), picture);
      EXPECT_FALSE(mField->get_IsDirty());
    }
  }
  mField->WriteValue(recID);
  mField->ReadValue(recID);
  EXPECT_EQ(Data(), picture);
}

TEST_P(PictureFieldTest, BmpDibIsStoredUnchanged) {
  std::string const bmp = SampleBmp();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bmp.size());
  ASSERT_NE(block, nullptr);
  std::memcpy(GlobalLock(block), bmp.data(), bmp.size());
  GlobalUnlock(block);
  Add("old");
  EXPECT_TRUE(mField->PutPictureFromDIB(block, kPictBMP, 50));
  GlobalFree(block);
  EXPECT_EQ(Data(), bmp);
  EXPECT_EQ(mField->get_PictureType(), kPictBMP);
  EXPECT_FALSE(mField->PutPictureFromDIB(nullptr, kPictBMP, 50));
  EXPECT_EQ(Data(), bmp);
}

TEST_P(PictureFieldTest, DibConvertsOnTheWayInAndOut) {
  std::string const bmp = SampleBmp();
  Add(bmp);
  HGLOBAL dib = mField->get_PictureAsDIB();
  ASSERT_NE(dib, nullptr);
  for (PictType kind : {kPictJPEG, kPictTIFF}) {
    SCOPED_TRACE(kind);
    EXPECT_TRUE(mField->PutPictureFromDIB(dib, kind, 60));
    EXPECT_EQ(mField->get_PictureType(), kind);
  }
  // A PICT this small is not told apart by its first bytes: its bytes are new.
  std::string const tiff = Data();
  EXPECT_TRUE(mField->PutPictureFromDIB(dib, kPictMac, 60));
  EXPECT_FALSE(Data().empty());
  EXPECT_NE(Data(), tiff);
  std::string const before = Data();
  EXPECT_FALSE(mField->PutPictureFromDIB(dib, static_cast<PictType>(7), 60));
  EXPECT_EQ(Data(), before);
  GlobalFree(dib);
  Add(std::string());
  EXPECT_EQ(mField->get_PictureAsDIB(), nullptr);
}

TEST_P(PictureFieldTest, PictureDataConvertsOnlyToJpeg) {
  Add(SampleBmp());
  std::vector<char> bytes;
  ASSERT_TRUE(mField->GetPictureData(kPictJPEG, 75, bytes));
  EXPECT_EQ(GetPictureType(bytes.data(), static_cast<uint32_t>(bytes.size())), kPictJPEG);
  ASSERT_TRUE(mField->GetPictureData(kPictBMP, 75, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), SampleBmp());
  Add(kJpegStart);
  bytes.assign(3, 'x');
  EXPECT_FALSE(mField->GetPictureData(kPictTIFF, 75, bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(mField->GetPictureData(kPictUnknown, 75, bytes));
  ASSERT_TRUE(mField->GetPictureData(kPictJPEG, 75, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kJpegStart);
}

TEST_P(PictureFieldTest, FacesQualityAndInfo) {
  EXPECT_NE(mField->QueryInterface(kIID_FldPicture), nullptr);
  EXPECT_NE(mField->QueryInterface(kIID_FldBlobEx), nullptr);
  EXPECT_EQ(mField->QueryInterface(kIID_FldString), nullptr);
  EXPECT_EQ(mField->get_Type(), kTypePicture);
  EXPECT_EQ(mField->get_TypeString("en_US"), String(u"Picture"));
  EXPECT_EQ(mField->get_FlagsAlwaysOFF(), 0x036E);
  EXPECT_EQ(mField->get_DefQuality(), 50);
  mField->put_DefQuality(90);
  EXPECT_EQ(mField->get_DefQuality(), 90);
  Add(SampleBmp());
  int32_t values[4] = {7, 7, 7, 7};
  EXPECT_FALSE(mField->GetPictureInfo(values[0], values[1], values[2], values[3]));
  for (int32_t v : values) EXPECT_EQ(v, 0);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, PictureFieldTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) {
                           return row.param ? std::string("Swapped") : std::string("Native");
                         });

}  // namespace
}  // namespace tqr
