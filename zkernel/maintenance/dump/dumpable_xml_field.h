// One field in a table's XML dump: its description as a FieldDesc element,
// its value in the current record as an f element, and, while loading, the
// children of one FieldDesc collected until its end creates the field.
//
//   <FieldDesc Name="name">            the children, one line each, in order:
//     <Type>                           the type's name ("en_US" display name)
//     <TypeName>?                      an enumerated field's type
//     <Indexed> <IndexName>? <Unique> <Nullable> <IndexByWords>?
//     <IndexHashed> <Compressed>? <Identity>? <Target>? <DeletionControl>?
//     <MaxLength>?
//     <SegmentSize>? <Method>? <IndexStyleName>? <Precision>? <Scale>?
//     <ArrayItemsType>?
//     <ArrayItemsCount>? <DefaultValue>? <DefaultExpression>?
//     <CustomProperty name="value"> </CustomProperty>   one per property
//   </FieldDesc>
// Flags are 0 or 1, numbers decimal, names and texts XML-escaped. The
// children marked ? are written: IndexName for an indexed field with an
// index name; IndexByWords for text fields; Compressed for the BLOB kinds,
// Variant and Array; Identity (always 1) for an identity field; Target for
// ObjectPtr (empty without a target), followed by DeletionControl, the
// decimal of its rule on deletion (1 set NULL, 2 cascade, 3 restrict, 4
// default), which is not read back (the rule travels with its link);
// MaxLength for String, VarChar, FixedBinary and VarBinary; SegmentSize
// for the BLOB kinds; Method for a calculated field that is no identity;
// IndexStyleName for a field with an index style that is not temporary;
// Precision and Scale for the approximate kinds; ArrayItemsType and
// ArrayItemsCount for Array; DefaultValue ("NULL" for a NULL default) when there is a default, and
// DefaultExpression when it is not empty. Read back, the flags set bits (a
// later 0 clears none), Type and numbers are trimmed and texts kept whole;
// a MaxLength, SegmentSize or ArrayItemsCount above kMaxSize is refused.
// The custom properties (dumpable_xml_custom_property.h) are given to a
// field the description made, not to one the table had already.
//
//   <f n="name">value</f>    or    <f n="name" />    (an empty value)
// No f element at all for NULL. Texts (String, VarChar, Text) are escaped;
// when escaping changed them, or they hold a character XML 1.0 does not
// allow, the escaped text stands in a CDATA section, so that the reader
// undoes exactly the escaping (control characters included). FixedBinary,
// VarBinary, Variant and Array: upper-case hex pairs, 16 bytes a line, each
// line ended by a single LF. BLOB, Picture, Sound and Movie: a line break,
// the same hex lines indented by level + 1 tabs, then the indentation of
// the f line before "</f>". Every other kind: its text, escaped.
// Read back (dumpable_xml_table.h), texts stand as written with the
// escaping undone, hex pairs skip white space, other kinds are trimmed;
// RecID, OID and ObjectPtr values and names of no user field are passed
// over, since the record ids of the dumped table mean nothing here.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/maintenance/dump/dumper_xml.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {

class Dumpable_XML_Field final : public Dumpable_XML {
 public:
  // The largest maximal length, segment size or array item count a loaded
  // description may ask for: fixed-size columns and buffers are made by
  // them, so a larger one is refused before the field is made.
  static constexpr uint32_t kMaxSize = uint32_t{1} << 20;

  // Writing.
  explicit Dumpable_XML_Field(smart_ptr<I_Field> field);
  // Loading into the table the field of the name.
  Dumpable_XML_Field(smart_ptr<I_Table> table, String name);

  void DumpDescription(I_Dumper& dumper) override;
  void DumpUserData(I_Dumper& dumper) override;

  void OnStartElement(std::u16string_view name, XmlAttributes const& attributes) override;
  void OnEndElement(std::u16string_view name) override;
  void OnCharacterData(std::u16string_view text) override;

  // Null until a loading object has created its field.
  smart_ptr<I_Field> get_Field() const { return mField; }

 private:
  void CreateField();
  void ThrowIfOversized(uint32_t size, std::u16string_view element) const;

  smart_ptr<I_Field> mField;
  smart_ptr<I_Table> mTable;
  int mTag = 0;
  String mName;
  uint32_t mTypeCode = 0;
  uint16_t mFlags = 0;
  int32_t mMaxLength = 0;
  String mTarget;
  uint32_t mSegmentSize = 0;
  String mMethod;
  String mIndexName;
  String mIndexStyleName;
  int32_t mPrecision = 0;
  int32_t mScale = 0;
  String mArrayItemsType;
  uint32_t mArrayItemsCount = 0;
  String mTypeName;
  String mDefaultValue;
  String mDefaultExpression;
  std::vector<String> mPropertyNames;
  std::vector<String> mPropertyValues;
};

}  // namespace tqr
