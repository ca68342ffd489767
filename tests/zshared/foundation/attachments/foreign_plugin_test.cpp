// Foreign attachments and the dump and import result records.
#include "zshared/foundation/attachments/foreign_plugin.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/kernel_strings.h"
#include "zshared/foundation/attachments/result_records.h"
#include "zshared/foundation/interfaces/interface_ids.h"

namespace tqr {
namespace {

int gFinalized = 0;
I_ForeignPlugin* gFinalizedObject = nullptr;
void* gXtraSeen = nullptr;

void CountFinalize(I_ForeignPlugin* p) {
  ++gFinalized;
  gFinalizedObject = p;
  gXtraSeen = p->get_Xtra();
}
void ThrowingFinalize(I_ForeignPlugin*) {
  ++gFinalized;
  throw std::runtime_error("holder failed");
}

template <class T>
void CheckDestructionSteps(T* object) {
  gFinalized = 0;
  int holderData = 0;
  void* slot = object;
  smart_ptr<T> owner(object);
  object->put_BackRef(&slot);
  object->put_Xtra(&holderData);
  object->put_Finalize(CountFinalize);
  I_ForeignPlugin* asPlugin = object;
  owner = nullptr;
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(gFinalized, 1);
  EXPECT_EQ(gFinalizedObject, asPlugin);
  EXPECT_EQ(gXtraSeen, &holderData);  // the extra pointer is cleared only after the finalizer
}

TEST(ForeignPlugin, DestructionClearsSlotAndCallsFinalizer) {
  CheckDestructionSteps(new ForeignPlugin);
  CheckDestructionSteps(new DumpResult(kResultCollectWarnings));
  CheckDestructionSteps(new ImportResult(kResultCollectOutputs));
}

TEST(ForeignPlugin, ThrowingFinalizerDoesNotStopDestruction) {
  gFinalized = 0;
  void* slot = nullptr;
  {
    smart_ptr<ForeignPlugin> p(new ForeignPlugin);
    slot = p.get();
    p->put_BackRef(&slot);
    p->put_Finalize(ThrowingFinalize);
  }
  EXPECT_EQ(gFinalized, 1);
  EXPECT_EQ(slot, nullptr);
}

TEST(ForeignPlugin, AnswersItsInterface) {
  smart_ptr<ForeignPlugin> p(new ForeignPlugin);
  EXPECT_EQ(p->QueryInterface(kIID_ForeignPlugin), static_cast<I_ForeignPlugin*>(p.get()));
  EXPECT_EQ(p->QueryInterface(1), static_cast<I_ForeignPlugin*>(p.get()));
  EXPECT_EQ(p->QueryInterface(1901), nullptr);
  EXPECT_EQ(p->get_RefsCount(), 1u);

  smart_ptr<DumpResult> d(new DumpResult);
  EXPECT_EQ(d->QueryInterface(kIID_ForeignPlugin), static_cast<I_ForeignPlugin*>(d.get()));
}

TEST(ForeignPlugin, CopyCarriesTheAttachment) {
  int data = 0;
  void* slot = nullptr;
  ForeignPlugin a;
  a.put_Xtra(&data);
  a.put_BackRef(&slot);
  a.put_Finalize(CountFinalize);
  ForeignPlugin b(a);
  EXPECT_EQ(b.get_Xtra(), &data);
  EXPECT_EQ(b.get_BackRef(), &slot);
  // Detach both so that leaving the scope runs no finalizer.
  for (ForeignPlugin* p : {&a, &b}) {
    p->put_Finalize(nullptr);
    p->put_BackRef(nullptr);
  }
}

TEST(ResultRecords, OptionsDecideTheLists) {
  struct Case {
    uint16_t options;
    bool warnings;
    bool outputs;
  };
  for (const Case& c :
       {Case{0, false, false}, Case{0x1, true, false}, Case{0x4, false, true}, Case{0x5, true, true}}) {
    smart_ptr<DumpResult> d(new DumpResult(c.options));
    smart_ptr<ImportResult> i(new ImportResult(c.options));
    EXPECT_EQ(bool(d->get_Warnings()), c.warnings);
    EXPECT_EQ(bool(d->get_Outputs()), c.outputs);
    EXPECT_EQ(bool(i->get_Warnings()), c.warnings);
    EXPECT_EQ(bool(i->get_Outputs()), c.outputs);
    if (c.warnings) {
      EXPECT_EQ(d->get_Warnings()->get_Count(), 0u);
      EXPECT_EQ(d->get_Warnings()->get_Capacity(), 10u);
    }
    EXPECT_EQ(d->get_Options(), c.options);
  }
}

TEST(ResultRecords, PuttingAListSetsItsBit) {
  smart_ptr<DumpResult> d(new DumpResult);
  d->put_Outputs(nullptr);
  EXPECT_EQ(d->get_Options(), kResultCollectOutputs);
  EXPECT_FALSE(d->get_Outputs());

  smart_ptr<StringArray> warnings(new StringArray(10));
  warnings->Append(String("careful"));
  smart_ptr<ImportResult> i(new ImportResult);
  i->put_Warnings(warnings);
  EXPECT_EQ(i->get_Options(), kResultCollectWarnings);
  EXPECT_EQ(i->get_Warnings(), warnings);  // shared, not copied
}

TEST(ResultRecords, CopiesKeepOnlyTheCounts) {
  DumpResult d(0x5);
  d.put_SuccessfulCount(7);
  d.put_FailedCount(2);
  int data = 0;
  d.put_Xtra(&data);
  DumpResult copy(d);
  EXPECT_EQ(copy.get_SuccessfulCount(), 7u);
  EXPECT_EQ(copy.get_FailedCount(), 2u);
  EXPECT_EQ(copy.get_Options(), 0);
  EXPECT_FALSE(copy.get_Warnings());
  EXPECT_EQ(copy.get_Xtra(), nullptr);

  ImportResult i(0x1);
  i.put_AsULong(42);
  ImportResult icopy(i);
  EXPECT_EQ(icopy.get_AsULong(), 42u);
  EXPECT_EQ(icopy.get_Options(), 0);
  EXPECT_EQ(icopy.get_RefsCount(), 0u);
}

}  // namespace
}  // namespace tqr
