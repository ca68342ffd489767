// The custom properties of a schema object (a table, a field, a key-value
// store) in an XML dump: the user's named properties of the object's
// schema-storage face, one element each, by position.
//
//   <CustomProperty name="value">      the property's name as the attribute's
//   </CustomProperty>                  name, its value (booleans 0 or 1,
//                                      integers decimal, texts as they are)
//                                      escaped; both lines at one level
//
// Properties with no text form (objects, collections) are not written, as
// they are not stored either. A name that is no XML attribute name, or a
// value holding a character an attribute cannot carry (a control character
// other than tab, LF and CR, a lone surrogate, U+FFFE, U+FFFF), would make
// a document that cannot be read back: the dump is refused before anything
// is written (xFeatureError).
//
// Loading adds a stored property of the name with the value to the object's
// properties and to its schema when the object is stored. A name that is an
// attribute of the object's own kind in the schema (a table's "Name", say)
// would overwrite the object's definition: the loader refuses it with an
// xXMLParserError, and the dump refuses to write it.
#pragma once

#include "zkernel/maintenance/dump/dumper_xml.h"

namespace tqr {

class I_Property;
class I_SchemaStorable_Impl;

// The object's schema-storage mix-in; null for an object without one.
I_SchemaStorable_Impl* SchemaStorableOf(I_Unknown const* object);

// The property's value as stored: booleans 0 or 1, integers decimal, texts
// as they are; false for a property with no text form.
bool CustomPropertyText(I_Property const& property, String& text);
// xFeatureError for a property the dump cannot carry (see above).
void CheckCustomProperties(I_Unknown const* object);
// One CustomProperty element per property, at the dumper's level.
void WriteCustomProperties(Dumper_XML& dumper, I_Unknown const* object);
// The property given by a CustomProperty start tag's first attribute.
void AddCustomProperty(Dumper_XML& dumper, I_Unknown* object, String const& name, String const& value);

// Whether the text is one XML attribute name, as the parser takes it.
bool IsXmlAttributeName(String const& name);

}  // namespace tqr
