// An index for tests that records every key it is given, in order, and can
// carry a word splitter as a by-words string index does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zkernel/access/indexes/i_index.h"
#include "zkernel/text/strings/word_splitter.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"

namespace tqr::test {

class RecordingIndex final : public UnknownImpl<I_Index>, public I_WordKeyedIndex {
 public:
  struct Entry {
    bool mNull;
    std::u16string mText;
    double mNumber;
    uint32_t mRecID;
  };

  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{kInterfaceId, FaceOffset<I_Index>(this)}, {0, 0}};
    return kTable;
  }
  WordSplitter const* get_WordSplitter() const override { return mSplitter.get(); }

  bool get_IsOpen() const override { return true; }
  void Open() override {}
  void Close() override {}
  uint64_t get_Size() const override { return 0; }
  bool get_IsUniqueIndex() const override { return false; }
  uint32_t get_CreationOption() const override { return 0; }
  String const& get_IndexFileName() const override { return mName; }
  void AttachFieldView(I_Field*) override {}
  void ReleaseFieldView(I_Field*) override {}
  I_LogicalFile* get_LogicalFile() const override { return nullptr; }
  void InsertKey(I_Value const& value, uint32_t recID) override {
    if (mFailAfter >= 0 && mEntries.size() >= static_cast<size_t>(mFailAfter))
      throw xIndexError(ERR_INDEX_ERROR, "the test index refuses the key");
    bool const isNull = value.get_IsNull();
    mEntries.push_back({isNull, isNull ? std::u16string() : std::u16string(value.get_String().view()),
                        isNull ? 0.0 : value.get_Double(), recID});
  }
  void RemoveKey(I_Value const&, uint32_t) override {}
  uint32_t get_KeyCount() const override { return static_cast<uint32_t>(mEntries.size()); }
  uint32_t get_KeyRecordCount(I_Value const&) const override { return 0; }
  smart_ptr<BitSet> FindValue(I_Value const&, uint32_t) override { return nullptr; }
  smart_ptr<BitSet> FindNotValue(I_Value const&, uint32_t) override { return nullptr; }
  smart_ptr<BitSet> FindRange(Range const&, uint32_t) override { return nullptr; }
  smart_ptr<ArraySet> FindRangeAsArraySet(Range const&, uint32_t) override { return nullptr; }
  smart_ptr<BitSet> FindRanges(RangeList const&, uint32_t) override { return nullptr; }
  smart_ptr<BitSet> FindValues(SearchValueList const&, uint32_t) override { return nullptr; }
  smart_ptr<BitSet> FindValuesAndRanges(SearchValueList const&, RangeList const&, uint32_t) override {
    return nullptr;
  }
  smart_ptr<BitSet> FindLike(String const&, char16_t, bool, uint32_t) override { return nullptr; }
  smart_ptr<BitSet> FindRegEx(String const&, uint32_t) override { return nullptr; }
  smart_ptr<BitSet> FindStartsWith(String const&, uint32_t) override { return nullptr; }
  smart_ptr<BitSet> FindEndsWith(String const&, uint32_t) override { return nullptr; }
  smart_ptr<BitSet> FindContains(String const&, uint32_t) override { return nullptr; }
  bool ValueExists(I_Value const&, uint32_t*) override { return false; }
  uint32_t get_WordCount(String const& text) const override {
    return mSplitter ? mSplitter->CountWords(text.view()) : 0;
  }
  bool Diagnose(I_OStream*, int32_t) override { return true; }

  String mName{u"recorded"};
  std::unique_ptr<WordSplitter> mSplitter;
  std::vector<Entry> mEntries;
  int mFailAfter = -1;
};

}  // namespace tqr::test
