#include "zkernel/maintenance/dump/dumpable_xml_custom_property.h"

#include <expat.h>

#include <string>

#include "zkernel/catalog/schema/schema_catalogue.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/catalog/schema/stored_property.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/i_property.h"

namespace tqr {
namespace {

std::u16string_view View(String const& text) {
  return text.c_str() ? std::u16string_view(text.c_str(), static_cast<size_t>(text.length()))
                      : std::u16string_view();
}

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

struct NameProbe {
  int mAttributes = 0;
  std::string mName;
};

extern "C" void OnProbeStart(void* data, XML_Char const*, XML_Char const** attributes) {
  auto* probe = static_cast<NameProbe*>(data);
  for (XML_Char const** a = attributes; a && a[0]; a += 2) {
    ++probe->mAttributes;
    probe->mName = a[0];
  }
}

// Whether an attribute value can carry the text: the escaping turns every
// other character into one the parser gives back.
bool FitsAttribute(String const& text) {
  std::u16string_view const units = View(text);
  for (size_t i = 0; i < units.size(); ++i) {
    char16_t const c = units[i];
    if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') return false;
    if (c == 0xFFFE || c == 0xFFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

[[noreturn]] void Refuse(char const* what, String const& name) {
  std::string message =
      std::string("a custom property ") + what + " cannot be carried by an XML dump: \"" + Utf8(name) + "\"";
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, message.c_str());
}

}  // namespace

bool CustomPropertyText(I_Property const& property, String& text) {
  switch (property.get_Type()) {
    case kPropBoolean:
      text = String(property.get_Boolean() ? u"1" : u"0");
      return true;
    case kPropLong:
      text = String();
      text.addInt(property.get_Long());
      return true;
    case kPropString:
      text = property.get_String();
      return true;
    default:
      return false;
  }
}

I_SchemaStorable_Impl* SchemaStorableOf(I_Unknown const* object) {
  if (!object) return nullptr;
  auto* face = static_cast<I_SchemaStorable*>(object->QueryInterface(kIID_I_SchemaStorable));
  return dynamic_cast<I_SchemaStorable_Impl*>(face);
}

bool IsXmlAttributeName(String const& name) {
  if (name.isEmpty()) return false;
  std::u16string document = u"<a ";
  document += View(name);
  document += u"=\"\"/>";
  XML_Parser const parser = XML_ParserCreate("UTF-16LE");
  if (!parser) throw xInsufficientError(ERR_INSUFFICIENT_RESOURCES);
  NameProbe probe;
  XML_SetUserData(parser, &probe);
  XML_SetStartElementHandler(parser, OnProbeStart);
  std::string bytes;
  for (char16_t unit : document) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  XML_Status const status = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
  XML_ParserFree(parser);
  return status == XML_STATUS_OK && probe.mAttributes == 1 && probe.mName == Utf8(name);
}

void CheckCustomProperties(I_Unknown const* object) {
  I_SchemaStorable_Impl const* storable = SchemaStorableOf(object);
  if (!storable) return;
  smart_ptr<I_PropertyContainer> const properties = storable->get_SchemaProperties();
  for (uint32_t i = 1; properties && i <= properties->get_Count(); ++i) {
    smart_ptr<I_Property> const property = properties->get_Property(i);
    String value;
    if (!property || !CustomPropertyText(*property, value)) continue;
    if (!IsXmlAttributeName(property->get_Name())) Refuse("name that is no XML name", property->get_Name());
    if (std::optional<ESchemaKind> const kind = storable->get_SchemaKind())
      if (CatalogueRowOfName(*kind, View(property->get_Name())))
        Refuse("named like an attribute of its object", property->get_Name());
    if (!FitsAttribute(value)) Refuse("value with a character XML cannot hold", property->get_Name());
  }
}

void WriteCustomProperties(Dumper_XML& dumper, I_Unknown const* object) {
  I_SchemaStorable_Impl const* storable = SchemaStorableOf(object);
  if (!storable) return;
  CheckCustomProperties(object);
  smart_ptr<I_PropertyContainer> const properties = storable->get_SchemaProperties();
  for (uint32_t i = 1; properties && i <= properties->get_Count(); ++i) {
    smart_ptr<I_Property> const property = properties->get_Property(i);
    String value;
    if (!property || !CustomPropertyText(*property, value)) continue;
    dumper.WriteIndent();
    dumper.WriteAscii("<CustomProperty ");
    dumper.Write(property->get_Name());
    dumper.WriteAscii("=\"");
    dumper.Write(XmlEscaped(value));
    dumper.WriteAscii("\">");
    dumper.WriteNewLine();
    dumper.WriteIndent();
    dumper.WriteAscii("</CustomProperty>");
    dumper.WriteNewLine();
  }
}

void AddCustomProperty(Dumper_XML& dumper, I_Unknown* object, String const& name, String const& value) {
  I_SchemaStorable_Impl* const storable = SchemaStorableOf(object);
  if (!storable) return;
  if (std::optional<ESchemaKind> const kind = storable->get_SchemaKind())
    if (CatalogueRowOfName(*kind, View(name))) {
      String message(u"the custom property ");
      message += name;
      message += u" names an attribute of its object";
      dumper.ThrowAtCurrentPlace(message);
    }
  storable->ThrowIfSchemaReadOnly();
  smart_ptr<StoredProperty> property(new StoredProperty(name));
  property->put_String(value);
  storable->get_SchemaProperties()->Add(smart_ptr<I_Property>(property.get()));
  if (!storable->get_IsStored() || !storable->get_IsPersistent()) return;
  smart_ptr<I_Schema> const schema = storable->get_SchemaContainer();
  if (static_cast<size_t>(value.length()) > StoredProperty::kMaxShortValue)
    schema->WriteLongText(*storable, name, value);
  else
    schema->WriteString(*storable, name, &value);
}

}  // namespace tqr
