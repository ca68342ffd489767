// The outcome of a dump or load (DumpResult) and of a text import
// (ImportResult): counts, and the warnings and output lines collected when
// their option bits ask for them. Both carry the foreign attachment area.
#pragma once

#include <cstdint>

#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

using StringArray = ArrayOfClasses<String>;

inline constexpr uint16_t kResultCollectWarnings = 0x1;
inline constexpr uint16_t kResultCollectOutputs = 0x4;

// Options and the two collected lists, shared by both records.
class ResultLists {
 public:
  explicit ResultLists(uint16_t options = 0);

  uint16_t get_Options() const { return mOptions; }
  smart_ptr<StringArray> get_Warnings() const { return mWarnings; }
  smart_ptr<StringArray> get_Outputs() const { return mOutputs; }
  // Replace the list (null allowed) and set its option bit.
  void put_Warnings(smart_ptr<StringArray> warnings);
  void put_Outputs(smart_ptr<StringArray> outputs);

 protected:
  void ReleaseLists();

 private:
  uint16_t mOptions;
  smart_ptr<StringArray> mWarnings;
  smart_ptr<StringArray> mOutputs;
};

class DumpResult : public UnknownImpl<ForeignPlugin_imp>, public ResultLists {
 public:
  DumpResult() = default;
  explicit DumpResult(uint16_t options) : ResultLists(options) {}
  // Copies the counts only: no options, lists or attachment.
  DumpResult(const DumpResult& other);
  DumpResult& operator=(const DumpResult&) = delete;
  ~DumpResult() override { ReleaseLists(); }

  uint32_t get_SuccessfulCount() const { return mSuccessful; }
  void put_SuccessfulCount(uint32_t n) { mSuccessful = n; }
  uint32_t get_FailedCount() const { return mFailed; }
  void put_FailedCount(uint32_t n) { mFailed = n; }

  const INTERFACE_ITEM* GetInterfaceTable() const override;

 private:
  uint32_t mSuccessful = 0;
  uint32_t mFailed = 0;
};

class ImportResult : public UnknownImpl<ForeignPlugin_imp>, public ResultLists {
 public:
  ImportResult() = default;
  explicit ImportResult(uint16_t options) : ResultLists(options) {}
  // Copies the count only.
  ImportResult(const ImportResult& other);
  ImportResult& operator=(const ImportResult&) = delete;
  ~ImportResult() override { ReleaseLists(); }

  uint32_t get_AsULong() const { return mCount; }
  void put_AsULong(uint32_t n) { mCount = n; }

  const INTERFACE_ITEM* GetInterfaceTable() const override;

 private:
  uint32_t mCount = 0;
};

}  // namespace tqr
