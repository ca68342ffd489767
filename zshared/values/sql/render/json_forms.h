// The JSON forms of the cursor renderings: a column name, and the value of
// one cell. Every form is one complete JSON value, whatever the name or the
// value holds.
//
// Cells: NULL is null; Boolean true or false; dates, times, strings,
// varchars and texts (with the native forms also enumerations and user
// types) a JSON string of their text; fixed and variable binaries a string
// of the Base64 of their bytes; Variants and Arrays their JSON literal; JSON
// values their text when it is one whole JSON document. Any other value is
// written bare when its text is a JSON number (padding included), and a
// floating-point value that is not finite as null, JSON having no literal
// for it. Any other text, and a literal or document that does not come out
// whole, is written as a JSON string of the value's text.
#pragma once

#include <cstdint>

namespace tqr {
class I_Field;
class I_Value;
class String;
}  // namespace tqr

namespace tqr::zsql {

// The type codes that only native cursors write as strings.
enum class EJsonForms { kEngine, kNative };

void AppendJsonString(const String& text, String& out);
void AppendJsonBase64(const char* bytes, uint32_t length, String& out);
// `type` is the cell's type code (the field's for native cursors); a null
// value is written as null.
void AppendJsonCell(uint32_t type, const I_Value* value, EJsonForms forms, String& out);
// The current value of a native field in the native forms; BLOB-like fields
// (BLOB, Picture, Sound, Movie) give the Base64 of their whole data.
void AppendJsonFieldCell(I_Field* field, String& out);

// True for text in the JSON number grammar, -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?,
// with JSON white space around it allowed (value texts may be padded).
bool IsJsonNumber(const String& text);
// True when the whole text is one JSON value with nothing but white space
// around it, in JSON's own grammar: no control character but white space
// between tokens, none inside strings, numbers as IsJsonNumber reads them.
bool IsJsonDocument(const String& text);

}  // namespace tqr::zsql
