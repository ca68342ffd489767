// The database header byte for byte in both byte orders, as a volume reads
// and writes it through its custom-header hook.
#include "zkernel/storage/header/database_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_volume.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/storage/volumes/encryptor.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;

// The 80 bytes of a header: the magic, the six 16-bit fields in the given
// order, then the key check text padded with zeros.
Bytes Record(bool bigEndian, std::vector<uint16_t> const& fields, std::string const& check = "") {
  Bytes record{'Z', 'A', 'R', 'Q'};
  for (uint16_t field : fields) {
    uint8_t const high = static_cast<uint8_t>(field >> 8), low = static_cast<uint8_t>(field);
    record.push_back(bigEndian ? high : low);
    record.push_back(bigEndian ? low : high);
  }
  record.insert(record.end(), check.begin(), check.end());
  record.resize(80, 0);
  return record;
}

Bytes OnDisk(std::string const& path) {
  Bytes file = test::ReadBytes(path);
  if (file.size() < 1104) return {};
  return Bytes(file.begin() + 1024, file.begin() + 1104);
}

smart_ptr<I_Encryptor> Blowfish(char const* key) {
  smart_ptr<EncryptionKey> bytes(
      MakeNewEncryptionKey(reinterpret_cast<uint8_t const*>(key), static_cast<uint32_t>(std::strlen(key))));
  return smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, bytes, I_Encryptor::kEncrypt));
}

class DatabaseHeaderTest : public ::testing::TestWithParam<bool> {
 protected:
  bool Swapped() const { return GetParam(); }
  std::string Path() const { return mFolder / "db.zdb"; }

  // A new volume with the header written by its first flush.
  void CreateVolume(DatabaseHeader& header, uint32_t segmentSize = 32768) {
    test::FakeVolume volume(Path());
    volume.put_HeaderCustom(&header);
    volume.Create(Swapped(), segmentSize);
    volume.Close();
  }

  test::TempFolder mFolder;
};

INSTANTIATE_TEST_SUITE_P(ByteOrders, DatabaseHeaderTest, ::testing::Bool(),
                         [](auto const& byteOrder) { return byteOrder.param ? "Swapped" : "Native"; });

TEST(DatabaseHeader, ANewHeaderHoldsTheValuesOfANewDatabase) {
  DatabaseHeader header;
  EXPECT_TRUE(header.get_IsDirty());
  EXPECT_EQ(header.get_FormatVersion(), 800);
  EXPECT_EQ(header.get_SchemaVersion(), 1);
  EXPECT_EQ(header.get_Mode(), kDsc_Dat_Blb_Ind);
  EXPECT_FALSE(header.get_IsStructureEncrypted());
  EXPECT_TRUE(header.get_KeyCheckText().empty());
}

TEST(DatabaseHeader, AnswersAsTheVolumeHook) {
  smart_ptr<DatabaseHeader> header = new DatabaseHeader();
  I_VolumeHeaderCustom* hook = header.get();
  EXPECT_EQ(header->QueryInterface(kIID_VolumeHeaderCustom), hook);
  EXPECT_EQ(header->QueryInterface(kIID_Unknown), hook);
  EXPECT_EQ(header->QueryInterface(kIID_Volume), nullptr);
  EXPECT_EQ(header->get_RefsCount(), 1u) << "a query adds no reference";
}

TEST_P(DatabaseHeaderTest, ANewDatabaseWritesItsHeaderInTheVolumesOrder) {
  DatabaseHeader header;
  CreateVolume(header);
  EXPECT_FALSE(header.get_IsDirty());
  EXPECT_EQ(OnDisk(Path()), Record(Swapped(), {32, 800, 1, 4, 0, 0}));
}

TEST_P(DatabaseHeaderTest, ChangedFieldsAndTheKeyCheckTextGoOutByteForByte) {
  smart_ptr<I_Encryptor> encryptor = Blowfish("secret");
  std::string const check(encryptor->get_CheckString(), 8);
  DatabaseHeader header;
  header.put_SchemaVersion(0x0102);
  header.put_Mode(kDscDatInd_Blb);
  header.put_FormatVersion(0x0320);
  header.put_StructureEncryption(encryptor.get());
  CreateVolume(header);
  EXPECT_EQ(OnDisk(Path()), Record(Swapped(), {32, 0x0320, 0x0102, 7, 1, 8}, check));

  DatabaseHeader reread;
  test::FakeVolume volume(Path());
  volume.put_HeaderCustom(&reread);
  volume.Open();
  EXPECT_FALSE(reread.get_IsDirty());
  EXPECT_EQ(reread.get_FormatVersion(), 0x0320);
  EXPECT_EQ(reread.get_SchemaVersion(), 0x0102);
  EXPECT_EQ(reread.get_Mode(), kDscDatInd_Blb);
  EXPECT_TRUE(reread.get_IsStructureEncrypted());
  EXPECT_EQ(reread.get_KeyCheckText(), check);
  EXPECT_EQ(std::memcmp(reread.get_Record(), header.get_Record(), DatabaseHeader::kSize), 0);
}

TEST_P(DatabaseHeaderTest, RemovingTheEncryptionClearsItsFields) {
  DatabaseHeader header;
  header.put_StructureEncryption(Blowfish("k").get());
  test::FakeVolume volume(Path());
  volume.put_HeaderCustom(&header);
  volume.Create(Swapped(), 32768);
  header.put_StructureEncryption(nullptr);
  EXPECT_TRUE(header.get_IsDirty());
  volume.Flush();
  volume.Close();
  EXPECT_EQ(OnDisk(Path()), Record(Swapped(), {32, 800, 1, 4, 0, 0}));
}

TEST_P(DatabaseHeaderTest, ACleanHeaderIsNotWritten) {
  DatabaseHeader header;
  CreateVolume(header);
  Bytes file = test::ReadBytes(Path());
  file[1024 + 8] = 0x77;  // the schema version as another program left it
  test::WriteBytes(Path(), std::string(file.begin(), file.end()));

  DatabaseHeader opened;
  test::FakeVolume volume(Path());
  volume.put_HeaderCustom(&opened);
  volume.Open();
  volume.Flush();
  volume.WriteHeaderAnyway();
  volume.Close();
  EXPECT_EQ(test::ReadBytes(Path()), file);
  EXPECT_FALSE(opened.get_IsDirty());
}

TEST_P(DatabaseHeaderTest, WithoutAKeyCheckTextTheStructureIsNotEncrypted) {
  DatabaseHeader header;
  CreateVolume(header);
  Bytes file = test::ReadBytes(Path());
  Bytes const forged = Record(Swapped(), {32, 800, 1, 4, 1, 0}, "ABCDEFGH");
  std::copy(forged.begin(), forged.end(), file.begin() + 1024);
  test::WriteBytes(Path(), std::string(file.begin(), file.end()));

  DatabaseHeader opened;
  test::FakeVolume volume(Path());
  volume.put_HeaderCustom(&opened);
  volume.Open(true);
  EXPECT_FALSE(opened.get_IsStructureEncrypted());
  EXPECT_EQ(opened.get_Record()[12], 0);
  EXPECT_EQ(opened.get_Record()[13], 0);
}

TEST(DatabaseHeader, AFileWithoutTheHeaderIsNoDatabase) {
  test::TempFolder folder;
  struct Case {
    char const* name;
    std::string content;
  } const cases[] = {
      {"short.zdb", std::string(1100, '\0')},
      {"nomagic.zdb", std::string(1024, '\0') + "ZARX" + std::string(76, '\0')},
  };
  for (Case const& c : cases) {
    std::string const path = folder / c.name;
    test::WriteBytes(path, c.content);
    DatabaseHeader header;
    test::FakeVolume volume(path);
    volume.put_HeaderCustom(&header);
    try {
      volume.Open(true);
      ADD_FAILURE() << c.name << " was read";
    } catch (xOSFileError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_OS_FILE_NOT_ZARQUINE_DATABASE) << c.name;
      EXPECT_NE(std::string(error.get_Param(1).getBufferUtf8()).find(c.name), std::string::npos) << c.name;
    }
    EXPECT_EQ(header.get_FormatVersion(), 0) << c.name;
  }
}

}  // namespace
}  // namespace tqr
