// A small read-only view of an XML text: parsed once, it answers whether that
// worked and why not, the text at an XPath, and the children of the nodes at
// an XPath as a matrix of typed values. Malformed text never throws; an XPath
// that does not compile raises pugixml's XPath exception to the caller.
// Copies share the one parsed document.
#pragma once

#include <memory>

#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace pugi {
class xml_document;
}

namespace tqr {

class I_Value;

using XmlValueRow = smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>>;
using XmlValueMatrix = smart_ptr<ArrayOfSmartPtrs<XmlValueRow>>;

class XML {
 public:
  explicit XML(String const& text);
  XML(XML const& other) = default;
  XML& operator=(XML const& other) = default;
  ~XML();

  bool isValid() const { return mErrorText.isEmpty(); }
  String get_ErrorStr() const { return mErrorText; }

  // The text of the first child of the first node selected; empty when the
  // selection is empty, is an attribute, or has no such text.
  String get_Value(char const* xpath) const;
  // One row per child of each selected node, one value per child of a row,
  // typed by the cell's "Type" attribute; null when there is no row.
  XmlValueMatrix get_Matrix(char const* xpath) const;

 private:
  std::shared_ptr<pugi::xml_document> mDocument;
  String mErrorText;
};

}  // namespace tqr
