// Fuzz entry of the loader of a table's XML dump, shared by the libFuzzer
// target and the test that runs it over hostile seeds; the caller has
// started the kernel. Byte 0 picks the encoding named for the load (bits 0
// to 2: none, "UTF-8", "UTF-16", "utf-16le", "UTF-16BE", "UTF-32",
// "ISO-8859-1", "Shift_JIS"); the remaining bytes are the file. A table of
// no database with the nullable fields Long, VarChar (40), VarBinary (8),
// BLOB and Double takes the fields and records. Returns 0 when the load
// ended in the kernel's own error or without one, and the table's records
// then read back one by one to the count it gives, and the pairs of its
// key-value stores (keys cut at ':', as it has no database) with their values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz/support/fuzz_inputs.h"
#include "zkernel/catalog/key_values/i_key_value_ex.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/maintenance/dump/dumper_xml_table.h"
#include "zkernel/storage/cache/make_file_iterator.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr::fuzz {

inline int FuzzXmlTableDump(uint8_t const* data, size_t size) {
  if (size < 1) return 0;
  smart_ptr<Table> table(new Table(nullptr, String(u"fuzz"), 1, kTableStorage_Separate));
  auto maxLength = [](uint32_t length) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(length)));
    return properties;
  };
  table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
  table->CreateField(String(u"s"), kTypeVarChar, kFieldFlagNullable, maxLength(40));
  table->CreateField(String(u"b"), kTypeVarBinary, kFieldFlagNullable, maxLength(8));
  table->CreateField(String(u"p"), kTypeBLOB, kFieldFlagNullable, nullptr);
  table->CreateField(String(u"x"), kTypeDouble, kFieldFlagNullable, nullptr);
  table->get_TableStorage()->Create();

  char16_t const* const encodings[] = {u"",         u"UTF-8",  u"UTF-16",     u"utf-16le",
                                       u"UTF-16BE", u"UTF-32", u"ISO-8859-1", u"Shift_JIS"};
  smart_ptr<I_File> file = RamFileOf(data + 1, size - 1, 1 << 16);
  file->Open();
  try {
    smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
    LoadXmlTableDump(*table, *iterator, String(encodings[data[0] & 7]));
  } catch (xException const&) {
    // Damaged XML ends the load with the kernel's error: a result.
  }
  file->Close();
  uint32_t read = 0;
  for (bool more = table->FirstRecord(); more; more = table->NextRecord()) ++read;
  if (read != table->get_RecordCount()) return 1;
  // Every pair a load stored reads back, its value included.
  for (uint32_t i = 1; i <= table->get_KeyValueCount(); ++i) {
    auto* store =
        static_cast<I_KeyValueEx*>(table->get_KeyValue(i)->QueryInterface(I_KeyValueEx::kInterfaceId));
    if (!store) return 1;
    smart_ptr<I_KeyValueIterator> pairs = store->MakeNewIterator();
    I_Value* key = nullptr;
    I_Value* value = nullptr;
    uint64_t count = 0;
    try {
      for (bool more = pairs->GetFirst(key, value); more; more = pairs->GetNext(key, value)) ++count;
    } catch (xException const&) {
      return 1;
    }
    if (count != store->get_PairCount()) return 1;
  }
  return 0;
}

}  // namespace tqr::fuzz
