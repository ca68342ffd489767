// The full-text catalog's reader, writer and checks (layout in
// fts_catalog.h).
#include "zkernel/catalog/fulltext/fts_catalog.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "zkernel/catalog/fulltext/fts_embedded_store.h"
#include "zkernel/catalog/fulltext/fts_identifiers.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_field.h"

namespace tqr {
namespace {

using Definition = FtsCatalog::Definition;

constexpr uint8_t kMagic[4] = {'Z', 'F', 'T', 'C'};
constexpr uint8_t kVersion = 1;
constexpr size_t kHeaderBytes = 9;
constexpr size_t kFixedDefinitionBytes = 25;

// Reads the catalog's fields in order; each read that finds too few bytes
// left fails with the code of its field.
class Reader {
 public:
  explicit Reader(std::span<uint8_t const> bytes) : mBytes(bytes) {}

  size_t Remaining() const { return mBytes.size() - mOffset; }
  size_t Offset() const { return mOffset; }

  void Need(size_t count, uint32_t code) const {
    if (Remaining() < count) throw xIndexError(code);
  }
  uint8_t U8(uint32_t code) {
    Need(1, code);
    return mBytes[mOffset++];
  }
  uint16_t U16(uint32_t code) {
    Need(2, code);
    uint16_t const value = static_cast<uint16_t>(mBytes[mOffset] | mBytes[mOffset + 1] << 8);
    mOffset += 2;
    return value;
  }
  uint32_t U32(uint32_t code) {
    Need(4, code);
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | mBytes[mOffset + static_cast<size_t>(i)];
    mOffset += 4;
    return value;
  }
  uint64_t U64(uint32_t code) {
    Need(8, code);
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | mBytes[mOffset + static_cast<size_t>(i)];
    mOffset += 8;
    return value;
  }
  // A length word and that many bytes, both under the same code.
  std::string Text(uint32_t code) {
    uint32_t const length = U32(code);
    Need(length, code);
    std::string text(reinterpret_cast<char const*>(mBytes.data() + mOffset), length);
    mOffset += length;
    return text;
  }

 private:
  std::span<uint8_t const> mBytes;
  size_t mOffset = 0;
};

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutText(std::vector<uint8_t>& out, std::string const& text) {
  PutU32(out, static_cast<uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

String IdText(uint64_t value) {
  String text;
  text.setULLong(value);
  return text;
}

// 0 and an id seen before in the list are refused.
void CheckFieldIds(std::vector<uint16_t> const& ids) {
  std::unordered_set<uint16_t> seen;
  for (uint16_t id : ids) {
    if (id == 0) throw xIndexError(ERR_INDEX_FTS_INVALID_FIELD_ID);
    if (!seen.insert(id).second)
      throw xIndexError(ERR_INDEX_FTS_CATALOG_DUPLICATE_FIELD_ID, IdText(id).c_str());
  }
}

void SortByName(std::vector<Definition>& definitions) {
  std::stable_sort(definitions.begin(), definitions.end(),
                   [](Definition const& a, Definition const& b) { return a.name < b.name; });
}

// The first pair (i, j), i < j in list order, with equal storage ids or
// names equal without regard to case, as a walk over every pair would meet
// it; refused by the first of the two rules that the pair breaks.
void CheckPairs(std::vector<Definition> const& definitions) {
  size_t const count = definitions.size();
  constexpr size_t kNone = std::numeric_limits<size_t>::max();
  std::vector<size_t> next(count, kNone);
  std::unordered_map<uint64_t, size_t> laterOfId;
  for (size_t i = count; i-- > 0;) {
    if (auto const found = laterOfId.find(definitions[i].storageId); found != laterOfId.end())
      next[i] = found->second;
    laterOfId[definitions[i].storageId] = i;
  }
  // Names equal without regard to case sort next to each other.
  std::vector<String> names;
  names.reserve(count);
  for (Definition const& definition : definitions) names.push_back(FtsTextOfUtf8(definition.name));
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&names](size_t a, size_t b) { return names[a].caseCompare(names[b], 0) < 0; });
  for (size_t k = 0; k + 1 < count; ++k) {
    size_t const a = order[k];
    size_t const b = order[k + 1];
    if (names[a].caseCompare(names[b], 0) != 0) continue;
    // Within a run the stable sort keeps list order: b is the next of a.
    next[a] = std::min(next[a], b);
  }
  for (size_t i = 0; i < count; ++i) {
    if (next[i] == kNone) continue;
    if (definitions[i].storageId == definitions[next[i]].storageId)
      throw xIndexError(ERR_INDEX_FTS_CATALOG_DUPLICATE_STORAGE_ID);
    throw xIndexError(ERR_INDEX_FTS_CATALOG_NOT_UNIQUE_INDEX_NAME, names[i].c_str());
  }
}

std::vector<uint16_t> SortedIds(std::vector<uint16_t> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The first definition of the name, without regard to case.
Definition* FindByName(std::vector<Definition>& definitions, std::string const& name) {
  if (name.empty()) throw xIndexError(ERR_INDEX_FTS_EMPTY_INDEX_NAME);
  for (Definition& definition : definitions)
    if (FtsNamesEqualNoCase(definition.name, name)) return &definition;
  throw xIndexError(ERR_INDEX_FTS_CATALOG_INDEX_NAME_NOT_FOUND, FtsTextOfUtf8(name).c_str());
}

}  // namespace

void ValidateFtsDefinitions(std::vector<Definition>& definitions) {
  for (Definition const& definition : definitions) {
    CheckFieldIds(definition.fieldIds);
    if (definition.storageId == 0 || definition.name.empty() || definition.analyzer.empty() ||
        definition.language.empty() || definition.fieldIds.empty())
      throw xIndexError(ERR_INDEX_FTS_CATALOG_INVALID_DEFINITION);
  }
  SortByName(definitions);
  CheckPairs(definitions);
}

std::vector<uint8_t> MakeFtsCatalogData(std::vector<Definition> definitions) {
  ValidateFtsDefinitions(definitions);
  size_t size = kHeaderBytes;
  for (Definition const& definition : definitions) {
    size += kFixedDefinitionBytes + definition.name.size() + definition.analyzer.size() +
            definition.language.size() + 2 * definition.fieldIds.size();
    if (size > kFtsCatalogMaxBytes) throw xIndexError(ERR_INDEX_FTS_CATALOG_TOO_LARGE);
  }
  std::vector<uint8_t> out;
  out.reserve(size);
  out.insert(out.end(), std::begin(kMagic), std::end(kMagic));
  out.push_back(kVersion);
  PutU32(out, static_cast<uint32_t>(definitions.size()));
  for (Definition const& definition : definitions) {
    for (int shift = 0; shift < 64; shift += 8)
      out.push_back(static_cast<uint8_t>(definition.storageId >> shift));
    out.push_back(definition.needsRebuild ? 1 : 0);
    PutText(out, definition.name);
    PutText(out, definition.analyzer);
    PutText(out, definition.language);
    PutU32(out, static_cast<uint32_t>(definition.fieldIds.size()));
    for (uint16_t id : definition.fieldIds) {
      out.push_back(static_cast<uint8_t>(id));
      out.push_back(static_cast<uint8_t>(id >> 8));
    }
  }
  return out;
}

std::vector<Definition> ParseFtsCatalogData(std::span<uint8_t const> bytes) {
  if (bytes.size() < 5 || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin()))
    throw xIndexError(ERR_INDEX_FTS_CATALOG_INVALID_HEADER);
  if (bytes[4] != kVersion) throw xIndexError(ERR_INDEX_FTS_CATALOG_UNSUPPORTED_VERSION);
  Reader in(bytes.subspan(5));
  uint32_t const count = in.U32(ERR_INDEX_FTS_CATALOG_DEFINITION_COUNT);
  std::vector<Definition> definitions;
  // A definition takes at least its fixed bytes: no more can be in the file.
  definitions.reserve(std::min<size_t>(count, in.Remaining() / kFixedDefinitionBytes));
  for (uint32_t i = 0; i < count; ++i) {
    Definition definition;
    definition.storageId = in.U64(ERR_INDEX_FTS_INVALID_STORAGE_ID);
    uint8_t const state = in.U8(ERR_INDEX_FTS_CATALOG_INVALID_STATE);
    if (state > 1) throw xIndexError(ERR_INDEX_FTS_CATALOG_INVALID_STATE);
    definition.needsRebuild = state == 1;
    definition.name = in.Text(ERR_INDEX_FTS_CATALOG_INVALID_NAME);
    definition.analyzer = in.Text(ERR_INDEX_FTS_CATALOG_INVALID_ANALYZER);
    definition.language = in.Text(ERR_INDEX_FTS_INVALID_LANGUAGE);
    uint32_t const fields = in.U32(ERR_INDEX_FTS_CATALOG_FIELD_COUNT);
    definition.fieldIds.reserve(std::min<size_t>(fields, in.Remaining() / 2));
    for (uint32_t k = 0; k < fields; ++k)
      definition.fieldIds.push_back(in.U16(ERR_INDEX_FTS_INVALID_FIELD_ID));
    definitions.push_back(std::move(definition));
  }
  if (in.Remaining() != 0) throw xIndexError(ERR_INDEX_FTS_CATALOG_TRAILING_DATA);
  ValidateFtsDefinitions(definitions);
  return definitions;
}

// ---- the catalog of a table storage

FtsCatalog::FtsCatalog(smart_ptr<I_Storage> storage)
    : FtsCatalog(storage, ResolveTableManifestState(storage.get())) {}

FtsCatalog::FtsCatalog(smart_ptr<I_Storage> storage, FtsManifestState* state)
    : mStorage(std::move(storage)), mState(state) {
  if (!mStorage) throw xInternalError(ERR_INTERNAL_ERROR, "FTS catalog: no table storage");
}

std::vector<Definition> FtsCatalog::LoadEntries() const {
  FtsEmbeddedStore store(mStorage, "", mState);
  if (!store.Exists(kFtsCatalogFileName)) return {};
  // Its length is checked before anything is read.
  if (store.Length(kFtsCatalogFileName) > kFtsCatalogMaxBytes)
    throw xIndexError(ERR_INDEX_FTS_CATALOG_TOO_LARGE);
  std::vector<uint8_t> const bytes = store.Read(kFtsCatalogFileName);
  return ParseFtsCatalogData(bytes);
}

void FtsCatalog::SaveEntries(std::vector<Definition> const& definitions) const {
  if (definitions.empty()) {
    FtsEmbeddedStore store(mStorage, "", mState);
    store.Remove(kFtsCatalogFileName);
    return;
  }
  std::vector<uint8_t> const bytes = MakeFtsCatalogData(definitions);
  FtsEmbeddedStore store(mStorage, "", mState);
  store.Write(kFtsCatalogFileName, bytes);
}

Definition FtsCatalog::AddDefinition(Definition definition) const {
  CheckFieldIds(definition.fieldIds);
  if (definition.fieldIds.empty()) throw xIndexError(ERR_INDEX_FTS_CATALOG_ZERO_FIELD_IDS);
  if (definition.name.empty()) throw xIndexError(ERR_INDEX_FTS_EMPTY_INDEX_NAME);
  if (definition.analyzer.empty() || definition.language.empty())
    throw xIndexError(ERR_INDEX_FTS_CATALOG_INVALID_ANALYZER);
  std::vector<Definition> definitions = LoadEntries();
  if (definition.storageId == 0) {
    uint64_t largest = 0;
    for (Definition const& known : definitions) largest = std::max(largest, known.storageId);
    if (largest == std::numeric_limits<uint64_t>::max())
      throw xIndexError(ERR_INDEX_FTS_CATALOG_STORAGE_ID_LIMIT_REACHED);
    definition.storageId = largest + 1;
  }
  std::vector<uint16_t> const fields = SortedIds(definition.fieldIds);
  for (Definition const& known : definitions) {
    if (FtsNamesEqualNoCase(known.name, definition.name))
      throw xIndexError(ERR_INDEX_FTS_CATALOG_NOT_UNIQUE_INDEX_NAME, FtsTextOfUtf8(definition.name).c_str());
    if (known.storageId == definition.storageId)
      throw xIndexError(ERR_INDEX_FTS_CATALOG_DUPLICATE_STORAGE_ID);
    if (SortedIds(known.fieldIds) == fields) throw xIndexError(ERR_INDEX_FTS_CATALOG_NOT_UNIQUE_FIELD_SET);
  }
  definitions.push_back(definition);
  SaveEntries(definitions);
  return definition;
}

void FtsCatalog::RemoveDefinition(std::string const& name) const {
  if (name.empty()) throw xIndexError(ERR_INDEX_FTS_EMPTY_INDEX_NAME);
  std::vector<Definition> definitions = LoadEntries();
  std::erase_if(definitions,
                [&name](Definition const& known) { return FtsNamesEqualNoCase(known.name, name); });
  SaveEntries(definitions);
}

void FtsCatalog::SetDefinitionState(std::string const& name, bool needsRebuild) const {
  std::vector<Definition> definitions = LoadEntries();
  Definition* definition = FindByName(definitions, name);
  if (definition->needsRebuild == needsRebuild) return;
  definition->needsRebuild = needsRebuild;
  SaveEntries(definitions);
}

void FtsCatalog::MarkDefinitionsStale(std::vector<std::string> const& names) const {
  std::vector<Definition> definitions = LoadEntries();
  bool changed = false;
  for (std::string const& name : names) {
    Definition* definition = FindByName(definitions, name);
    if (definition->needsRebuild) continue;
    definition->needsRebuild = true;
    changed = true;
  }
  if (changed) SaveEntries(definitions);
}

// ---- looking an index up across a database

std::optional<FtsIndexCatalogRef> FindFtsIndexCatalogRef(I_Database* database, std::string const& name) {
  if (!database) return std::nullopt;
  for (uint32_t position = 1; position <= database->get_TableCount(); ++position) {
    smart_ptr<I_Table> const table = database->get_Table(position);
    auto* kernel = table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
    smart_ptr<I_Storage> storage = kernel ? kernel->get_TableStorage() : nullptr;
    if (!storage) continue;
    for (Definition const& definition : FtsCatalog(storage).LoadEntries())
      if (FtsNamesEqualNoCase(definition.name, name))
        return FtsIndexCatalogRef{smart_ptr<I_TableEx>(kernel), definition};
  }
  return std::nullopt;
}

String MakeFtsIndexFieldList(FtsIndexCatalogRef const& ref) {
  String list;
  if (!ref.table) return list;
  bool first = true;
  for (uint16_t id : ref.definition.fieldIds) {
    smart_ptr<I_Field> const field = ref.table->GetFieldByID(id);
    if (!field) continue;
    if (!first) list += u", ";
    list += field->get_Name();
    first = false;
  }
  return list;
}

}  // namespace tqr
