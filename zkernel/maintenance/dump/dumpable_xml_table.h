// One table in an XML dump: its description as a BaseObjectDesc element and
// its records as a BaseObjectData element, and the loader of both.
//
//   <BaseObjectDesc Name="name" TableKind="Permanent|System|">
//     <FieldCount>n</FieldCount>
//     <LocaleInfo> ... </LocaleInfo>       only with settings of its own:
//        <LocaleName>, <CollationAttributes> with the own attributes among
//        FrenchCollation AlternateHandling CaseFirst CaseLevel
//        NormalizationMode Strength HiraganaQuaternaryMode NumericCollation,
//        <IOEncoding>, <StorageEncoding>, each only when the table's own
//     <CustomProperty ...>               the table's custom properties
//     </CustomProperty>                  (dumpable_xml_custom_property.h)
//     one FieldDesc element per field (dumpable_xml_field.h)
//     <CheckConstraint Name="name" Level="Table|Field" Text="check">
//     </CheckConstraint>                  one per check that is not temporary
//     <CompoundIndex Name="name" Unique="True|False" Fields="a,b,">
//     </CompoundIndex>                    one per compound index; each field
//                                         name is followed by a comma
//     <FtsIndex Name="name" FieldCount="k" Field1="a" ... Fieldk="z"
//               Analyzer="analyzer" Language="language">   (one line)
//     </FtsIndex>                         one per full-text index of the
//                                         table's catalog with a name and
//                                         fields that still exist
//     <KeyValueCount>n</KeyValueCount>    every store of the table, then
//     one KeyValue element per store that is not temporary
//                                         (dumpable_xml_key_value.h)
//   </BaseObjectDesc>
//   <BaseObjectData Name="name">
//     <RecordCount>n</RecordCount>
//     <Record>                            one per record, in record order
//       <f n="RecID">id</f>
//       one f element per field that is not calculated and not NULL
//     </Record>
//     the kv elements of each store that is not temporary
//   </BaseObjectData>
//
// A check's text is made a check by the kernel's expression compiler;
// without one its creation is refused. Loading an FtsIndex makes the index
// over the named fields through the installed full-text engine (an empty
// analyzer or language takes the default); without an engine its creation
// is refused with xFeatureError. The dumped RecID of each
// record is kept with the record the load made of it, so that the pairs of
// the table's stores come back to their records.
#pragma once

#include <optional>

#include "zkernel/maintenance/dump/dumpable_xml_key_value.h"
#include "zkernel/maintenance/dump/dumper_xml.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {

class I_Localizable;
class Table;

class Dumpable_XML_Table final : public Dumpable_XML {
 public:
  explicit Dumpable_XML_Table(smart_ptr<I_Table> table);

  void DumpDescription(I_Dumper& dumper) override;
  void DumpUserData(I_Dumper& dumper) override;

  void OnStartElement(std::u16string_view name, XmlAttributes const& attributes) override;
  void OnEndElement(std::u16string_view name) override;
  void OnCharacterData(std::u16string_view text) override;

  // The refusals of what a dump of the content cannot carry: custom
  // properties of the table, its fields and its stores that have no XML
  // form (xFeatureError), pairs whose keys would not come back
  // (xKeyValueError).
  void ThrowIfNotCarried(EDumpData content) const;

 private:
  void WriteLocaleInfo(Dumper_XML& dumper);
  void WriteCheckConstraints(Dumper_XML& dumper, Table const& table);
  void WriteCompoundIndexes(Dumper_XML& dumper, Table const& table);
  void WriteFullTextIndexes(Dumper_XML& dumper);
  void WriteKeyValues(Dumper_XML& dumper, bool data);
  void CreateFullTextIndex(XmlAttributes const& attributes, std::u16string_view name);
  void CreateCheckConstraint(String const& name, String const& level, String const& text);
  void CreateCompoundIndex(String const& name, String const& unique, String const& list);
  void WriteRecord(Dumper_XML& dumper);
  void SetFieldValue();

  smart_ptr<I_Table> mTable;
  I_Localizable* mLocalizable = nullptr;
  int mTag = 0;
  String mFieldName;
  // The record numbers of the dump and the records the load made of them.
  DumpedRecIDs mRecIDs;
  std::optional<uint64_t> mDumpedRecID;
};

}  // namespace tqr
