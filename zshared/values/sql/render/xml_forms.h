// The XML forms of the cursor renderings: a column name as an attribute
// value and as an element name, and the value of one cell.
#pragma once

#include <cstdint>

namespace tqr {
class I_Value;
class String;
}  // namespace tqr

namespace tqr::zsql {

// The text with ", &, <, > and control characters as references.
void AppendXmlText(const String& text, String& out);
// The text as one CDATA section, which a reader takes as it stands: it holds
// the text unescaped, closed and opened again where a "]]>" would end it. The
// control characters XML 1.0 forbids have no form there either and keep
// their references; a CR is a reference between two sections.
void AppendXmlCDataSection(const String& text, String& out);
// A column name as an element name. A name that is an XML name stays as it
// is; otherwise every character that may not stand where it stands (a colon
// included, which would name a namespace) is written "_x" + its code point in
// 4 (or, beyond U+FFFF, 6) upper-case hex digits + "_", as SQL maps
// identifiers to XML names. The empty name becomes "_".
void AppendXmlElementName(const String& name, String& out);
// NULL (or no value) is NULL; binaries are their hex dump between double
// quotes; any other value is its escaped text between double quotes.
void AppendXmlCell(const I_Value* value, String& out);

}  // namespace tqr::zsql
