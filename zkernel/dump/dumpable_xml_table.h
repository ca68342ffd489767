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
//     one FieldDesc element per field (dumpable_xml_field.h)
//     <CheckConstraint Name="name" Level="Table|Field" Text="check">
//     </CheckConstraint>                  one per check that is not temporary
//     <CompoundIndex Name="name" Unique="True|False" Fields="a,b,">
//     </CompoundIndex>                    one per compound index; each field
//                                         name is followed by a comma
//     <KeyValueCount>n</KeyValueCount>
//   </BaseObjectDesc>
//   <BaseObjectData Name="name">
//     <RecordCount>n</RecordCount>
//     <Record>                            one per record, in record order
//       <f n="RecID">id</f>
//       one f element per field that is not calculated and not NULL
//     </Record>
//   </BaseObjectData>
//
// A check's text is made a check by the kernel's expression compiler;
// without one its creation is refused. Not carried yet, and refused with
// xFeatureError rather than left out: key-value stores (writing); FtsIndex,
// KeyValue, kv and CustomProperty elements (loading).
#pragma once

#include "zkernel/dump/dumper_xml.h"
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

  // xFeatureError for what the dump cannot carry yet.
  void ThrowIfNotCarried() const;

 private:
  void WriteLocaleInfo(Dumper_XML& dumper);
  void WriteCheckConstraints(Dumper_XML& dumper, Table const& table);
  void WriteCompoundIndexes(Dumper_XML& dumper, Table const& table);
  void CreateCheckConstraint(String const& name, String const& level, String const& text);
  void CreateCompoundIndex(String const& name, String const& unique, String const& list);
  void WriteRecord(Dumper_XML& dumper);
  void SetFieldValue();

  smart_ptr<I_Table> mTable;
  I_Localizable* mLocalizable = nullptr;
  int mTag = 0;
  String mFieldName;
};

}  // namespace tqr
