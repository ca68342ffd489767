#include "zshared/values/documents/xml_document.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>

#include "zshared/values/approximate/value_double.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/standard_factories.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

namespace {

bool IsTrueText(char const* text) {
  return text[0] != 0 && std::strchr("1tTyY", text[0]) != nullptr;
}

smart_ptr<I_Value> CellValue(pugi::xml_node cell) {
  char const* type = cell.attribute("Type").value();
  pugi::xml_text text = cell.text();
  smart_ptr<I_Value> value;
  if (strcasecmp(type, "bool") == 0) {
    value = CreateValueBoolean(false, nullptr, nullptr);
    value->put_Boolean(IsTrueText(text.get()));
  } else if (strcasecmp(type, "null") == 0) {
    value = CreateValueBoolean(true, nullptr, nullptr);
    value->put_IsNull(true);
  } else if (strcasecmp(type, "integer") == 0) {
    value = CreateValueLLong(false, nullptr, nullptr);
    value->put_LLong(text.as_llong(0));
  } else if (strcasecmp(type, "float") == 0) {
    value = new Value_double();
    value->put_Double(std::strtod(text.get(), nullptr));
  } else {
    // A default string value has no room for text: size it to the cell.
    char const* bytes = text.get();
    value = new Value_string(String(bytes).length(), nullptr);
    value->put_String(bytes, static_cast<char const*>(nullptr));
  }
  return value;
}

}  // namespace

XML::XML(String const& text) : mDocument(std::make_shared<pugi::xml_document>()) {
  char const* bytes = text.isEmpty() ? nullptr : text.getBufferA();
  if (bytes == nullptr) bytes = "";
  pugi::xml_parse_result const result =
      mDocument->load_buffer(bytes, std::strlen(bytes), pugi::parse_default, pugi::encoding_auto);
  if (!result) mErrorText = String(result.description());
}

XML::~XML() = default;

String XML::get_Value(char const* xpath) const {
  if (!mDocument) return String();
  pugi::xpath_node const first = mDocument->select_nodes(xpath).first();
  pugi::xml_node const node = first.node();
  if (!node || first.attribute()) return String();
  char const* value = node.first_child().value();
  return value[0] != 0 ? String(value) : String();
}

XmlValueMatrix XML::get_Matrix(char const* xpath) const {
  if (!mDocument) return nullptr;
  XmlValueMatrix rows;
  for (pugi::xpath_node const& selected : mDocument->select_nodes(xpath)) {
    if (selected.attribute() || !selected.node()) continue;
    for (pugi::xml_node row : selected.node().children()) {
      XmlValueRow cells(new ArrayOfSmartPtrs<smart_ptr<I_Value>>());
      for (pugi::xml_node cell : row.children()) cells->AddItem(CellValue(cell));
      if (!rows) rows = new ArrayOfSmartPtrs<XmlValueRow>();
      rows->AddItem(cells);
    }
  }
  return rows;
}

}  // namespace tqr
