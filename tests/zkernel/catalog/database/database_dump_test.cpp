// One table into a dump file and back through its database: every refusal
// comes before the file is touched, the SQL form is the SQL layer's (the
// kernel leaves an empty file and loads nothing), and the XML form is what
// an installed engine writes and reads, byte for byte, or else the kernel's
// own XML dump.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/database/database_engines.h"
#include "zkernel/storage/cache/i_file_iterator.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

using test::ErrorOf;

// Puts engines in place for one test and restores the old ones.
struct EnginesInPlace {
  EnginesInPlace() : mSaved(GetDatabaseEngines()) {}
  ~EnginesInPlace() { GetDatabaseEngines() = mSaved; }
  DatabaseEngines mSaved;
};

class DatabaseDump : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(Location("dump.zdb"));
    mDatabase->Create();
    mTable = mDatabase->CreateTable(String(u"things"), kTblPermanent, kStorage_Default, 0);
    mTable->CreateField(String(u"n"), kTypeLong, 0, nullptr);
  }
  void TearDown() override { mDatabase->Close(); }

  smart_ptr<I_Location> Location(std::string const& name) const {
    return smart_ptr<I_Location>(CreateDiskLocation((mFolder / name).c_str()));
  }

  // A file at the location with bytes a refused dump must leave alone.
  std::string Existing(std::string const& name) const {
    test::WriteBytes(mFolder / name, "kept bytes\n");
    return mFolder / name;
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<I_Table> mTable;
};

TEST_F(DatabaseDump, AnUnknownFormatIsRefusedBeforeAnExistingFileIsTouched) {
  EnginesInPlace engines;
  bool called = false;
  GetDatabaseEngines().mDumpXmlTable = [&](I_Table&, I_FileIterator&, EDumpData, bool, OS_Type,
                                           String const&) { called = true; };
  GetDatabaseEngines().mLoadXmlTableDump = [&](I_Table&, I_FileIterator&, String const&) { called = true; };
  for (uint8_t format : {uint8_t{0}, uint8_t{3}, uint8_t{255}}) {
    SCOPED_TRACE(format);
    std::string const path = Existing("refused.xml");
    try {
      mDatabase->DumpTable(mTable, Location("refused.xml"), format, kDumpStructureAndRecords, false, kOS_Unix,
                           "UTF-8");
      ADD_FAILURE() << "the dump was not refused";
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FEATURE_NOT_SUPPORTED_DUMP_FORMAT));
      EXPECT_EQ(error.get_Param(1), String(std::to_string(format).c_str()));
    }
    EXPECT_EQ(ErrorOf([&] { mDatabase->LoadTableDump(mTable, Location("refused.xml"), format, "UTF-8"); }),
              static_cast<uint32_t>(ERR_FEATURE_NOT_SUPPORTED_DUMP_FORMAT));
    std::vector<unsigned char> const bytes = test::ReadBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "kept bytes\n");
  }
  EXPECT_FALSE(called);
}

TEST_F(DatabaseDump, WithoutAnXmlEngineTheKernelWritesAndReadsItsOwnXml) {
  EnginesInPlace engines;
  GetDatabaseEngines().mDumpXmlTable = nullptr;
  GetDatabaseEngines().mLoadXmlTableDump = nullptr;
  Existing("own.xml");  // replaced as a whole
  mDatabase->DumpTable(mTable, Location("own.xml"), kDumpXml, kDumpStructureOnly, false, kOS_Default,
                       nullptr);
  std::vector<unsigned char> const bytes = test::ReadBytes(mFolder / "own.xml");
  std::string const text(bytes.begin(), bytes.end());
  std::string const start("\xFF\xFE<\0B\0a\0s\0e\0O\0b\0j\0e\0c\0t\0>\0", 26);
  EXPECT_EQ(text.substr(0, start.size()), start) << "no encoding given: UTF-16 with its signature";

  smart_ptr<I_Table> copy = mDatabase->CreateTable(String(u"copy"), kTblPermanent, kStorage_Default, 0);
  mDatabase->LoadTableDump(copy, Location("own.xml"), kDumpXml, nullptr);
  ASSERT_EQ(copy->get_FieldCount(), 1u);
  EXPECT_EQ(copy->get_Field(1)->get_Name(), String(u"n"));
  EXPECT_EQ(copy->get_Field(1)->get_Type(), kTypeLong);
}

TEST_F(DatabaseDump, TheSqlFormatIsTheInstalledDumpersAndLoadsNothing) {
  std::string const path = Existing("table.sql");
  mDatabase->DumpTable(mTable, Location("table.sql"), kDumpSql, kDumpStructureAndRecords, false, kOS_Unix,
                       "");
  // An empty encoding name writes UTF-16 with its signature.
  std::vector<unsigned char> const bytes = test::ReadBytes(path);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  {
    DatabaseEngines& engines = GetDatabaseEngines();
    auto const installed = engines.mDumpSqlTable;
    engines.mDumpSqlTable = nullptr;
    mDatabase->DumpTable(mTable, Location("table.sql"), kDumpSql, kDumpStructureAndRecords, false, kOS_Unix,
                         "");
    engines.mDumpSqlTable = installed;
  }
  EXPECT_EQ(std::filesystem::file_size(path), 0u) << "without a dumper the file is left empty";
  EXPECT_EQ(ErrorOf([&] { mDatabase->LoadTableDump(mTable, Location("absent.sql"), kDumpSql, ""); }), 0u)
      << "the SQL form is not read here, not even looked for";
  EXPECT_FALSE(std::filesystem::exists(mFolder / "absent.sql"));
}

TEST_F(DatabaseDump, TheXmlEngineWritesAndReadsTheFileThroughItsIterator) {
  EnginesInPlace engines;
  std::string const written = "<table name=\"things\"/>\n";
  EDumpData seenContent{};
  bool seenFlag = false;
  OS_Type seenLineEnds{};
  String seenEncoding;
  GetDatabaseEngines().mDumpXmlTable = [&](I_Table& table, I_FileIterator& out, EDumpData content, bool flag,
                                           OS_Type lineEnds, String const& encoding) {
    EXPECT_EQ(&table, mTable.get());
    seenContent = content;
    seenFlag = flag;
    seenLineEnds = lineEnds;
    seenEncoding = encoding;
    out.Write(written.data(), static_cast<uint32_t>(written.size()));
  };
  std::string read;
  GetDatabaseEngines().mLoadXmlTableDump = [&](I_Table& table, I_FileIterator& in, String const& encoding) {
    EXPECT_EQ(&table, mTable.get());
    EXPECT_EQ(encoding, String(u"UTF-16"));
    std::vector<char> buffer(static_cast<size_t>(in.get_File()->get_Length()));
    read.assign(buffer.data(), in.Read(buffer.data(), static_cast<uint32_t>(buffer.size())));
  };
  Existing("table.xml");  // a longer file at the location is replaced, not overwritten in part
  mDatabase->DumpTable(mTable, Location("table.xml"), kDumpXml, kDumpRecordsOnly, true, kOS_Windows, "UTF-8");
  std::vector<unsigned char> const bytes = test::ReadBytes(mFolder / "table.xml");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), written);
  EXPECT_EQ(seenContent, kDumpRecordsOnly);
  EXPECT_TRUE(seenFlag);
  EXPECT_EQ(seenLineEnds, kOS_Windows);
  EXPECT_EQ(seenEncoding, String(u"UTF-8"));

  mDatabase->LoadTableDump(mTable, Location("table.xml"), kDumpXml, "UTF-16");
  EXPECT_EQ(read, written);
}

TEST_F(DatabaseDump, LoadingAMissingFileFailsInItsOpenAndChangesNothing) {
  EnginesInPlace engines;
  bool called = false;
  GetDatabaseEngines().mLoadXmlTableDump = [&](I_Table&, I_FileIterator&, String const&) { called = true; };
  EXPECT_NE(ErrorOf([&] { mDatabase->LoadTableDump(mTable, Location("absent.xml"), kDumpXml, ""); }), 0u);
  EXPECT_FALSE(called);
  EXPECT_FALSE(std::filesystem::exists(mFolder / "absent.xml"));
}

TEST_F(DatabaseDump, AMissingTableOrLocationIsAnInvalidParameter) {
  uint32_t const invalid = ERR_INTERNAL_INVALID_PARAMETER;
  EXPECT_EQ(ErrorOf([&] {
              mDatabase->DumpTable(nullptr, Location("x.sql"), kDumpSql, kDumpStructureOnly, false, kOS_Unix,
                                   "");
            }),
            invalid);
  EXPECT_EQ(ErrorOf([&] {
              mDatabase->DumpTable(mTable, nullptr, kDumpSql, kDumpStructureOnly, false, kOS_Unix, "");
            }),
            invalid);
  EXPECT_EQ(ErrorOf([&] { mDatabase->LoadTableDump(nullptr, Location("x.xml"), kDumpXml, ""); }), invalid);
  EXPECT_FALSE(std::filesystem::exists(mFolder / "x.sql"));
}

}  // namespace
}  // namespace tqr
