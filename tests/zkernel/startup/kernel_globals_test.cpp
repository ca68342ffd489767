#include "zkernel/startup/kernel_globals.h"

#include <gtest/gtest.h>

#include <vector>

#include "zkernel/startup/kernel_start.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

// Made while the test program loads, before anything starts the kernel.
String const kMadeAtLoad(u"made before any start");

int32_t Fold(std::vector<int32_t> const& kinds) {
  int32_t kind = 0;
  for (int32_t next : kinds) kind = CombineOperandKinds(kind, next);
  return kind;
}

TEST(KernelGlobals, StringsWorkBeforeTheKernelStarts) {
  EXPECT_EQ(kMadeAtLoad.length(), 21);
  EXPECT_EQ(kMadeAtLoad, String("made before any start"));
}

TEST(KernelGlobals, TheStartIsPublishedWhenTheLibraryLoads) {
  EXPECT_EQ(gZarquineInitPtr, &ZarquineInit);
}

TEST(KernelGlobals, ComparisonKindsPickThePredicateFamily) {
  EXPECT_EQ(GetComparisonKind(1, 9), 9);
  EXPECT_EQ(GetComparisonKind(3, 8), 8);
  EXPECT_EQ(GetComparisonKind(3, 3), 3);
  EXPECT_EQ(GetComparisonKind(10, 10), 10);
  for (int32_t other = 0; other < 12; ++other) {
    SCOPED_TRACE(other);
    EXPECT_EQ(GetComparisonKind(7, other), 0);
    EXPECT_EQ(GetComparisonKind(other, 7), 0);
  }
  EXPECT_EQ(GetComparisonKind(12, 1), 0);
  EXPECT_EQ(GetComparisonKind(-1, 1), 0);
}

TEST(KernelGlobals, BothKindMapsAreSymmetric) {
  for (int32_t a = 0; a < 12; ++a)
    for (int32_t b = 0; b < 12; ++b) {
      SCOPED_TRACE(testing::Message() << a << "," << b);
      EXPECT_EQ(GetComparisonKind(a, b), GetComparisonKind(b, a));
      EXPECT_EQ(CombineOperandKinds(a, b), CombineOperandKinds(b, a));
    }
}

TEST(KernelGlobals, FoldingOperandKinds) {
  EXPECT_EQ(Fold({1, 9, 3}), 3);
  EXPECT_EQ(Fold({5, 6}), 4);
  EXPECT_EQ(Fold({}), 0);
  for (int32_t other = 0; other < 12; ++other) {
    SCOPED_TRACE(other);
    EXPECT_EQ(Fold({other, 11}), 11);
    EXPECT_EQ(Fold({11, other}), 11);
  }
  EXPECT_EQ(CombineOperandKinds(12, 3), 1);
}

TEST(KernelGlobals, NormalizationFormsAreLookedUpInUpperCase) {
  NormalizationForm const* nfkd = FindNormalizationForm(String("NFKD"));
  ASSERT_NE(nfkd, nullptr);
  EXPECT_STREQ(nfkd->mDataName, "nfkc");
  EXPECT_EQ(nfkd->mMode, kNormalizeDecompose);
  NormalizationForm const* nfd = FindNormalizationForm(String("NFD"));
  ASSERT_NE(nfd, nullptr);
  EXPECT_STREQ(nfd->mDataName, "nfc");
  EXPECT_EQ(nfd->mMode, kNormalizeDecompose);
  EXPECT_EQ(FindNormalizationForm(String("nfkd")), nullptr);
  EXPECT_EQ(FindNormalizationForm(String("NFX")), nullptr);
}

smart_ptr<I_Unknown> FirstFactory() {
  return {};
}
smart_ptr<I_Unknown> SecondFactory() {
  return {};
}

TEST(KernelGlobals, AFormatKeepsTheFactoryItWasGivenFirst) {
  ASSERT_FALSE(IsKernelStarted());
  RegisterExporterFactory(7, &FirstFactory);
  RegisterExporterFactory(7, &SecondFactory);
  EXPECT_EQ(GetExporterFactories().at(7), &FirstFactory);
  ClearKernelRegistries();
  EXPECT_TRUE(GetExporterFactories().empty());
}

}  // namespace
}  // namespace tqr
