// The table's diagnose: its header counts, its fields (each field checks
// its own files and index pages), its links, its field indexes against the
// records, its compound and full-text indexes and, at the highest verbosity,
// its constraints. Each group of checks runs under its own catch, so that a
// damaged file is reported and the diagnose goes on with the next group.
#include <exception>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/base/reporting/diagnose_report.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/fulltext/fts_embedded_store.h"
#include "zkernel/catalog/fulltext/fts_extension.h"
#include "zkernel/catalog/fulltext/fts_identifiers.h"
#include "zkernel/catalog/links/link_faces.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/locations/path_policy.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/streams/file_stream.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/type_names.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

// The section of the table in the report.
constexpr int32_t kTableSection = 2;

// The action of every EXPLAIN entry the diagnose closes.
String const& DiagnoseAction() {
  static String const action(u"Diagnose");
  return action;
}

void Put(I_OStream* stream, String const& text) {
  if (stream) stream->put(text.c_str(), static_cast<int>(text.length()));
}

// Whether a check with the threshold prints: a report section is open (a
// stream and at least Low) and the verbosity reaches the threshold.
bool Prints(I_OStream* stream, EVerboseLevel verbosity, EVerboseLevel threshold) {
  return stream && verbosity >= kVerbose_Low && verbosity >= threshold;
}

// Runs one group of checks; a failure is written and makes the group false.
template <class F>
bool Guarded(I_OStream* stream, F&& checks) {
  try {
    return checks();
  } catch (xException const& error) {
    if (stream) {
      stream->put("Exception: ");
      Put(stream, error.get_ErrorString());
      stream->put("\n\n");
    }
  } catch (std::exception const&) {
    if (stream) stream->put("Unknown exception\n\n");
  }
  return false;
}

void PutKeyWarning(I_OStream* stream, char const* what, String const& name) {
  if (!stream) return;
  stream->put("Warning! Impossible to diagnose! No valid key provided for root-encrypted ");
  stream->put(what);
  stream->put(" \"");
  Put(stream, name);
  stream->put("\".\n");
}

bool KeyAvailable(I_Unknown const& object) {
  auto const* keyed =
      static_cast<I_EncryptableEx const*>(object.QueryInterface(I_EncryptableEx::kInterfaceId));
  return !keyed || keyed->get_IsKeyValid();
}

// The ids of a set, ascending; empty for none.
std::vector<uint32_t> IdsOf(I_Set const* set) {
  std::vector<uint32_t> ids;
  smart_ptr<I_SetIterator> walk = set ? set->MakeNewIterator() : nullptr;
  if (walk)
    for (bool more = walk->First(); more; more = walk->Next()) ids.push_back(**walk);
  return ids;
}

}  // namespace

bool Table::Diagnose(smart_ptr<I_Location> location, EVerboseLevel verbosity) {
  StGlobalEngineLock lock;
  return DiagnoseWithExplain(std::move(location), verbosity, nullptr);
}

bool Table::DiagnoseStream(I_OStream* stream, EVerboseLevel verbosity) {
  StGlobalEngineLock lock;
  return DiagnoseStreamWithExplain(stream, verbosity, nullptr);
}

bool Table::DiagnoseWithExplain(smart_ptr<I_Location> location, EVerboseLevel verbosity,
                                Node_Explain* explain) {
  if (!location) return DiagnoseStreamWithExplain(nullptr, verbosity, explain);
  // The report's path comes from the caller: it may lead only where callers may write.
  CheckCallerPath(location.get());
  smart_ptr<I_File> file = CreateOrOpenTextFile(location);
  smart_ptr<I_IStream> text(CreateTextStreamOnFile(file));
  smart_ptr<I_OStream> stream;
  if (text) stream = static_cast<I_OStream*>(text->QueryInterface(kIID_OStream));
  bool sound = false;
  try {
    sound = DiagnoseStreamWithExplain(stream.get(), verbosity, explain);
  } catch (...) {
    file->Close();
    throw;
  }
  stream = nullptr;
  text = nullptr;
  file->Close();
  return sound;
}

bool Table::DiagnoseStreamWithExplain(I_OStream* stream, EVerboseLevel verbosity, Node_Explain* explain) {
  if (mKind == kTblResultTable) return true;
  // The entries of the fields, indexes and constraints go below the table's.
  StExplainStep step(explain, String(u"Table"), mName, DiagnoseAction());
  Node_Explain* const entry = step.get();
  String title(u"Table: ");
  title += mName;
  DiagnoseReport report(smart_ptr<I_OStream>(stream), verbosity, kTableSection, title);
  if (!KeyAvailable(*static_cast<I_TableEx const*>(this))) {
    PutKeyWarning(stream, "table", mName);
    return true;
  }
  bool ok = Guarded(stream, [&] {
    bool sound = DiagnoseTableHeader(stream);
    for (uint16_t position = 1; position <= get_FieldCount(); ++position) {
      I_FieldEx* field = FieldEx(position);
      if (field) sound = field->DiagnoseToStream(stream, verbosity, entry) && sound;
      if (!sound && !stream) break;
    }
    return sound;
  });
  ok = Guarded(stream, [&] { return DiagnoseLinks(stream, verbosity); }) && ok;
  if (ok || stream) ok = Guarded(stream, [&] { return DiagnoseIndexes(stream, verbosity, entry); }) && ok;
  if (verbosity == kVerbose_VeryHigh && stream)
    for (smart_ptr<I_Constraint> const& constraint :
         std::vector<smart_ptr<I_Constraint>>(mConstraints.begin(), mConstraints.end())) {
      if (!ok) break;
      ok = constraint->Diagnose(stream, kVerbose_VeryHigh, entry);
    }
  report.mResult = ok ? 1 : 0;
  return ok;
}

bool Table::DiagnoseTableHeader(I_OStream* stream) {
  auto* storage = dynamic_cast<TableStorage_Separate*>(mStorage.get());
  if (!storage) return true;
  bool sound = true;
  uint32_t const count = storage->get_RecordCount();
  uint32_t const physical = storage->get_PhysicalRecordCount();
  if (count > physical) {
    if (stream) {
      stream->put("Error in TableHeader. Must be RecCount <= physicalRecordCount.\n");
      stream->put(" But we have RecCount = ").put(count).put(" and physicalRecordCount = ").put(physical);
      stream->put("\n\n");
    }
    sound = false;
  }
  smart_ptr<BitSet> records = storage->get_Records();
  uint32_t const bits = records ? records->get_Count() : 0;
  if (bits != count) {
    if (stream) {
      stream->put("Error. RecCount in TableHeaders must be equal to BitMap.RecCount.\n");
      stream->put("But we have RecCount = ").put(count).put(" and BitMap.RecCount = ").put(bits).put("\n\n");
    }
    sound = false;
  }
  // The bit map's file must hold a bit for every physical record.
  if (storage->get_IsOpen() && !storage->Diagnose(stream)) sound = false;
  return sound;
}

bool Table::DiagnoseLinks(I_OStream* stream, EVerboseLevel verbosity) {
  bool sound = true;
  I_Table const* self = this;
  for (uint32_t position = 1; position <= get_LinkCount(); ++position) {
    smart_ptr<I_Link> link = get_Link(position);
    if (!link || LinkTableOf(*link, 1).get() == self || LinkTableOf(*link, 2).get() == self) continue;
    sound = false;
    if (Prints(stream, verbosity, kVerbose_High)) {
      stream->put("Link ");
      Put(stream, LinkNameOf(*link));
      stream->put(" registered to this table but should not.\n");
    }
  }
  return sound;
}

bool Table::DiagnoseIndexes(I_OStream* stream, EVerboseLevel verbosity, Node_Explain* explain) {
  bool sound = true;
  for (uint16_t position = 1; position <= get_FieldCount(); ++position) {
    bool stop = false;
    sound = DiagnoseFieldIndex(position, stream, verbosity, stop, explain) && sound;
    if (stop) break;
  }
  sound = DiagnoseCompoundIndexes(stream, verbosity, explain) && sound;
  return DiagnoseFtsIndexes(stream, verbosity, explain) && sound;
}

bool Table::DiagnoseFieldIndex(uint16_t position, I_OStream* stream, EVerboseLevel verbosity, bool& stop,
                               Node_Explain* explain) {
  I_FieldEx* field = FieldEx(position);
  if (!field) return true;
  if (!KeyAvailable(*field)) {
    // Without a stream the field counts as unchecked, not as damaged.
    PutKeyWarning(stream, "field", field->get_Name());
    return true;
  }
  smart_ptr<I_FldStorage> storage = field->get_Storage();
  I_Index* index = storage && field->get_Indexed() ? storage->get_Index(false) : nullptr;
  if (!index) return true;
  String const& name = field->get_Name();
  StExplainStep step(explain, String(u"Table.Field.Index"), name, DiagnoseAction());
  bool sound = true;
  uint32_t const keys = index->get_KeyCount();
  uint32_t const records = get_RecordCount();
  if (keys != records) {
    sound = false;
    if (!Prints(stream, verbosity, kVerbose_Normal)) {
      stop = true;
      return false;
    }
    stream->put("Field: ");
    Put(stream, name);
    stream->put(". Index record count (").put(keys).put(") differ from field one (").put(records).put(").\n");
    if (index->get_IsUniqueIndex()) stream->put("Attention! It could be result of field unique violation.\n");
  }
  if (records == 0) return sound;
  uint32_t const physical = get_PhysicalRecordCount();
  // A range open above ends below the NaN keys of reals, as a search asks:
  // a real index's keys other than NULL are those that differ from a NaN.
  smart_ptr<BitSet> found;
  I_Value const* model = index->get_PageValue();
  if (model && model->get_Category() == VALUE_CATEGORY::Real) {
    smart_ptr<I_Value> nan = model->Clone(false);
    nan->put_Double(std::numeric_limits<double>::quiet_NaN());
    found = index->FindNotValue(*nan, physical);
  } else {
    // Ranges are counted objects: a search may hold the one it is given.
    smart_ptr<Range> everyKey(new Range());
    found = index->FindRange(*everyKey, physical);
  }
  // No set is an index that finds none of the records, not one left unchecked.
  uint32_t const indexed = found ? found->get_Count() : 0;
  smart_ptr<I_Set> expectedSet;
  // The storage, not the declaration, tells whether a record can read NULL:
  // a TEXT column declared NOT NULL keeps an empty text as NULL.
  if (field->get_Nullable() || (storage->get_Flags() & kFieldFlagNullable)) {
    expectedSet = field->FindNotNulls(nullptr, 0);
  } else {
    smart_ptr<I_RowSet> existing = SelectAllRecords();
    expectedSet = existing ? existing->get_Set() : nullptr;
  }
  uint32_t const expected = expectedSet ? expectedSet->get_Count() : 0;
  if (indexed < expected) {
    sound = false;
    if (!Prints(stream, verbosity, kVerbose_VeryHigh)) {
      stop = true;
      return false;
    }
    stream->put("Field: ");
    Put(stream, name);
    stream->put(". Index have ").put(expected - indexed).put(" missing records. Reindex to fix this.\n");
    for (uint32_t recID : IdsOf(expectedSet.get()))
      if (!found || recID > found->get_MaxValue() || !found->Include(recID)) stream->put(recID).put(" ");
    stream->put("\n");
    if (index->get_IsUniqueIndex())
      stream->put("Check the data to be really unique if reindex does not fix this.\n");
  } else if (expected < indexed) {
    sound = false;
    if (!Prints(stream, verbosity, kVerbose_VeryHigh)) {
      stop = true;
      return false;
    }
    stream->put("Field: ");
    Put(stream, name);
    stream->put(". Index have ").put(indexed - expected).put(" phantom records.\n");
  }
  return sound;
}

bool Table::DiagnoseCompoundIndexes(I_OStream* stream, EVerboseLevel verbosity, Node_Explain* explain) {
  bool sound = true;
  uint32_t const records = get_RecordCount();
  bool const open = Prints(stream, verbosity, kVerbose_Low);
  for (smart_ptr<I_Index> const& index : std::vector<smart_ptr<I_Index>>(mCompoundIndexes)) {
    auto* paged = dynamic_cast<Index_Imp*>(index.get());
    String const name = paged ? paged->get_Name() : index->get_IndexFileName();
    StExplainStep step(explain, String(u"Table.CompoundIndex"), name, DiagnoseAction());
    std::vector<String> fieldNames;
    bool keyed = true;
    for (uint32_t n = 1; paged && n <= paged->get_FieldCount(); ++n) {
      I_Field* field = paged->get_Field(n);
      if (!field) continue;
      fieldNames.push_back(field->get_Name());
      if (!KeyAvailable(*field)) {
        PutKeyWarning(stream, "field", field->get_Name());
        keyed = false;
        break;
      }
    }
    if (!keyed) continue;
    if (open) {
      stream->put("==========> CompoundIndex: ");
      Put(stream, name);
      stream->put("\n");
    }
    bool indexSound = index->Diagnose(stream, verbosity);
    uint32_t const keys = index->get_KeyCount();
    if (keys != records) {
      indexSound = false;
      if (Prints(stream, verbosity, kVerbose_Normal)) {
        stream->put("Compound Index: ");
        Put(stream, name);
        stream->put(". Index record count (")
            .put(keys)
            .put(") differ from table one (")
            .put(records)
            .put(").\n");
        if (index->get_IsUniqueIndex()) {
          stream->put("Attention! It could be result of data unique violation.\n");
          stream->put("Check the data in ");
          for (size_t i = 0; i < fieldNames.size(); ++i) {
            if (i != 0) stream->put(", ");
            Put(stream, fieldNames[i]);
          }
          stream->put(" to be really unique if reindex does not fix this.\n");
        }
      }
    }
    if (open) {
      stream->put(indexSound ? "All right! " : "Problems found! ");
      stream->put("( CompoundIndex: ");
      Put(stream, name);
      stream->put(" )\n\n");
    }
    sound = indexSound && sound;
  }
  return sound;
}

bool Table::DiagnoseFtsIndex(std::vector<FtsCatalog::Definition> const& definitions, size_t position,
                             I_OStream* stream, EVerboseLevel verbosity, Node_Explain* explain) {
  if (position >= definitions.size())
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "Table::DiagnoseFtsIndex");
  FtsCatalog::Definition const& definition = definitions[position];
  String const name = FtsTextOfUtf8(definition.name);
  StExplainStep const step(explain, String(u"Table.FtsIndex"), name, DiagnoseAction());
  bool const open = Prints(stream, verbosity, kVerbose_Low);
  bool const prints = Prints(stream, verbosity, kVerbose_Normal);
  auto lead = [&] {
    stream->put("FTS Index: ");
    Put(stream, name);
  };
  if (open) {
    stream->put("==========> FTS Index: ");
    Put(stream, name);
    stream->put("\n");
  }
  bool sound = true;
  // The first later index over the same fields, in the same order.
  for (size_t later = position + 1; later < definitions.size(); ++later) {
    if (definitions[later].fieldIds != definition.fieldIds) continue;
    sound = false;
    if (prints) {
      lead();
      stream->put(". Duplicate field set with FTS index ");
      Put(stream, FtsTextOfUtf8(definitions[later].name));
      stream->put(".\n");
    }
    break;
  }
  // The engine, when one is installed, must accept the analyzer policy.
  if (smart_ptr<I_FtsExtension> engine = GetFtsExtension()) {
    try {
      engine->NormalizeAnalyzerPolicy(FtsAnalyzerPolicy{definition.analyzer, definition.language});
    } catch (std::exception const& error) {
      sound = false;
      if (prints) {
        lead();
        stream->put(". Invalid analyzer policy: ");
        Put(stream, String(error.what(), -1, "UTF-8"));
        stream->put(".\n");
      }
    }
  }
  for (uint16_t id : definition.fieldIds) {
    I_Field* field = FindFieldByID(id);
    if (!field) {
      sound = false;
      if (prints) {
        lead();
        stream->put(". Field ID ").put(static_cast<uint32_t>(id)).put(" is not found in table.\n");
      }
      continue;
    }
    uint32_t const type = field->get_Type();
    if (IsFtsTextFieldType(type)) continue;
    sound = false;
    if (prints) {
      lead();
      stream->put(". Field ");
      Put(stream, field->get_Name());
      stream->put(" has type ");
      Put(stream, TypeCode2String(type, "en_US"));
      stream->put("; FTS supports only String, VarChar, and Text fields.\n");
    }
  }
  // The index's files, which a table with records must have.
  try {
    uint32_t files = 0;
    FtsEmbeddedStore(mStorage, MakeFtsStorageNamespace(definition.storageId))
        .Visit([&files](std::string const&) {
          ++files;
          return true;
        });
    if (files == 0 && get_RecordCount() != 0) {
      sound = false;
      if (prints) {
        lead();
        stream->put(". Physical FTS files are not found.\n");
      }
    }
  } catch (std::exception const& error) {
    sound = false;
    if (prints) {
      lead();
      stream->put(". Embedded files cannot be read: ");
      auto const* kernel = dynamic_cast<xException const*>(&error);
      Put(stream, kernel ? kernel->get_ErrorString() : String(error.what(), -1, "UTF-8"));
      stream->put("\n");
    }
  }
  if (open) {
    stream->put(sound ? "All right! " : "Problems found! ");
    stream->put("( FTS Index: ");
    Put(stream, name);
    stream->put(" )\n\n");
  }
  return sound;
}

bool Table::DiagnoseFtsIndexes(I_OStream* stream, EVerboseLevel verbosity, Node_Explain* explain) {
  if (!mStorage) return true;
  bool const prints = Prints(stream, verbosity, kVerbose_Normal);
  std::string manifest;
  if (!FtsEmbeddedStore::DiagnoseManifest(mStorage, manifest, verbosity)) {
    if (prints) Put(stream, FtsTextOfUtf8(manifest));
    return false;
  }
  std::vector<FtsCatalog::Definition> definitions;
  String problem;
  try {
    definitions = FtsCatalog(mStorage).LoadEntries();
  } catch (xException const& error) {
    problem = error.get_ErrorString();
  } catch (std::exception const& error) {
    problem = String(error.what(), -1, "UTF-8");
  }
  if (!problem.isEmpty()) {
    if (prints) {
      stream->put("FTS catalog for table ");
      Put(stream, mName);
      stream->put(" cannot be read: ");
      Put(stream, problem);
      stream->put("\n");
    }
    return false;
  }
  bool sound = true;
  for (size_t position = 0; position < definitions.size(); ++position)
    sound = DiagnoseFtsIndex(definitions, position, stream, verbosity, explain) && sound;
  return sound;
}

}  // namespace tqr
