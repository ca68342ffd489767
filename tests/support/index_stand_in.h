// An index kept in memory for tests of kinds that have no paged index yet
// (and of what callers do when an index fails): keys are
// clones of the key model compared by the value's own comparison, and the
// keys are written to the index's file on Flush and Close and read back on
// Open, so that an index survives closing its column.
//
// Index file image (native byte order; a test file only): u32 key count,
// then per key u32 record id, u8 NULL flag, u32 unit count n, n UTF-16
// units of the value's text.
#pragma once

#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "zkernel/access/indexes/i_index.h"
#include "zkernel/access/indexes/index_kinds.h"
#include "zkernel/storage/files/logical_file.h"
#include "zkernel/text/patterns/like_match.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/values/core/i_value.h"

namespace tqr::test {

class IndexStandIn final : public UnknownImpl<I_Index> {
 public:
  explicit IndexStandIn(IndexCreation const& creation)
      : mFile(new LogicalFile_Imp(creation.mFile, 1)),
        mName(creation.mName),
        mKind(creation.mKind),
        mOption(creation.mOption),
        mModel(creation.mKeyModel ? creation.mKeyModel->Clone(false) : nullptr) {}

  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{kInterfaceId, FaceOffset<I_Index>(this)}, {0, 0}};
    return kTable;
  }

  bool get_IsOpen() const override { return mFile->get_IsOpen(); }
  void Open() override {
    if (FailOpen) throw xIndexError(ERR_INDEX_ERROR, "the test index cannot be opened");
    mFile->Open();
    Load();
  }
  void Close() override {
    if (!mFile->get_IsOpen()) return;
    Save();
    mFile->Close();
  }
  uint64_t get_Size() const override { return mFile->get_IsOpen() ? mFile->get_Size() : 0; }
  bool get_IsUniqueIndex() const override {
    return mKind == kIndexKind_Unique || mKind == kIndexKind_UniqueString || mKind == kIndexKind_UniqueHash;
  }
  uint32_t get_CreationOption() const override { return mOption; }
  String const& get_IndexFileName() const override { return mName; }
  void AttachFieldView(I_Field* field) override { mView = field; }
  void ReleaseFieldView(I_Field*) override { mView = nullptr; }
  I_LogicalFile* get_LogicalFile() const override { return mFile.get(); }

  void InsertKey(I_Value const& value, uint32_t recID) override {
    if (FailInsertAfter >= 0 && mKeys.size() >= static_cast<size_t>(FailInsertAfter))
      throw xIndexError(ERR_INDEX_ERROR, "the test index refuses the key");
    if (get_IsUniqueIndex() && !value.get_IsNull())
      for (auto const& key : mKeys)
        if (!key.first->get_IsNull() && key.first->Compare(value) == 0)
          throw xIndexError(ERR_INDEX_ERROR, "the key is in the unique index already");
    mKeys.emplace_back(value.Clone(true), recID);
  }
  void RemoveKey(I_Value const& value, uint32_t recID) override {
    if (mKeys.empty()) throw xIndexError(ERR_INDEX_ERROR, "the index holds no key");
    for (auto it = mKeys.begin(); it != mKeys.end(); ++it)
      if (it->second == recID && Same(*it->first, value)) {
        mKeys.erase(it);
        return;
      }
  }
  uint32_t get_KeyCount() const override { return static_cast<uint32_t>(mKeys.size()); }
  uint32_t get_KeyRecordCount(I_Value const& value) const override {
    uint32_t count = 0;
    for (auto const& key : mKeys) count += Same(*key.first, value) ? 1 : 0;
    return count;
  }

  smart_ptr<BitSet> FindValue(I_Value const& value, uint32_t count) override {
    return Select(count, [&](I_Value const& key) { return Same(key, value); });
  }
  smart_ptr<BitSet> FindNotValue(I_Value const& value, uint32_t count) override {
    return Select(count, [&](I_Value const& key) { return !key.get_IsNull() && !Same(key, value); });
  }
  smart_ptr<BitSet> FindRange(Range const& range, uint32_t count) override {
    return Select(count, [&](I_Value const& key) { return InRange(range, key); });
  }
  smart_ptr<ArraySet> FindRangeAsArraySet(Range const& range, uint32_t count) override {
    smart_ptr<BitSet> bits = FindRange(range, count);
    return bits ? smart_ptr<ArraySet>(new ArraySet(*bits, count)) : nullptr;
  }
  smart_ptr<BitSet> FindRanges(RangeList const& ranges, uint32_t count) override {
    return Select(count, [&](I_Value const& key) {
      for (auto const& range : ranges)
        if (InRange(*range, key)) return true;
      return false;
    });
  }
  smart_ptr<BitSet> FindValues(SearchValueList const& values, uint32_t count) override {
    return Select(count, [&](I_Value const& key) {
      for (auto const& value : values)
        if (Same(key, *value)) return true;
      return false;
    });
  }
  smart_ptr<BitSet> FindValuesAndRanges(SearchValueList const& values, RangeList const& ranges,
                                        uint32_t count) override {
    return Select(count, [&](I_Value const& key) {
      for (auto const& value : values)
        if (Same(key, *value)) return true;
      for (auto const& range : ranges)
        if (InRange(*range, key)) return true;
      return false;
    });
  }
  smart_ptr<BitSet> FindLike(String const& pattern, char16_t escape, bool caseInsensitive,
                             uint32_t count) override {
    std::u16string const wanted = Fold(pattern.view(), caseInsensitive);
    return Select(count, [&](I_Value const& key) {
      if (key.get_IsNull()) return false;
      return Like(Fold(key.get_String().view(), caseInsensitive), 0, wanted, 0, escape);
    });
  }
  smart_ptr<BitSet> FindRegEx(String const& pattern, uint32_t count) override {
    std::regex const expression(pattern.getBufferUtf8());
    return Select(count, [&](I_Value const& key) {
      return !key.get_IsNull() && std::regex_search(key.get_String().getBufferUtf8(), expression);
    });
  }
  smart_ptr<BitSet> FindStartsWith(String const& prefix, uint32_t count) override {
    return Select(
        count, [&](I_Value const& key) { return !key.get_IsNull() && key.get_String().startsWith(prefix); });
  }
  smart_ptr<BitSet> FindEndsWith(String const& suffix, uint32_t count) override {
    return Select(count,
                  [&](I_Value const& key) { return !key.get_IsNull() && key.get_String().endsWith(suffix); });
  }
  smart_ptr<BitSet> FindContains(String const& fragment, uint32_t count) override {
    return Select(count, [&](I_Value const& key) {
      return !key.get_IsNull() && key.get_String().view().find(fragment.view()) != std::u16string_view::npos;
    });
  }
  bool ValueExists(I_Value const& value, uint32_t* count) override {
    uint32_t const found = get_KeyRecordCount(value);
    if (count) *count = found;
    return found != 0;
  }
  uint32_t get_WordCount(String const& text) const override {
    uint32_t words = 0;
    bool inWord = false;
    for (char16_t unit : text.view()) {
      bool const letter = unit != u' ' && unit != u'\t' && unit != u'\n';
      if (letter && !inWord) ++words;
      inWord = letter;
    }
    return words;
  }
  bool Diagnose(I_OStream*, int32_t) override { return true; }

  // The record ids holding the key, in insertion order.
  std::vector<uint32_t> RecordsOf(I_Value const& value) const {
    std::vector<uint32_t> records;
    for (auto const& key : mKeys)
      if (Same(*key.first, value)) records.push_back(key.second);
    return records;
  }
  I_Field* get_View() const { return mView; }
  int32_t get_Kind() const { return mKind; }

  // Insertions fail once the index holds this many keys (-1: never).
  static inline int FailInsertAfter = -1;
  // Opening fails while set.
  static inline bool FailOpen = false;
  // This many searches fail, whichever stand-in runs them (0: none).
  static inline int FailSearches = 0;

 private:
  static bool Same(I_Value const& a, I_Value const& b) {
    if (a.get_IsNull() || b.get_IsNull()) return a.get_IsNull() && b.get_IsNull();
    return a.Compare(b) == 0;
  }
  static bool InRange(Range const& range, I_Value const& key) {
    if (key.get_IsNull()) return false;
    smart_ptr<I_Value> copy = key.Clone(true);
    return range.DoesInclude(smart_ptr<const I_Value>(copy));
  }
  static std::u16string Fold(std::u16string_view text, bool fold) {
    if (!fold) return std::u16string(text);
    return std::u16string(FoldCaseForLike(String(text.data(), static_cast<int>(text.size()))).view());
  }
  static bool Like(std::u16string const& text, size_t at, std::u16string const& pattern, size_t p,
                   char16_t escape) {
    while (p < pattern.size()) {
      char16_t unit = pattern[p];
      if (unit == u'%') {
        for (size_t from = at; from <= text.size(); ++from)
          if (Like(text, from, pattern, p + 1, escape)) return true;
        return false;
      }
      if (escape != 0 && unit == escape && p + 1 < pattern.size())
        unit = pattern[++p];
      else if (unit == u'_')
        unit = at < text.size() ? text[at] : u'\0';
      if (at >= text.size() || text[at] != unit) return false;
      ++at;
      ++p;
    }
    return at == text.size();
  }
  template <class Test>
  smart_ptr<BitSet> Select(uint32_t count, Test test) const {
    if (FailSearches > 0) {
      --FailSearches;
      throw xIndexError(ERR_INDEX_ERROR, "the test index fails the search");
    }
    smart_ptr<BitSet> bits(new BitSet(count));
    for (auto const& key : mKeys)
      if (key.second <= count && test(*key.first)) bits->Append(key.second);
    if (bits->get_IsEmpty()) return nullptr;
    return bits;
  }

  void Save() {
    std::vector<char> bytes(4);
    auto put32 = [&bytes](uint32_t word) {
      char raw[4];
      std::memcpy(raw, &word, 4);
      bytes.insert(bytes.end(), raw, raw + 4);
    };
    uint32_t const count = static_cast<uint32_t>(mKeys.size());
    std::memcpy(bytes.data(), &count, 4);
    for (auto const& key : mKeys) {
      put32(key.second);
      bytes.push_back(key.first->get_IsNull() ? 1 : 0);
      String const text = key.first->get_IsNull() ? String() : key.first->get_String();
      std::u16string_view const units = text.view();
      put32(static_cast<uint32_t>(units.size()));
      char const* raw = reinterpret_cast<char const*>(units.data());
      bytes.insert(bytes.end(), raw, raw + units.size() * 2);
    }
    mFile->put_Length(bytes.size(), true);
    mFile->Write(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
  }
  void Load() {
    mKeys.clear();
    uint64_t const length = mFile->get_Length();
    if (length < 4 || !mModel) return;
    std::vector<char> bytes(static_cast<size_t>(length));
    mFile->Read(bytes.data(), 0, static_cast<uint32_t>(length));
    size_t at = 0;
    auto get32 = [&]() {
      uint32_t word = 0;
      if (at + 4 <= bytes.size()) std::memcpy(&word, bytes.data() + at, 4);
      at += 4;
      return word;
    };
    uint32_t const count = get32();
    for (uint32_t i = 0; i < count && at < bytes.size(); ++i) {
      uint32_t const recID = get32();
      bool const isNull = bytes[at++] != 0;
      uint32_t const units = get32();
      std::u16string text(units, u'\0');
      if (at + units * 2 <= bytes.size()) std::memcpy(text.data(), bytes.data() + at, units * 2);
      at += units * 2;
      smart_ptr<I_Value> value = mModel->Clone(false);
      if (isNull)
        value->put_IsNull(true);
      else
        value->put_String(String(text.c_str(), static_cast<int>(text.size())));
      mKeys.emplace_back(value, recID);
    }
  }

  smart_ptr<LogicalFile_Imp> mFile;
  String mName;
  int32_t mKind;
  uint32_t mOption;
  smart_ptr<I_Value> mModel;
  I_Field* mView = nullptr;
  std::vector<std::pair<smart_ptr<I_Value>, uint32_t>> mKeys;
};

// Installs a factory of IndexStandIn for the scope and gives the one before
// back at its end; the indexes it made can be looked at.
// Which kinds a scope makes as stand-ins: every kind, or only the kinds that
// have no paged index yet (the others get the real one).
enum class StandInKinds { kAll, kOnlyWithoutPagedIndex };

class IndexStandInScope {
 public:
  explicit IndexStandInScope(StandInKinds kinds = StandInKinds::kAll) {
    mPrevious = SetIndexFactory([this, kinds](IndexCreation const& creation) {
      smart_ptr<I_Index> index;
      if (kinds == StandInKinds::kOnlyWithoutPagedIndex) index = MakeIndexOfKind(creation);
      if (!index) index = smart_ptr<I_Index>(new IndexStandIn(creation));
      mMade.push_back(index);
      return index;
    });
  }
  ~IndexStandInScope() {
    SetIndexFactory(std::move(mPrevious));
    IndexStandIn::FailInsertAfter = -1;
    IndexStandIn::FailOpen = false;
    IndexStandIn::FailSearches = 0;
  }
  IndexStandInScope(IndexStandInScope const&) = delete;
  IndexStandInScope& operator=(IndexStandInScope const&) = delete;

  std::vector<smart_ptr<I_Index>> const& Made() const { return mMade; }

 private:
  IndexFactory mPrevious;
  std::vector<smart_ptr<I_Index>> mMade;
};

}  // namespace tqr::test
