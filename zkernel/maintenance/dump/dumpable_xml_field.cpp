#include "zkernel/maintenance/dump/dumpable_xml_field.h"

#include <array>
#include <memory>
#include <string_view>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/fld_approximate.h"
#include "zkernel/catalog/fields/fld_array.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/fields/fld_variant.h"
#include "zkernel/catalog/fields/i_fld_string.h"
#include "zkernel/catalog/names/hash_map.h"
#include "zkernel/catalog/objects/index_style.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/maintenance/dump/dumpable_xml_custom_property.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/hashes/hex_text.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/foundation/strings/xml_text.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/type_names.h"
#include "zshared/values/core/value_literal.h"

namespace tqr {
namespace {

enum EFieldTag : int {
  kTagNone = 0,
  kTagType = 1,
  kTagIndexed = 2,
  kTagIndexName = 3,
  kTagUnique = 4,
  kTagNullable = 5,
  kTagMaxLength = 6,
  kTagCompressed = 7,
  kTagIdentity = 8,
  kTagMethod = 9,
  kTagIndexByWords = 10,
  kTagTarget = 11,
  kTagDeletionControl = 12,
  kTagSegmentSize = 13,
  kTagFieldDesc = 14,
  kTagIndexStyleName = 15,
  kTagLocaleInfo = 16,
  kTagCustomProperty = 23,
  kTagPrecision = 24,
  kTagScale = 25,
  kTagArrayItemsType = 26,
  kTagArrayItemsCount = 27,
  kTagTypeName = 28,
  kTagDefaultValue = 29,
  kTagIndexHashed = 30,
  kTagDefaultExpression = 31,
};

constexpr std::array<std::u16string_view, 32> kFieldTags = {u"",
                                                            u"Type",
                                                            u"Indexed",
                                                            u"IndexName",
                                                            u"Unique",
                                                            u"Nullable",
                                                            u"MaxLength",
                                                            u"Compressed",
                                                            u"Identity",
                                                            u"Method",
                                                            u"IndexByWords",
                                                            u"Target",
                                                            u"DeletionControl",
                                                            u"SegmentSize",
                                                            u"FieldDesc",
                                                            u"IndexStyleName",
                                                            u"LocaleInfo",
                                                            u"LocaleName",
                                                            u"Strength",
                                                            u"CaseFirst",
                                                            u"CaseLevel",
                                                            u"IOEncoding",
                                                            u"StorageEncoding",
                                                            u"CustomProperty",
                                                            u"Precision",
                                                            u"Scale",
                                                            u"ArrayItemsType",
                                                            u"ArrayItemsCount",
                                                            u"TypeName",
                                                            u"DefaultValue",
                                                            u"IndexHashed",
                                                            u"DefaultExpression"};

int FieldTag(std::u16string_view name) {
  for (size_t i = 1; i < kFieldTags.size(); ++i)
    if (kFieldTags[i] == name) return static_cast<int>(i);
  return kTagNone;
}

template <class Face>
Face* Query(I_Unknown const& object) {
  return static_cast<Face*>(object.QueryInterface(Face::kInterfaceId));
}

String Trimmed(String const& text) {
  String copy(text);
  copy.trim();
  return copy;
}

char const* Bit(bool on) {
  return on ? "1" : "0";
}

bool IsBinaryKind(uint32_t type) {
  return type == kTypeFixedBinary || type == kTypeVarBinary || type == kTypeVariant || type == kTypeArray;
}

bool IsBlobKind(uint32_t type) {
  return type == kTypeBLOB || type == kTypePicture || type == kTypeSound || type == kTypeMovie;
}

}  // namespace

Dumpable_XML_Field::Dumpable_XML_Field(smart_ptr<I_Field> field) : mField(std::move(field)) {}

Dumpable_XML_Field::Dumpable_XML_Field(smart_ptr<I_Table> table, String name)
    : mTable(std::move(table)), mName(std::move(name)) {}

// ---- writing

void Dumpable_XML_Field::DumpDescription(I_Dumper& dumper) {
  Dumper_XML* const xml = AsXmlDumper(dumper);
  if (!xml || !mField) return;
  mDumper = xml;
  I_Field& field = *mField;
  uint32_t const type = field.get_Type();
  StXmlElement element(*xml, "FieldDesc", "Name", XmlEscaped(field.get_Name()));
  StDumperLevel level(*xml);
  WriteProperty(*xml, "Type", XmlEscaped(TypeCode2String(type, "en_US")));
  if (type == kTypeEnum8 || type == kTypeEnum16)
    if (smart_ptr<I_PropertyContainer> const properties = field.get_Properties())
      if (smart_ptr<I_Property> const enumType = properties->get_Property(u"EnumType"))
        if (smart_ptr<I_Unknown> const object = enumType->get_I_Unknown())
          if (auto* userType = Query<I_Type>(*object))
            WriteProperty(*xml, "TypeName", XmlEscaped(userType->get_TypeName()));
  WriteProperty(*xml, "Indexed", String(Bit(field.get_Indexed())));
  if (field.get_Indexed())
    if (auto* ex = Query<I_FieldEx>(field)) {
      String const indexName = ex->get_IndexName();
      if (!indexName.isEmpty()) WriteProperty(*xml, "IndexName", XmlEscaped(indexName));
    }
  WriteProperty(*xml, "Unique", String(Bit(field.get_Unique())));
  WriteProperty(*xml, "Nullable", String(Bit(field.get_Nullable())));
  if (auto* text = Query<I_FldString>(field))
    WriteProperty(*xml, "IndexByWords", String(Bit(text->get_IndexByWords())));
  WriteProperty(*xml, "IndexHashed", String(Bit(field.get_IndexHashed())));
  if (auto* blob = Query<I_FldBlobEx>(field))
    WriteProperty(*xml, "Compressed", String(Bit(blob->get_Compressed())));
  else if (auto* variant = Query<I_FldVariant>(field))
    WriteProperty(*xml, "Compressed", String(Bit(variant->get_Compressed())));
  else if (auto* array = Query<I_FldArray>(field))
    WriteProperty(*xml, "Compressed", String(Bit(array->get_Compressed())));
  if (field.get_Identity()) WriteProperty(*xml, "Identity", String("1"));
  if (auto* pointer = Query<I_FldObjectPtr>(field)) {
    smart_ptr<I_Table> const target = pointer->get_Target();
    WriteProperty(*xml, "Target", target ? XmlEscaped(target->get_Name()) : String());
    WriteProperty(*xml, "DeletionControl", static_cast<int32_t>(pointer->get_OnDelete()));
  }
  if (type == kTypeString || type == kTypeVarChar || type == kTypeFixedBinary || type == kTypeVarBinary)
    WriteProperty(*xml, "MaxLength", field.get_MaxLength());
  if (auto* blob = Query<I_FldBlobEx>(field))
    WriteProperty(*xml, "SegmentSize", static_cast<int32_t>(blob->get_BlobSegmentSize()));
  if (field.get_IsMethod() && !field.get_Identity())
    WriteProperty(*xml, "Method", XmlEscaped(field.get_MethodText()));
  if (auto const* style = dynamic_cast<IndexStyle const*>(field.get_IndexStyle()))
    if (!style->get_IsTemporary()) WriteProperty(*xml, "IndexStyleName", XmlEscaped(style->get_Name()));
  if (auto* approximate = Query<I_FldApproximate>(field)) {
    WriteProperty(*xml, "Precision", static_cast<int32_t>(approximate->get_Precision()));
    WriteProperty(*xml, "Scale", static_cast<int32_t>(approximate->get_Scale()));
  }
  if (auto* array = Query<I_FldArray>(field)) {
    WriteProperty(*xml, "ArrayItemsType", XmlEscaped(TypeCode2String(array->get_ItemsType(), "en_US")));
    WriteProperty(*xml, "ArrayItemsCount", static_cast<int32_t>(array->get_DimSize()));
  }
  if (smart_ptr<I_Value> const defaultValue = field.get_DefaultValue())
    WriteProperty(*xml, "DefaultValue",
                  defaultValue->get_IsNull() ? String(u"NULL") : XmlEscaped(defaultValue->get_String()));
  String const expression = field.get_DefaultExpression();
  if (!expression.isEmpty()) WriteProperty(*xml, "DefaultExpression", XmlEscaped(expression));
  WriteCustomProperties(*xml, mField.get());
}

void Dumpable_XML_Field::DumpUserData(I_Dumper& dumper) {
  Dumper_XML* const xml = AsXmlDumper(dumper);
  if (!xml || !mField || mField->get_IsNull()) return;
  mDumper = xml;
  I_Field& field = *mField;
  uint32_t const type = field.get_Type();
  xml->WriteIndent();
  xml->WriteAscii("<f n=\"");
  xml->Write(XmlEscaped(field.get_Name()));
  bool content = false;
  if (IsBlobKind(type)) {
    auto* blob = Query<I_FldBlob>(field);
    uint32_t const size = blob ? blob->get_DataSize() : 0;
    if (size != 0) {
      std::unique_ptr<char[]> data(new char[size]);
      uint32_t const read = blob->ReadData(data.get(), size);
      xml->WriteAscii("\">");
      xml->WriteNewLine();
      xml->Write(DataToHexString(data.get(), read, false, xml->get_Level()));
      xml->WriteIndent();
      content = true;
    }
  } else {
    smart_ptr<I_Value> const value = field.get_Value();
    if (value && value->get_Length() != 0) {
      content = true;
      if (IsBinaryKind(type)) {
        xml->WriteAscii("\">");
        xml->Write(DataToHexString(value->begin(), value->get_Length(), false, 0));
      } else if (type == kTypeString || type == kTypeVarChar || type == kTypeText) {
        String const text = value->get_String();
        String escaped = XmlEscaped(text);
        if (escaped.length() != text.length() || ContainInvalidXMLChar(escaped)) {
          xml->WriteAscii("\"><![CDATA[");
          xml->Write(escaped);
          xml->WriteAscii("]]>");
        } else {
          xml->WriteAscii("\">");
          xml->Write(escaped);
        }
      } else if (type == kTypeFloat || type == kTypeDouble) {
        // A real's text form keeps only its field's scale: the dump writes
        // the shortest text that reads back as the same number.
        String literal;
        Value2StringAlg(type, value.get(), 0, literal);
        xml->WriteAscii("\">");
        xml->Write(XmlEscaped(literal));
      } else {
        xml->WriteAscii("\">");
        xml->Write(XmlEscaped(value->get_String()));
      }
    }
  }
  xml->WriteAscii(content ? "</f>" : "\" />");
  xml->WriteNewLine();
  xml->Flush();
}

// ---- loading

void Dumpable_XML_Field::OnStartElement(std::u16string_view name, XmlAttributes const& attributes) {
  mTag = FieldTag(name);
  if (mTag == kTagCustomProperty) {
    Attribute(attributes, 1, name);
    mPropertyNames.push_back(attributes.mNames[0]);
    mPropertyValues.push_back(attributes.mValues[0]);
  }
  // A child the field does not know goes with all it holds; the collation
  // attributes hold locale values, which are read and not applied.
  if (mTag == kTagNone && name != u"CollationAttributes")
    mDumper->PushHandler(smart_ptr<Dumpable_XML>(new IgnoreHandler(name)));
}

void Dumpable_XML_Field::OnCharacterData(std::u16string_view text) {
  if (mTag == kTagNone || mTag == kTagFieldDesc || mTag == kTagLocaleInfo || mTag == kTagCustomProperty)
    return;
  AppendText(text);
}

void Dumpable_XML_Field::OnEndElement(std::u16string_view name) {
  int const tag = mTag != kTagNone ? mTag : FieldTag(name);
  switch (tag) {
    case kTagType:
      mTypeCode = String2TypeCode(Trimmed(mText).c_str() ? Trimmed(mText).c_str() : u"", "en_US");
      break;
    case kTagNullable:
    case kTagIndexed:
    case kTagUnique:
    case kTagIndexByWords:
    case kTagCompressed:
    case kTagIdentity:
    case kTagIndexHashed: {
      static constexpr std::array<std::pair<int, uint16_t>, 7> kBits = {
          {{kTagNullable, kFieldFlagNullable},
           {kTagIndexed, kFieldFlagIndexed},
           {kTagUnique, kFieldFlagUnique},
           {kTagIndexByWords, kFieldFlagIndexByWords},
           {kTagCompressed, kFieldFlagCompressed},
           {kTagIdentity, kFieldFlagIdentity},
           {kTagIndexHashed, kFieldFlagIndexHashed}}};
      if (Trimmed(mText).parseUInt() != 0)
        for (auto const& [bitTag, bit] : kBits)
          if (bitTag == tag) mFlags = static_cast<uint16_t>(mFlags | bit);
      break;
    }
    case kTagMaxLength:
      mMaxLength = Trimmed(mText).parseInt();
      ThrowIfOversized(static_cast<uint32_t>(mMaxLength), name);
      break;
    case kTagPrecision:
      mPrecision = Trimmed(mText).parseInt();
      break;
    case kTagScale:
      mScale = Trimmed(mText).parseInt();
      break;
    case kTagSegmentSize:
      mSegmentSize = Trimmed(mText).parseUInt();
      ThrowIfOversized(mSegmentSize, name);
      break;
    case kTagArrayItemsCount:
      mArrayItemsCount = Trimmed(mText).parseUInt();
      ThrowIfOversized(mArrayItemsCount, name);
      break;
    case kTagIndexName:
      mIndexName = mText;
      break;
    case kTagIndexStyleName:
      mIndexStyleName = mText;
      break;
    case kTagMethod:
      mMethod = mText;
      break;
    case kTagTarget:
      mTarget = mText;
      break;
    case kTagArrayItemsType:
      mArrayItemsType = mText;
      break;
    case kTagTypeName:
      mTypeName = mText;
      break;
    case kTagDefaultValue:
      mDefaultValue = mText;
      break;
    case kTagDefaultExpression:
      mDefaultExpression = mText;
      break;
    case kTagFieldDesc: {
      smart_ptr<Dumpable_XML_Field> const self(this);
      CreateField();
      if (mField)
        for (size_t i = 0; i < mPropertyNames.size(); ++i)
          AddCustomProperty(*mDumper, mField.get(), mPropertyNames[i], mPropertyValues[i]);
      mDumper->PopHandler();
      break;
    }
    default:
      break;
  }
  mTag = kTagNone;
  mText.clear();
}

void Dumpable_XML_Field::ThrowIfOversized(uint32_t size, std::u16string_view element) const {
  if (size <= kMaxSize) return;
  String message(u"the element ");
  message.append(element.data(), static_cast<int>(element.size()));
  message += u" asks for more than ";
  message.addUInt(kMaxSize);
  mDumper->ThrowAtCurrentPlace(message);
}

void Dumpable_XML_Field::CreateField() {
  auto* table = dynamic_cast<I_TableEx*>(mTable.get());
  {
    StWarningsModeSaver quiet;
    if (table && table->FindField(mName)) return;
  }
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  auto add = [&](I_Property* property) { properties->Add(smart_ptr<I_Property>(property)); };
  switch (mTypeCode) {
    case kTypeFloat:
    case kTypeDouble:
    case kTypeLDouble:
    case kTypeDecimal:
      add(new Prop_Precision(static_cast<uint16_t>(mPrecision)));
      add(new Prop_Scale(static_cast<uint16_t>(mScale)));
      break;
    case kTypeString:
    case kTypeVarChar:
    case kTypeFixedBinary:
    case kTypeVarBinary:
      add(new Prop_MaxLen(static_cast<uint32_t>(mMaxLength)));
      break;
    case kTypeBLOB:
    case kTypeText:
    case kTypePicture:
    case kTypeSound:
    case kTypeMovie:
      add(new Prop_SegmentSize(mSegmentSize));
      break;
    case kTypeObjectPtr: {
      I_DatabaseEx* const database = table ? table->get_DatabaseEx() : nullptr;
      smart_ptr<I_Table> const target =
          database && !mTarget.isEmpty() ? database->get_Table(mTarget) : nullptr;
      if (target) {
        add(new Prop_Target(smart_ptr<I_Unknown>(target.get())));
        String linkName(mTable->get_Name());
        linkName += u"_";
        linkName.addUInt(HashBytes(mName.c_str(), static_cast<size_t>(mName.length()) * sizeof(char16_t)));
        linkName += u"->";
        linkName += target->get_Name();
        add(new Prop_LinkName(linkName));
      }
      break;
    }
    case kTypeEnum8:
    case kTypeEnum16: {
      I_DatabaseEx* const database = table ? table->get_DatabaseEx() : nullptr;
      smart_ptr<I_Type> const userType =
          database && !mTypeName.isEmpty() ? database->get_Type(mTypeName) : nullptr;
      if (userType && Query<I_Type_Enumerated>(*userType))
        add(new Prop_EnumType(smart_ptr<I_Unknown>(static_cast<I_Unknown*>(userType.get()))));
      break;
    }
    case kTypeArray:
      add(new Prop_ArrayItemType(
          String2TypeCode(mArrayItemsType.c_str() ? mArrayItemsType.c_str() : u"", "en_US")));
      add(new Prop_ArrayItemCount(mArrayItemsCount));
      break;
    default:
      break;
  }
  if (!mMethod.isEmpty()) add(new Prop_MethodSql(mMethod));
  if (!mIndexName.isEmpty()) add(new PropertyString(String(u"INDEX_NAME"), mIndexName));
  mField = mTable->CreateField(mName, mTypeCode, mFlags, smart_ptr<I_PropertyContainer>(properties.get()));
  if (!mField) return;
  if (!mDefaultValue.isEmpty()) {
    smart_ptr<I_Value> const current = mField->get_Value();
    if (current) {
      smart_ptr<I_Value> value = current->Clone(true);
      value->put_String(mDefaultValue);
      mField->put_DefaultValue(value);
    }
  }
  if (!mIndexStyleName.isEmpty())
    if (I_DatabaseEx* const database = table ? table->get_DatabaseEx() : nullptr) {
      smart_ptr<I_IndexStyle> style;
      {
        StWarningsModeSaver quiet;
        style = database->get_IndexStyle(mIndexStyleName);
      }
      if (style) mField->put_IndexStyle(style.get());
    }
  if (!mDefaultExpression.isEmpty()) mField->put_DefaultExpression(mDefaultExpression);
}

}  // namespace tqr
