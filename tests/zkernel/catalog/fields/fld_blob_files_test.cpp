// BLOB data to and from disk files named by callers (through the caller-path
// check), and data of 32 MiB or more, which move between chain, compressor
// and file in pieces.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/real_table.h"
#include "support/temp_folder.h"
#include "zkernel/access/columns/blob_storage.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/tables/record.h"
#include "zkernel/storage/records/segment_file.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locations/native_path.h"
#include "zshared/foundation/locations/path_policy.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {
namespace fld_blob_files_test {
namespace {

namespace fs = std::filesystem;

std::string Pattern(size_t size, char seed = 'a') {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i)
    data[i] = static_cast<char>(seed + (i / 7) % 23 + (i % 4096 == 0 ? 1 : 0));
  return data;
}

void WriteFile(std::string const& path, std::string const& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

smart_ptr<I_Location> Location(std::string const& nativePath) {
  return smart_ptr<I_Location>(CreateDiskLocation(StoredPath(nativePath).c_str()));
}

// A BLOB column on disk, in the machine's byte order or the other.
class BlobFileTest : public ::testing::TestWithParam<bool> {
 protected:
  BlobFileTest() : mTable(GetParam() ? test::RealTable::kOnDiskSwapped : test::RealTable::kOnDisk) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(512)));
    mField = mTable.Add<ZBlob>(u"b", kTypeBLOB, 0, properties);
  }
  // The caller-path limit is process-wide: every test leaves it lifted.
  void TearDown() override { SetAllowedCallerFolders({}); }

  Record_Imp& Current() { return *mTable.table().get_Record(); }
  uint32_t Add(std::string const& data) {
    Current().put_RecID(0);
    mField->WriteData(data.data(), static_cast<uint32_t>(data.size()));
    return mTable.AddRecord();
  }
  void Load(uint32_t recID) {
    Current().put_RecID(recID);
    mField->ReadValue(recID);
  }
  std::string Data() {
    std::string data(mField->get_DataSize(), '\0');
    data.resize(mField->ReadData(data.data(), static_cast<uint32_t>(data.size())));
    return data;
  }
  SegmentFile& Segments() { return *mField->get_SegmentFile(); }

  test::TempFolder mFiles;
  test::RealTable mTable;
  smart_ptr<ZBlob> mField;
};

TEST_P(BlobFileTest, FileContentRoundTripsInBothForms) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    mField->put_Compressed(compressed);
    std::string const content = Pattern(70000, compressed ? 'k' : 'c');
    std::string const source = mFiles / (compressed ? "in-z.bin" : "in.bin");
    WriteFile(source, content);
    uint32_t const recID = Add("old");
    Load(recID);
    mField->WriteDataFromFile(Location(source));
    mField->WriteValue(recID);
    test::RealTable::ReopenColumn(*mField);
    Load(recID);
    EXPECT_EQ(Data(), content);
    std::string const target = mFiles / (compressed ? "out-z.bin" : "out.bin");
    WriteFile(target, "longer leftover text that the new file must not keep at its end");
    mField->ReadDataToFile(Location(target));
    EXPECT_EQ(ReadFile(target), content);
  }
}

TEST_P(BlobFileTest, EmptyFileAndNullDataGiveEachOther) {
  std::string const empty = mFiles / "empty.bin";
  WriteFile(empty, "");
  uint32_t const recID = Add("something");
  Load(recID);
  mField->WriteDataFromFile(Location(empty));
  mField->WriteValue(recID);
  Load(recID);
  EXPECT_TRUE(mField->get_IsNull());
  std::string const target = mFiles / "null.bin";
  mField->ReadDataToFile(Location(target));
  ASSERT_TRUE(fs::exists(target));
  EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_P(BlobFileTest, PathsOutsideTheAllowedFoldersAreRefused) {
  std::string const allowed = mFiles / "allowed";
  std::string const outside = mFiles / "outside";
  fs::create_directories(allowed);
  fs::create_directories(outside);
  WriteFile(outside + "/secret.bin", "not for callers");
  WriteFile(allowed + "/ok.bin", "for callers");
  uint32_t const recID = Add("kept");
  Load(recID);
  SetAllowedCallerFolders({allowed});

  struct Case {
    char const* name;
    std::string path;
  };
  Case const cases[] = {
      {"a file in another folder", outside + "/secret.bin"},
      {"a climb out of the allowed folder", allowed + "/../outside/secret.bin"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      mField->WriteDataFromFile(Location(c.path));
      ADD_FAILURE() << "read from a path outside the allowed folders";
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_INVALID_PATH));
    }
    std::string const target = outside + "/written.bin";
    try {
      mField->ReadDataToFile(Location(target));
      ADD_FAILURE() << "wrote to a path outside the allowed folders";
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_INVALID_PATH));
    }
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(Data(), "kept");
  }
  // Inside the folders both directions work.
  mField->WriteDataFromFile(Location(allowed + "/ok.bin"));
  EXPECT_EQ(Data(), "for callers");
  mField->ReadDataToFile(Location(allowed + "/copy.bin"));
  EXPECT_EQ(ReadFile(allowed + "/copy.bin"), "for callers");
}

TEST_P(BlobFileTest, FilesThatCannotBeReadLeaveTheDataAsTheyWere) {
  std::string const locked = mFiles / "locked.bin";
  WriteFile(locked, "read-only content");
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  uint32_t const recID = Add("kept");
  Load(recID);
  struct Case {
    char const* name;
    std::string path;
    uint32_t code;
  };
  Case const cases[] = {
      {"a file that opens read-only", locked, ERR_OS_FILE_BUSY},
      {"a missing file", mFiles / "missing.bin", ERR_OS_FILE_NOT_FOUND},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      mField->WriteDataFromFile(Location(c.path));
      ADD_FAILURE() << "no error";
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), c.code);
    }
    EXPECT_EQ(Data(), "kept");
    EXPECT_FALSE(mField->get_IsDirty());
  }
}

TEST_P(BlobFileTest, LargeDataStreamThroughFileAndCompressor) {
  // At the streaming threshold and a little over it (an odd last piece).
  std::string const content = Pattern(ZBlob::kStreamedSize + 12345, 'm');
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    mField->put_Compressed(compressed);
    std::string const source = mFiles / "large.bin";
    WriteFile(source, content);
    Current().put_RecID(0);
    mField->WriteDataFromFile(Location(source));
    uint32_t const recID = mTable.AddRecord();
    test::RealTable::ReopenColumn(*mField);
    Load(recID);
    ASSERT_EQ(mField->get_DataSize(), content.size());
    SegmentFile::Segment const head = Segments().ReadSegmentHeader(mField->get_FirstSegment());
    EXPECT_EQ(head.mOwnerLength, content.size());
    if (compressed)
      EXPECT_LT(head.mDataLength, content.size() / 8);
    else
      EXPECT_EQ(head.mDataLength, content.size());
    std::string const target = mFiles / "large-out.bin";
    mField->ReadDataToFile(Location(target));
    EXPECT_TRUE(ReadFile(target) == content) << "file differs";
    EXPECT_TRUE(Data() == content) << "data differ";
    fs::remove(target);
  }
}

TEST_P(BlobFileTest, DamagedUncompressedSizeIsAnErrorNotAnAllocation) {
  mField->put_Compressed(true);
  uint32_t const recID = Add(Pattern(5000));
  Load(recID);
  // A stream of some hundred bytes cannot hold 3 GiB.
  Segments().put_OwnerLength(mField->get_FirstSegment(), 0xC0000000u);
  EXPECT_THROW(mField->get_DataSize(), xException);
  std::string const target = mFiles / "damaged.bin";
  EXPECT_THROW(mField->ReadDataToFile(Location(target)), xException);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, BlobFileTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) {
                           return row.param ? std::string("Swapped") : std::string("Native");
                         });

}  // namespace
}  // namespace fld_blob_files_test
}  // namespace tqr
