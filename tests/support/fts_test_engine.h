// Test support: a small full-text engine. It keeps each index as one file
// "docs" in the table's embedded full-text store under the index's
// namespace (u32 document count, then per document its u32 RecID, u32 pair
// count and per pair a u32-length key and a u32-length text, all
// little-endian), notes every call it gets in a shared log, and fails the
// calls it is told to. A search answers the records one of whose texts holds
// the query as a substring, in RecID order.
//
// The log's lines: "normalize <analyzer>/<language>", "runtime <id>",
// "open <id>", "refresh <id>", "empty <id>", "build <id>" and, once its
// file is written, "built <id>", "add <id>:<rec>",
// "update <id>:<rec>", "delete <id>:<rec>", "commit <id>",
// "search <id>:<query>", "match <id>", "close <id>".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zkernel/catalog/fulltext/fts_embedded_store.h"
#include "zkernel/catalog/fulltext/fts_extension.h"
#include "zkernel/catalog/fulltext/fts_identifiers.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/array_set.h"

namespace tqr::test {

// The documents of one index: RecID to its texts, in field order.
using FtsTestDocuments = std::map<uint32_t, std::vector<std::string>>;

class FtsTestEngine final : public UnknownImpl<I_FtsExtension> {
 public:
  enum class Failure { kStandard, kKernel };

  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{kIID_Unknown, 0}, {0, 0}};
    return kTable;
  }

  // A call whose log line begins with `prefix` throws, `times` times (-1:
  // always): a std::runtime_error, or an xIndexError of the engine's own.
  void FailOn(std::string prefix, Failure failure = Failure::kStandard, int times = -1) {
    mFailures.push_back({std::move(prefix), failure, times});
  }
  void ClearFailures() { mFailures.clear(); }
  std::vector<std::string>& Log() { return mLog; }
  // The log lines that begin with the prefix.
  std::vector<std::string> Calls(std::string_view prefix) const {
    std::vector<std::string> calls;
    for (std::string const& line : mLog)
      if (line.starts_with(prefix)) calls.push_back(line);
    return calls;
  }

  FtsAnalyzerPolicy NormalizeAnalyzerPolicy(FtsAnalyzerPolicy policy) override {
    Note("normalize " + policy.mAnalyzer + "/" + policy.mLanguage);
    if (policy.mAnalyzer != "icu" && policy.mAnalyzer != "words")
      throw std::invalid_argument("unknown analyzer " + policy.mAnalyzer);
    if (policy.mLanguage.empty()) policy.mLanguage = "root";
    return policy;
  }

  std::unique_ptr<FtsStorageRuntimeContract> OpenIndexRuntime(smart_ptr<I_Storage> storage,
                                                              uint64_t storageId, FtsAnalyzerPolicy policy,
                                                              FtsManifestState* state) override {
    Note("runtime " + std::to_string(storageId));
    return std::make_unique<Runtime>(*this, std::move(storage), storageId, std::move(policy), state);
  }

  // What the index's file holds now, read through the state given.
  static FtsTestDocuments ReadIndex(smart_ptr<I_Storage> storage, uint64_t storageId,
                                    FtsManifestState* state) {
    FtsEmbeddedStore store(std::move(storage), MakeFtsStorageNamespace(storageId), state);
    if (!store.Exists(kFile)) return {};
    return Decode(store.Read(kFile));
  }

  static constexpr char kFile[] = "docs";

 private:
  struct FailureRule {
    std::string prefix;
    Failure failure;
    int times;
  };

  void Note(std::string line) {
    mLog.push_back(line);
    for (FailureRule& rule : mFailures) {
      if (rule.times == 0 || !line.starts_with(rule.prefix)) continue;
      if (rule.times > 0) --rule.times;
      if (rule.failure == Failure::kKernel) throw xIndexError(ERR_INDEX_FTS_CREATE_WRITER_FAILED);
      throw std::runtime_error("engine refused " + line);
    }
  }

  static void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
  }
  static uint32_t GetU32(std::vector<uint8_t> const& in, size_t& at) {
    if (at + 4 > in.size()) throw std::runtime_error("index file cut short");
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | in[at + static_cast<size_t>(i)];
    at += 4;
    return value;
  }
  static std::string GetText(std::vector<uint8_t> const& in, size_t& at) {
    uint32_t const length = GetU32(in, at);
    if (at + length > in.size()) throw std::runtime_error("index file cut short");
    std::string text(reinterpret_cast<char const*>(in.data() + at), length);
    at += length;
    return text;
  }

  static std::vector<uint8_t> Encode(std::map<uint32_t, FtsDocument> const& documents) {
    std::vector<uint8_t> out;
    PutU32(out, static_cast<uint32_t>(documents.size()));
    for (auto const& [recId, document] : documents) {
      PutU32(out, recId);
      PutU32(out, static_cast<uint32_t>(document.size()));
      for (auto const& [key, text] : document) {
        PutU32(out, static_cast<uint32_t>(key.size()));
        out.insert(out.end(), key.begin(), key.end());
        PutU32(out, static_cast<uint32_t>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
      }
    }
    return out;
  }
  static std::map<uint32_t, FtsDocument> DecodeDocuments(std::vector<uint8_t> const& in) {
    std::map<uint32_t, FtsDocument> documents;
    size_t at = 0;
    uint32_t const count = in.empty() ? 0 : GetU32(in, at);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t const recId = GetU32(in, at);
      uint32_t const pairs = GetU32(in, at);
      FtsDocument document;
      for (uint32_t k = 0; k < pairs; ++k) {
        std::string key = GetText(in, at);
        std::string text = GetText(in, at);
        document.emplace_back(std::move(key), std::move(text));
      }
      documents[recId] = std::move(document);
    }
    return documents;
  }
  static FtsTestDocuments Decode(std::vector<uint8_t> const& in) {
    FtsTestDocuments texts;
    for (auto const& [recId, document] : DecodeDocuments(in))
      for (auto const& pair : document) texts[recId].push_back(pair.second);
    return texts;
  }

  class Runtime final : public FtsStorageRuntimeContract {
   public:
    Runtime(FtsTestEngine& engine, smart_ptr<I_Storage> storage, uint64_t storageId, FtsAnalyzerPolicy policy,
            FtsManifestState* state)
        : mEngine(engine),
          mStore(std::move(storage), MakeFtsStorageNamespace(storageId), state),
          mId(std::to_string(storageId)),
          mPolicy(std::move(policy)) {}
    ~Runtime() override { mEngine.mLog.push_back("close " + mId); }

    void CreateEmptyIndex() override {
      mEngine.Note("empty " + mId);
      mDocuments.clear();
      Save();
    }
    void OpenIndex() override {
      mEngine.Note("open " + mId);
      Load();
    }
    void BuildIndex(FtsIndexFields const* fields) override {
      mEngine.Note("build " + mId);
      mDocuments.clear();
      if (fields && !fields->empty()) {
        // The stored values, read past the table's record buffer: a build
        // may run in the middle of a record operation that still uses it.
        smart_ptr<I_Table> table = fields->front()->get_Table();
        auto* kernel = static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId));
        for (uint32_t recID = 1; recID <= kernel->get_PhysicalRecordCount(); ++recID) {
          if (!kernel->get_RecordExists(recID)) continue;
          FtsDocument document;
          for (smart_ptr<I_Field> const& field : *fields) {
            smart_ptr<I_Value> value = field->get_Value()->Clone(false);
            static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx))->ReadValueInto(recID, *value);
            document.emplace_back(
                MakeFtsFieldName(field->get_ID()),
                value->get_IsNull() ? std::string() : FtsValueText(value, field->get_Name()));
          }
          mDocuments[recID] = std::move(document);
        }
      }
      Save();
      mEngine.Note("built " + mId);
    }
    void AddDocument(uint32_t recID, FtsDocument const& document) override {
      mEngine.Note("add " + mId + ":" + std::to_string(recID));
      mDocuments[recID] = document;
    }
    void UpdateDocument(uint32_t recID, FtsDocument const& document) override {
      mEngine.Note("update " + mId + ":" + std::to_string(recID));
      mDocuments[recID] = document;
    }
    void DeleteDocument(uint32_t recID) override {
      mEngine.Note("delete " + mId + ":" + std::to_string(recID));
      mDocuments.erase(recID);
    }
    void CommitChanges(int32_t /*flags*/) override {
      mEngine.Note("commit " + mId);
      Save();
    }
    void SearchIndex(FtsSearchResult& result, char const* query, size_t queryLength, int32_t limit,
                     std::vector<FtsSearchFieldSpec> const& /*fields*/) override {
      std::string const wanted(query ? query : "", query ? queryLength : 0);
      mEngine.Note("search " + mId + ":" + wanted);
      for (auto const& [recId, document] : mDocuments) {
        if (limit > 0 && result.size() >= static_cast<size_t>(limit)) break;
        for (auto const& pair : document)
          if (pair.second.find(wanted) != std::string::npos) {
            result.push_back(FtsSearchHit{recId, 1.0});
            break;
          }
      }
    }
    smart_ptr<I_Set> MatchRecords(std::string_view query, std::vector<FtsSearchFieldSpec> const& fields,
                                  I_Set const* candidates) override {
      mEngine.Note("match " + mId);
      FtsSearchResult hits;
      SearchIndex(hits, query.data(), query.size(), -1, fields);
      smart_ptr<ArraySet> set(new ArraySet(static_cast<uint32_t>(hits.size())));
      for (FtsSearchHit const& hit : hits)
        if (!candidates || candidates->Include(hit.mRecID)) set->Append(hit.mRecID);
      return set->get_Count() == 0 ? nullptr : smart_ptr<I_Set>(set.get());
    }
    void RefreshIndex() override {
      mEngine.Note("refresh " + mId);
      Load();
    }

   private:
    void Save() { mStore.Write(kFile, Encode(mDocuments)); }
    void Load() {
      mDocuments = mStore.Exists(kFile) ? DecodeDocuments(mStore.Read(kFile)) : decltype(mDocuments){};
    }

    FtsTestEngine& mEngine;
    FtsEmbeddedStore mStore;
    std::string mId;
    FtsAnalyzerPolicy mPolicy;
    std::map<uint32_t, FtsDocument> mDocuments;
  };

  std::vector<std::string> mLog;
  std::vector<FailureRule> mFailures;
};

// Installs an engine for one test and puts the one before back.
class InstalledFtsEngine {
 public:
  InstalledFtsEngine() : mEngine(new FtsTestEngine()), mBefore(GetFtsExtension()) {
    SetFtsExtension(smart_ptr<I_FtsExtension>(mEngine.get()));
  }
  ~InstalledFtsEngine() { SetFtsExtension(mBefore); }
  InstalledFtsEngine(InstalledFtsEngine const&) = delete;
  InstalledFtsEngine& operator=(InstalledFtsEngine const&) = delete;

  FtsTestEngine& operator*() const { return *mEngine; }
  FtsTestEngine* operator->() const { return mEngine.get(); }

 private:
  smart_ptr<FtsTestEngine> mEngine;
  smart_ptr<I_FtsExtension> mBefore;
};

// No engine for one test, whatever was installed before.
class NoFtsEngine {
 public:
  NoFtsEngine() : mBefore(GetFtsExtension()) { SetFtsExtension(nullptr); }
  ~NoFtsEngine() { SetFtsExtension(mBefore); }
  NoFtsEngine(NoFtsEngine const&) = delete;
  NoFtsEngine& operator=(NoFtsEngine const&) = delete;

 private:
  smart_ptr<I_FtsExtension> mBefore;
};

}  // namespace tqr::test
