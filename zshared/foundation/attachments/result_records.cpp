#include "zshared/foundation/attachments/result_records.h"

#include "zshared/foundation/interfaces/interface_ids.h"

namespace tqr {

namespace {

smart_ptr<StringArray> NewList() {
  return smart_ptr<StringArray>(new StringArray(10));
}

}  // namespace

ResultLists::ResultLists(uint16_t options) : mOptions(options) {
  if (options & kResultCollectWarnings) mWarnings = NewList();
  if (options & kResultCollectOutputs) mOutputs = NewList();
}

void ResultLists::put_Warnings(smart_ptr<StringArray> warnings) {
  mWarnings = std::move(warnings);
  mOptions |= kResultCollectWarnings;
}

void ResultLists::put_Outputs(smart_ptr<StringArray> outputs) {
  mOutputs = std::move(outputs);
  mOptions |= kResultCollectOutputs;
}

void ResultLists::ReleaseLists() {
  mOutputs = nullptr;
  mWarnings = nullptr;
}

DumpResult::DumpResult(const DumpResult& other)
    : UnknownImpl<ForeignPlugin_imp>(),
      ResultLists(0),
      mSuccessful(other.mSuccessful),
      mFailed(other.mFailed) {}

const INTERFACE_ITEM* DumpResult::GetInterfaceTable() const {
  static const INTERFACE_ITEM table[] = {{kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)}, {0, 0}};
  return table;
}

ImportResult::ImportResult(const ImportResult& other)
    : UnknownImpl<ForeignPlugin_imp>(), ResultLists(0), mCount(other.mCount) {}

const INTERFACE_ITEM* ImportResult::GetInterfaceTable() const {
  static const INTERFACE_ITEM table[] = {{kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)}, {0, 0}};
  return table;
}

}  // namespace tqr
