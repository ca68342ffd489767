// Files of the formats before 593, which keep some columns in layouts of
// their own: the tests write those columns byte by byte, in the volume's
// byte order, over a database made now, and open it as the older format.
#include <algorithm>
#include <string>
#include <vector>

#include "database_on_disk.h"
#include "format_version.h"
#include "zkernel/columns/var_char_storage.h"
#include "zkernel/database/database_upgrade.h"

namespace tqr {
namespace {

using test::ErrorOf;
using test::ReadFormatVersion;
using test::WriteFormatVersion;

using Bytes = std::vector<char>;

// A number in the byte order of the volumes of the run.
void Put16(Bytes& bytes, size_t at, uint16_t value, bool bigEndian) {
  bytes[at] = static_cast<char>(bigEndian ? value >> 8 : value & 0xFF);
  bytes[at + 1] = static_cast<char>(bigEndian ? value & 0xFF : value >> 8);
}

void Put32(Bytes& bytes, size_t at, uint32_t value, bool bigEndian) {
  for (size_t i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<char>((value >> (bigEndian ? 8 * (3 - i) : 8 * i)) & 0xFF);
}

class OldFiles : public test::DatabaseOnDisk {
 protected:
  std::filesystem::path File() { return mFolder / "open.zdb"; }
  bool BigEndian() const { return (std::endian::native == std::endian::big) != GetParam(); }
  smart_ptr<Database> Reopen() {
    smart_ptr<Database> database = OnDisk();
    database->Open();
    return database;
  }
};

VarCharStorage& VarCharStorageOf(smart_ptr<I_Field> const& field) {
  return dynamic_cast<VarCharStorage&>(*dynamic_cast<Field_Imp&>(*field).get_Storage());
}

// The column file replaced by `bytes`, written raw, so that nothing of the
// current layout is left in it.
void OverwriteFile(I_LogicalFile& column, Bytes const& bytes) {
  smart_ptr<I_File> file = column.get_FileStorage();
  if (column.get_IsOpen()) column.Close();
  smart_ptr<LogicalFile_Imp> raw(new LogicalFile_Imp(file, 1));
  raw->Open();
  raw->put_Length(0, true);
  if (!bytes.empty()) raw->Write(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
  raw->Flush();
  raw->Close();
}

void DropFile(I_LogicalFile* file) {
  ASSERT_TRUE(file);
  if (file->get_IsOpen()) file->Close();
  file->ThrowOut();
}

// ---------------------------------------------------------------------------
// VarChar columns longer than 1022 characters, version 512.

// The older VarChar file: a 4096-byte header (not read), then pages of 8192
// bytes, physical page p at 4096 + (p - 1) x 8192. Physical page 1 holds the
// inventory: the u32 at 4092 + 4k is the physical page of logical page k,
// the first 0 ends it. In a page, the u16 at 8190 is the record count c and
// the u16s at 8188 - 2i (i = 0..c) are the record boundaries in rising
// order; the records' bytes lie packed from the page's start.
// `physical[k]` is the physical page (from 2) of logical page k + 1.
Bytes OldVarCharImage(std::vector<std::vector<Bytes>> const& pages, std::vector<uint32_t> const& physical,
                      bool bigEndian) {
  uint32_t const highest = *std::max_element(physical.begin(), physical.end());
  Bytes bytes(4096 + size_t{highest} * 8192, 0);
  for (size_t k = 0; k < pages.size(); ++k) {
    Put32(bytes, 4096 + 4 * k, physical[k], bigEndian);
    size_t const page = 4096 + size_t{physical[k] - 1} * 8192;
    std::vector<Bytes> const& records = pages[k];
    Put16(bytes, page + 8190, static_cast<uint16_t>(records.size()), bigEndian);
    Put16(bytes, page + 8188, 0, bigEndian);
    size_t end = 0;
    for (size_t i = 0; i < records.size(); ++i) {
      std::copy(records[i].begin(), records[i].end(), bytes.begin() + static_cast<ptrdiff_t>(page + end));
      end += records[i].size();
      Put16(bytes, page + 8188 - 2 * (i + 1), static_cast<uint16_t>(end), bigEndian);
    }
  }
  return bytes;
}

smart_ptr<I_PropertyContainer> MaxLength(uint32_t length) {
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(length)));
  return properties;
}

String Letters(size_t count, char16_t first) {
  std::u16string text;
  for (size_t i = 0; i < count; ++i) text += static_cast<char16_t>(first + i % 26);
  return String(text.data(), static_cast<int>(text.size()));
}

// The texts of the records, "NULL" for a NULL one.
std::vector<String> Texts(smart_ptr<I_Table> const& table, uint16_t field) {
  std::vector<String> texts;
  for (bool more = table->FirstRecord(); more; more = table->NextRecord()) {
    smart_ptr<I_Value> value = table->get_Field(field)->get_Value();
    texts.push_back(value->get_IsNull() ? String(u"NULL") : value->get_String());
  }
  return texts;
}

// The texts written, their lengths in characters, 0 for NULL too.
std::vector<String> const& Titles() {
  static std::vector<String> const titles = [] {
    std::vector<String> made;
    for (size_t length : {1200u, 0u, 700u, 1500u, 30u, 0u, 1000u, 5u})
      made.push_back(Letters(length, static_cast<char16_t>(u'a' + made.size())));
    made[5] = String(u"NULL");
    return made;
  }();
  return titles;
}

// A table "docs" of a VarChar "title" of 1500 characters and a Long "n",
// its records as `Titles` lists them, its column rewritten in the older
// layout over two pages kept in the other order; the file then says 512.
void MakeVersion512(OldFiles& test, smart_ptr<Database> const& database, bool bigEndian,
                    std::filesystem::path const& file) {
  database->Create();
  smart_ptr<I_Table> docs = database->CreateTable(String(u"docs"), kTblPermanent, kStorage_Default, 0);
  docs->CreateField(String(u"title"), kTypeVarChar, kFieldFlagNullable, MaxLength(1500));
  docs->CreateField(String(u"n"), kTypeLong, kFieldFlagIndexed, nullptr);
  int32_t n = 0;
  for (String const& title : Titles()) {
    docs->SetBlank(kValueAccess_ForAdd);
    smart_ptr<I_Value> value = dynamic_cast<Field_Imp&>(*docs->get_Field(1)).get_Value(kValueAccess_ForAdd);
    if (title == String(u"NULL"))
      value->put_IsNull(true);
    else
      value->put_String(title);
    dynamic_cast<Field_Imp&>(*docs->get_Field(2)).get_Value(kValueAccess_ForAdd)->put_Long(++n);
    docs->AddRecord();
  }
  VarCharStorage& storage = VarCharStorageOf(docs->get_Field(1));
  std::vector<Bytes> records;
  for (uint32_t recID = 1; recID <= Titles().size(); ++recID) {
    Bytes bytes(4096);
    bytes.resize(storage.get_VarCharFile()->ReadValue(recID, bytes.data(), 4096));
    records.push_back(bytes);
  }
  std::vector<std::vector<Bytes>> const pages{{records.begin(), records.begin() + 4},
                                              {records.begin() + 4, records.end()}};
  DropFile(storage.get_ValuesFile());
  OverwriteFile(*storage.get_DataFile(), OldVarCharImage(pages, {3, 2}, bigEndian));
  (void)test;
  database->Close();
  WriteFormatVersion(file, 512, !(bigEndian == (std::endian::native == std::endian::big)));
}

TEST_P(OldFiles, AVarCharColumnOfVersion512IsReadAfterItsUpgrade) {
  MakeVersion512(*this, OnDisk(), BigEndian(), File());
  {
    smart_ptr<Database> database = OnDisk();
    ASSERT_EQ(ErrorOf([&] { database->Open(); }), 0u);
    EXPECT_EQ(ReadFormatVersion(File(), GetParam()), 800);
    smart_ptr<I_Table> docs = database->get_Table(String(u"docs"));
    ASSERT_TRUE(docs);
    EXPECT_EQ(Texts(docs, 1), Titles());
    EXPECT_TRUE(database->Diagnose(nullptr, kVerbose_Low));
    database->Close();
  }
  smart_ptr<Database> again = Reopen();
  smart_ptr<I_Table> docs = again->get_Table(String(u"docs"));
  ASSERT_TRUE(docs);
  EXPECT_EQ(Texts(docs, 1), Titles()) << "kept by the next open";
  again->Close();
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, OldFiles, ::testing::Bool(), test::ByteOrderName);

}  // namespace
}  // namespace tqr
