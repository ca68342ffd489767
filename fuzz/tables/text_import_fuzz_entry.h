// Fuzz entry of the text importer of tables, shared by the libFuzzer target
// and the test that runs it over hostile seeds; the caller has started the
// kernel. Byte 0 picks the options: bit 0 a header line, bits 1 to 3 the
// encoding named (none, "UTF-8", "UTF-16", "UTF-16BE", "ISO-8859-1",
// "windows-1252", "Shift_JIS", "GB18030"), bit 4 the delimiters ";" and "|"
// with a line feed instead of the defaults. The remaining bytes are the file. A table of no database with the
// nullable fields Long, VarChar (40), Date, VarBinary (8), Double, JSONB, Variant and Array (of three VarChar
// items) takes the records. Returns 0 when the
// import ended in records or in the kernel's own error, and the table holds exactly the records the importer
// counts, every one of which reads back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_inputs.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/maintenance/exchange/importer_text.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr::fuzz {

inline int FuzzTextImport(uint8_t const* data, size_t size) {
  if (size < 1) return 0;
  smart_ptr<Table> table(new Table(nullptr, String(u"fuzz"), 1, kTableStorage_Separate));
  auto maxLength = [](uint32_t length) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(length)));
    return properties;
  };
  table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
  table->CreateField(String(u"s"), kTypeVarChar, kFieldFlagNullable, maxLength(40));
  table->CreateField(String(u"d"), kTypeDate, kFieldFlagNullable, nullptr);
  table->CreateField(String(u"b"), kTypeVarBinary, kFieldFlagNullable, maxLength(8));
  table->CreateField(String(u"x"), kTypeDouble, kFieldFlagNullable, nullptr);
  // Fields whose values the importer takes as bytes that must make sense.
  table->CreateField(String(u"j"), kTypeJSONB, kFieldFlagNullable, nullptr);
  table->CreateField(String(u"v"), kTypeVariant, kFieldFlagNullable, nullptr);
  smart_ptr<I_PropertyContainer> array(new PropertyContainer());
  array->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(kTypeVarChar)));
  array->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(3)));
  table->CreateField(String(u"a"), kTypeArray, kFieldFlagNullable, array);
  table->get_TableStorage()->Create();

  smart_ptr<I_PropertyContainer> options(new PropertyContainer());
  options->Add(smart_ptr<I_Property>(new Prop_HasColumnHeader((data[0] & 1) != 0)));
  char16_t const* const encodings[] = {u"",           u"UTF-8",        u"UTF-16",    u"UTF-16BE",
                                       u"ISO-8859-1", u"windows-1252", u"Shift_JIS", u"GB18030"};
  options->Add(smart_ptr<I_Property>(new Prop_Encoding(encodings[(data[0] >> 1) & 7])));
  if (data[0] & 16) {
    options->Add(smart_ptr<I_Property>(new Prop_FieldDelimiter(u";")));
    options->Add(smart_ptr<I_Property>(new Prop_RecordDelimiter(u"|\n")));
  }
  smart_ptr<I_File> file = RamFileOf(data + 1, size - 1, 1 << 16);
  file->Open();
  smart_ptr<Importer_Text> importer(new Importer_Text());
  try {
    importer->Setup(smart_ptr<I_Table>(table.get()), file, options.get());
    while (importer->ImportNextLine()) {
    }
  } catch (xException const&) {
    // Damaged text ends the import with the kernel's error: a result.
  }
  file->Close();
  smart_ptr<ArraySet> const added = importer->get_ImportedRecords();
  if (table->get_RecordCount() != (added ? added->get_Count() : 0)) return 1;
  // What the import added reads back: a value the importer took must never
  // leave its record unreadable.
  try {
    for (bool more = table->FirstRecord(); more; more = table->NextRecord())
      for (uint16_t i = 1; i <= table->get_FieldCount(); ++i) {
        smart_ptr<I_Field> field = table->get_Field(i);
        if (auto* blob = static_cast<I_FldBlob*>(field->QueryInterface(I_FldBlob::kInterfaceId))) {
          std::string bytes(blob->get_DataSize(), '\0');
          blob->ReadData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
        smart_ptr<I_Value> value = field->get_Value();
        if (auto* variant = static_cast<I_ValueVariant*>(value->QueryInterface(kIID_ValueVariant)))
          variant->get_VariantValue();
        if (auto* items = static_cast<I_ValueArray*>(value->QueryInterface(kIID_ValueArray)))
          for (uint32_t at = 1; at <= items->get_DimSize(); ++at) items->get_ValueAt(at);
      }
  } catch (xException const&) {
    return 1;
  }
  return 0;
}

}  // namespace tqr::fuzz
