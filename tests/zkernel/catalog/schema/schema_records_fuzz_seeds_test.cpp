// Damaged records of the two system tables for the schema store's fuzz
// entry, so that every test run exercises it: a store the schema wrote
// itself, whole and cut, with parents that point at the object itself, at
// one another or nowhere, with descriptions and values that are missing or
// damaged, in both byte orders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/schema/schema_records_fuzz_entry.h"
#include "support/fuzz_seed_corpus.h"

namespace tqr {
namespace schema_records_fuzz_seeds_test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kFieldNameRow = 68;

// A database with two tables of two fields each, as the store writes it.
Bytes WrittenSchema(bool swapped) {
  fuzz::FuzzSysTable description(swapped), item(swapped);
  fuzz::FuzzSchemaHost host;
  auto sysItem = std::make_shared<SysItem>(item, std::make_shared<SysItemDescription>(description));
  Schema_OnSysTables schema(sysItem, host);
  schema.Create();
  uint32_t const database = schema.AddObject(ESchemaKind::kDatabase, 0);
  for (char16_t t : {u'A', u'B'}) {
    uint32_t const table = schema.AddObject(ESchemaKind::kTable, database);
    String const name(std::u16string(1, t).c_str());
    schema.PutString(table, fuzz::kFuzzTableNameRow, &name, true);
    schema.PutLong(table, fuzz::kFuzzTableIdRow, t, true);
    for (char16_t f : {u'x', u'y'}) {
      uint32_t const field = schema.AddObject(ESchemaKind::kField, table);
      String const fieldName(std::u16string{t, f}.c_str());
      schema.PutString(field, kFieldNameRow, &fieldName, true);
    }
  }
  schema.Flush();
  Bytes bytes{static_cast<uint8_t>(swapped ? 1 : 0)};
  fuzz::AppendFuzzSysRecords(description, 0, bytes);
  fuzz::AppendFuzzSysRecords(item, 1, bytes);
  return bytes;
}

// The offsets in the input of every value of the item table's records, by
// record and column.
std::vector<std::vector<size_t>> ItemValues(Bytes const& input) {
  std::vector<std::vector<size_t>> records;
  size_t at = 1;
  while (at + 2 <= input.size()) {
    bool const isItem = (input[at] & 1) != 0;
    uint8_t const count = input[at + 1];
    at += 2;
    std::vector<size_t> values;
    for (uint8_t v = 0; v < count; ++v) {
      values.push_back(at);
      at += 1 + (input[at] == 0xFF ? 0 : input[at]);
    }
    if (isItem) records.push_back(values);
  }
  return records;
}

TEST(SchemaRecordsFuzzEntry, DamagedRecordsAreReadOrRefused) {
  for (bool swapped : {false, true}) {
    Bytes const written = WrittenSchema(swapped);
    test::KeepAsFuzzSeed("fuzz_schema_records", swapped ? "written_swapped" : "written", written);
    SCOPED_TRACE(swapped ? "swapped" : "native");
    EXPECT_EQ(fuzz::FuzzSchemaRecords(written.data(), written.size()), 0);
    for (size_t cut : {size_t{1}, size_t{2}, written.size() / 3, written.size() - 1}) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      EXPECT_EQ(fuzz::FuzzSchemaRecords(written.data(), cut), 0);
    }
    std::vector<std::vector<size_t>> const items = ItemValues(written);
    ASSERT_GE(items.size(), 7u);
    // The description, the value and the parent of each item record: null,
    // or four bytes of the record's own place (a parent or description that
    // is itself, a value of another width).
    for (size_t r = 0; r < items.size(); ++r)
      for (size_t c : {SysItem::kItemDescrPtr, SysItem::kValue, SysItem::kParentPtr})
        for (Bytes const& value : {Bytes{0xFF}, Bytes{4, static_cast<uint8_t>(r + 1), 0, 0, 0}}) {
          SCOPED_TRACE("record " + std::to_string(r + 1) + ", column " + std::to_string(c) +
                       (value.size() == 1 ? ", null" : ", its own place"));
          size_t const at = items[r][c];
          size_t const length = written[at] == 0xFF ? 1 : 1 + written[at];
          Bytes input(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(at));
          input.insert(input.end(), value.begin(), value.end());
          input.insert(input.end(), written.begin() + static_cast<std::ptrdiff_t>(at + length),
                       written.end());
          EXPECT_EQ(fuzz::FuzzSchemaRecords(input.data(), input.size()), 0);
        }
  }
  EXPECT_EQ(fuzz::FuzzSchemaRecords(nullptr, 0), 0);
}

}  // namespace
}  // namespace schema_records_fuzz_seeds_test
}  // namespace tqr
