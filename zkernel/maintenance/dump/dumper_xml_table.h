// The XML dump of one table: a BaseObject document around the table's
// elements (dumpable_xml_table.h), in the encoding's signature first:
//
//   <BaseObject>                   line break
//     BaseObjectDesc               with the content kinds 1 and 2
//     BaseObjectData               with the content kinds 2 and 3
//   </BaseObject>                  no line break after it
//
// There is no XML declaration. Indentation (one tab a level) and line
// breaks (CR LF for Default and Windows, LF for Mac and Unix) only in a
// formatted dump. Loading goes into the given table, which is not created:
// BaseObjectDesc adds the fields it does not have yet and its stores,
// BaseObjectData adds records and the pairs of its stores; every other
// element of the document level is ignored.
#pragma once

#include "zkernel/maintenance/dump/dumper_xml.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {

class Dumper_XML_Table final : public Dumper_XML {
 public:
  using Dumper_XML::Dumper_XML;

  // The dumpable must be a table element: ERR_INTERNAL_INVALID_PARAMETER.
  void DoDump(smart_ptr<I_Dumpable> dumpable) override;
  void OnDocumentStart(std::u16string_view name, XmlAttributes const& attributes) override;
};

// The refusals of a table's XML dump of the content that need no file: an
// unknown encoding, and what the dump cannot carry. The database makes them
// before it makes the file, so that a refused dump leaves a file at the
// location as it was.
void CheckXmlTableDump(I_Table& table, String const& encoding, EDumpData content);
// The database's table dump of the XML format: the iterator is over a new,
// empty file; and its load, from an iterator over the dump.
void DumpXmlTable(I_Table& table, I_FileIterator& out, EDumpData content, bool formatted, OS_Type lineEnds,
                  String const& encoding);
void LoadXmlTableDump(I_Table& table, I_FileIterator& in, String const& encoding);

}  // namespace tqr
