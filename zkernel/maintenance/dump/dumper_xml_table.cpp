#include "zkernel/maintenance/dump/dumper_xml_table.h"

#include "zkernel/maintenance/dump/dumpable_xml_table.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

void Dumper_XML_Table::DoDump(smart_ptr<I_Dumpable> dumpable) {
  auto* table = dynamic_cast<Dumpable_XML_Table*>(dumpable.get());
  if (!table)
    ::tqr::ThrowInternalError(ERR_INTERNAL_INVALID_PARAMETER, __FILE__, "tqr::Dumper_XML_Table::DoDump",
                              __LINE__, "Dumper_XML_Table::DoDump");
  WriteSignature();
  WriteIndent();
  WriteAscii("<BaseObject>");
  WriteNewLine();
  LevelInc();
  switch (get_Content()) {
    case kDumpStructureOnly:
      table->DumpDescription(*this);
      break;
    case kDumpStructureAndRecords:
      table->DumpDescription(*this);
      table->DumpUserData(*this);
      break;
    case kDumpRecordsOnly:
      table->DumpUserData(*this);
      break;
    default:
      break;
  }
  LevelDec();
  WriteAscii("</BaseObject>");
  FinishOutput();
}

void Dumper_XML_Table::OnDocumentStart(std::u16string_view name, XmlAttributes const&) {
  if (name != u"BaseObjectDesc" && name != u"BaseObjectData") return;
  auto* table = dynamic_cast<Dumpable_XML_Table*>(get_Dumpable().get());
  if (table) PushHandler(smart_ptr<Dumpable_XML>(table));
}

void CheckXmlTableDump(I_Table& table, String const& encoding, EDumpData content) {
  CheckDumpEncoding(encoding);
  smart_ptr<Dumpable_XML_Table>(new Dumpable_XML_Table(smart_ptr<I_Table>(&table)))
      ->ThrowIfNotCarried(content);
}

void DumpXmlTable(I_Table& table, I_FileIterator& out, EDumpData content, bool formatted, OS_Type lineEnds,
                  String const& encoding) {
  smart_ptr<Dumpable_XML_Table> dumpable(new Dumpable_XML_Table(smart_ptr<I_Table>(&table)));
  dumpable->ThrowIfNotCarried(content);
  smart_ptr<Dumper_XML_Table> dumper(
      new Dumper_XML_Table(smart_ptr<I_FileIterator>(&out), content, formatted, lineEnds, encoding));
  dumper->DoDump(smart_ptr<I_Dumpable>(dumpable.get()));
}

void LoadXmlTableDump(I_Table& table, I_FileIterator& in, String const& encoding) {
  smart_ptr<Dumpable_XML_Table> dumpable(new Dumpable_XML_Table(smart_ptr<I_Table>(&table)));
  smart_ptr<Dumper_XML_Table> dumper(new Dumper_XML_Table(smart_ptr<I_FileIterator>(&in), encoding));
  dumper->LoadDump(smart_ptr<I_Dumpable>(dumpable.get()));
}

}  // namespace tqr
