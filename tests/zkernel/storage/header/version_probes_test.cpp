// The version probes on closed files of the current and the early formats,
// files that are no database, and the small look-ups of registered databases.
#include "zkernel/storage/header/version_probes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_volume.h"
#include "support/fake_schema.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/storage/header/database_header.h"
#include "zkernel/storage/volumes/encryptor.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

smart_ptr<I_Location> At(std::string const& path) {
  return smart_ptr<I_Location>(CreateDiskLocation(path.c_str()));
}

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

// Runs a probe that must fail and returns its error code and parameters.
template <class Probe>
std::vector<std::string> Failure(Probe probe, uint32_t* code) {
  try {
    probe();
  } catch (xException const& error) {
    *code = error.get_ErrorCode();
    return {Utf8(error.get_Param(1)), Utf8(error.get_Param(2))};
  }
  *code = 0;
  return {};
}

class VersionProbes : public ::testing::Test {
 protected:
  // A database of the current format made through the volume's hook.
  std::string MakeDatabase(bool swapped, uint32_t segmentSize, DatabaseHeader& header) {
    std::string const path = mFolder / ("db" + std::to_string(mCount++) + ".zdb");
    test::FakeVolume volume(path);
    volume.put_HeaderCustom(&header);
    volume.Create(swapped, segmentSize);
    volume.Close();
    return path;
  }
  // A file of an early format: its first eight bytes, then zeros.
  std::string MakeEarlyFile(std::vector<uint8_t> const& head) {
    std::string const path = mFolder / ("early" + std::to_string(mCount++) + ".zdb");
    std::string bytes(head.begin(), head.end());
    bytes.resize(4096, '\0');
    test::WriteBytes(path, bytes);
    return path;
  }

  test::TempFolder mFolder;
  int mCount = 0;
};

TEST_F(VersionProbes, ADatabaseOfThisKernelInEitherOrder) {
  EXPECT_EQ(GetCurrentVersion(), 800);
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "swapped" : "native");
    DatabaseHeader header;
    smart_ptr<I_Location> location = At(MakeDatabase(swapped, 32768, header));
    EXPECT_EQ(GetDatabaseVersion(location), 800u);
    EXPECT_EQ(GetSchemaVersion(location), 1);
    EXPECT_EQ(GetDatabaseMode(location), kDsc_Dat_Blb_Ind);
    EXPECT_FALSE(GetIsStructureEncrypted(location));

    DatabaseHeader changed;
    changed.put_SchemaVersion(12);
    changed.put_Mode(kDscDatBlbInd);
    smart_ptr<EncryptionKey> key(MakeNewEncryptionKey(reinterpret_cast<uint8_t const*>("key"), 3));
    smart_ptr<I_Encryptor> encryptor(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt));
    changed.put_StructureEncryption(encryptor.get());
    location = At(MakeDatabase(swapped, 4096, changed));
    EXPECT_EQ(GetSchemaVersion(location), 12);
    EXPECT_EQ(GetDatabaseMode(location), kDscDatBlbInd);
    EXPECT_TRUE(GetIsStructureEncrypted(location));
  }
}

// A volume keeps its segment size where the early formats kept their
// version; sizes whose bytes read as an early version must not fool the probe.
TEST_F(VersionProbes, SegmentSizesThatLookLikeEarlyVersionsAreNoEarlyFormat) {
  for (uint32_t segmentSize : {16u << 20, 288u << 20, 0x21010000u, 0x24010000u})
    for (bool swapped : {false, true}) {
      SCOPED_TRACE("segment size " + std::to_string(segmentSize) + (swapped ? " swapped" : " native"));
      DatabaseHeader header;
      smart_ptr<I_Location> location = At(MakeDatabase(swapped, segmentSize, header));
      EXPECT_EQ(GetDatabaseVersion(location), 800u);
      EXPECT_EQ(GetSchemaVersion(location), 1);
    }
}

TEST_F(VersionProbes, EarlyFormatsReportTheirVersionAndRefuseTheirFields) {
  struct Case {
    char const* name;
    std::vector<uint8_t> head;
    uint32_t version;
  } const cases[] = {
      {"version in bytes 4 and 5 after a 2", {0, 2, 0, 0, 0x21, 0x01, 0, 0}, 289},
      {"version big-endian in bytes 4 to 7", {0, 0, 0, 0, 0, 0, 0x01, 0x21}, 289},
      {"version 1", {0, 2, 0, 0, 1, 0, 0, 0}, 1},
      {"version 400", {0, 0, 0, 0, 0, 0, 0x01, 0x90}, 400},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_Location> location = At(MakeEarlyFile(c.head));
    EXPECT_EQ(GetDatabaseVersion(location), c.version);
    uint32_t code = 0;
    std::vector<std::string> const params = Failure([&] { GetSchemaVersion(location); }, &code);
    EXPECT_EQ(code, ERR_DB_VERSION);
    EXPECT_EQ(params, (std::vector<std::string>{std::to_string(c.version), "800"}));
    Failure([&] { GetDatabaseMode(location); }, &code);
    EXPECT_EQ(code, ERR_DB_VERSION);
    Failure([&] { GetIsStructureEncrypted(location); }, &code);
    EXPECT_EQ(code, ERR_DB_VERSION);
  }
}

TEST_F(VersionProbes, AFileThatIsNoDatabaseIsNamedInTheError) {
  std::string const noVersion = MakeEarlyFile({0, 2, 0, 0, 0x22, 0x01, 0, 0});
  std::string const tiny = mFolder / "tiny.zdb";
  test::WriteBytes(tiny, "abc");
  for (std::string const& path : {noVersion, tiny}) {
    SCOPED_TRACE(path);
    smart_ptr<I_Location> location = At(path);
    uint32_t code = 0;
    std::vector<std::string> params = Failure([&] { GetDatabaseVersion(location); }, &code);
    EXPECT_EQ(code, ERR_OS_FILE_NOT_ZARQUINE_DATABASE);
    EXPECT_EQ(params[0], Utf8(location->get_Path()));
    Failure([&] { GetDatabaseMode(location); }, &code);
    EXPECT_EQ(code, ERR_OS_FILE_NOT_ZARQUINE_DATABASE);
  }
}

TEST_F(VersionProbes, AMissingFileFailsAsTheFileDoes) {
  uint32_t code = 0;
  Failure([&] { GetDatabaseVersion(At(mFolder / "absent.zdb")); }, &code);
  EXPECT_NE(code, 0u);
  EXPECT_NE(code, ERR_OS_FILE_NOT_ZARQUINE_DATABASE);
}

TEST(DatabaseLookUps, NamesProjectsAndRegisteredDatabases) {
  EXPECT_TRUE(GetDatabaseName(nullptr).isEmpty());
  smart_ptr<test::FakeDatabase> database(new test::FakeDatabase(u"probe_lookup.zdb"));
  EXPECT_EQ(GetDatabaseName(smart_ptr<I_Database>(database.get())), database->get_Location()->get_Path());

  gWarningsMode.Set(1);
  EXPECT_TRUE(get_IsProject(String("reports.zsp")));
  EXPECT_FALSE(get_IsProject(String("reports.zdb")));
  EXPECT_FALSE(get_IsProject(smart_ptr<I_Database>(database.get())));
  EXPECT_EQ(gWarningsMode.Get(), 1) << "the warnings mode comes back";
  gWarningsMode.Set(0);

  database->Open();
  uint32_t const count = DatabaseManager::get_DatabaseManager()->get_DatabaseCount();
  smart_ptr<I_Database> found = get_Database(count);
  EXPECT_EQ(found.get(), database.get());
  EXPECT_EQ(get_Database(u"probe_lookup").get(), database.get());
  EXPECT_EQ(get_Database(count + 1), nullptr);
  EXPECT_EQ(get_Database(0u), nullptr);
  EXPECT_EQ(get_Database(u"no_such_db"), nullptr);
  database->Close();
}

}  // namespace
}  // namespace tqr
