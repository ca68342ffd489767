// Key points: the page list kept in step with inserted and deleted pages,
// and the narrowing of a search's page interval.
#include "zkernel/access/indexes/key_points.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index_fixture.h"
#include "zkernel/access/indexes/index_page.h"
#include "zshared/foundation/interfaces/localizable.h"

namespace tqr {
namespace {

class KeyPointsTest : public ::testing::Test {
 protected:
  KeyPointsTest() : mModel(test::NewValue(kTypeLong)), mPoints(new KeyPoints_Impl(mModel.get(), 4, false)) {}

  void Add(uint32_t page, int32_t first) { mPoints->Add(page, &first); }
  std::vector<uint32_t> Pages() const {
    std::vector<uint32_t> pages;
    for (uint32_t n = 1; n <= mPoints->get_Count(); ++n) pages.push_back(mPoints->get_Page(n));
    return pages;
  }

  smart_ptr<I_Value> mModel;
  smart_ptr<KeyPoints_Impl> mPoints;
};

TEST_F(KeyPointsTest, AddKeepsTheFirstValueOfAListedPage) {
  Add(7, 70);
  Add(3, 30);
  Add(7, 99);
  EXPECT_EQ(Pages(), (std::vector<uint32_t>{3, 7}));
  EXPECT_EQ(mPoints->ValueText(2), String("70"));
  EXPECT_TRUE(mPoints->get_IsConsistent());
  for (uint32_t page : {0u, 1u, 3u, 5u, 7u, 8u}) {
    SCOPED_TRACE(page);
    EXPECT_EQ(mPoints->get_Lists(page), page == 3 || page == 7);
  }
}

struct PageChange {
  char const* mName;
  bool mInsert;
  uint32_t mPage;
  bool mShift;
  std::vector<uint32_t> mAfter;
};

class KeyPointsPageChange : public KeyPointsTest, public ::testing::WithParamInterface<PageChange> {};

TEST_P(KeyPointsPageChange, ListedPagesFollow) {
  Add(3, 30);
  Add(7, 70);
  Add(12, 120);
  if (GetParam().mInsert)
    mPoints->OnInsertPage(GetParam().mPage);
  else
    mPoints->Remove(GetParam().mPage, GetParam().mShift);
  EXPECT_EQ(Pages(), GetParam().mAfter);
}

INSTANTIATE_TEST_SUITE_P(Pages, KeyPointsPageChange,
                         ::testing::Values(PageChange{"RemoveListedShifts", false, 7, true, {3, 11}},
                                           PageChange{"RemoveUnlistedShifts", false, 8, true, {3, 7, 11}},
                                           PageChange{"RemoveWithoutShift", false, 7, false, {3, 12}},
                                           PageChange{"InsertBeforeListed", true, 7, false, {3, 8, 13}}),
                         [](::testing::TestParamInfo<PageChange> const& row) { return row.param.mName; });

TEST_F(KeyPointsTest, NarrowingComparesFromTheMiddleAndNeverTheFirstEntry) {
  Add(1, 10);
  Add(5, 50);
  Add(9, 90);
  smart_ptr<I_Value> key = test::Long(60);
  SearchContext context;
  context.mValue = key.get();
  context.mLowPage = 1;
  context.mHighPage = 12;
  mPoints->NarrowBounds(context);
  EXPECT_EQ(context.mLowPage, 5u);
  EXPECT_EQ(context.mHighPage, 8u);
}

TEST_F(KeyPointsTest, OneListedPageLeavesTheIntervalAlone) {
  Add(4, 40);
  smart_ptr<I_Value> key = test::Long(1);
  SearchContext context;
  context.mValue = key.get();
  context.mLowPage = 2;
  context.mHighPage = 9;
  mPoints->NarrowBounds(context);
  EXPECT_EQ(context.mLowPage, 2u);
  EXPECT_EQ(context.mHighPage, 9u);
}

// Integer images are narrowed by their numbers: the same interval as the
// key type's own comparison gives, in either byte order, for signed keys
// below zero and unsigned ones above the signed range.
TEST(KeyPointsIntegers, NarrowAsTheKeyTypeCompares) {
  struct Kind {
    char const* name;
    uint32_t type;
    std::vector<int64_t> keys;
  };
  Kind const kinds[] = {
      {"LONG", kTypeLong, {-2147483647 - 1, -50, -1, 7, 300, 2147483647}},
      {"LLONG", kTypeLLong, {-(int64_t{1} << 62), -50, -1, 7, int64_t{1} << 40, int64_t{1} << 62}},
      {"ULONG", kTypeULong, {0, 1, 7, 300, 0x80000000ll, 0xFFFFFFFFll}},
      {"DOUBLE", kTypeDouble, {-50, -1, 7, 300, 1 << 20, 1 << 30}},
  };
  auto valueOf = [](uint32_t type, int64_t number) {
    smart_ptr<I_Value> value = test::NewValue(type);
    value->put_LLong(number);
    return value;
  };
  for (Kind const& kind : kinds)
    for (bool swapped : {false, true}) {
      SCOPED_TRACE(testing::Message() << kind.name << (swapped ? " swapped" : ""));
      smart_ptr<I_Value> model = test::NewValue(kind.type);
      smart_ptr<I_KeyPoints> points = MakeKeyPoints(model.get(), swapped);
      ASSERT_NE(points, nullptr);
      uint32_t page = 2;
      for (int64_t key : kind.keys) {
        std::vector<char> image(model->get_Allocated());
        valueOf(kind.type, key)->CopyToIndex(image.data(), swapped);
        points->Add(page, image.data());
        page += 3;
      }
      auto const& pages = dynamic_cast<KeyPoints_Pages const&>(*points);
      for (int64_t listed : kind.keys)
        for (int64_t delta : {-1, 0, 1}) {
          int64_t const probe = listed + delta;
          if (kind.type == kTypeULong && (probe < 0 || probe > 0xFFFFFFFFll)) continue;
          if (kind.type == kTypeLong && (probe < INT32_MIN || probe > INT32_MAX)) continue;
          SCOPED_TRACE(probe);
          smart_ptr<I_Value> key = valueOf(kind.type, probe);
          SearchContext fast, general;
          fast.mValue = general.mValue = key.get();
          fast.mLowPage = general.mLowPage = 1;
          fast.mHighPage = general.mHighPage = page + 2;
          points->NarrowBounds(fast);
          pages.KeyPoints_Pages::NarrowBounds(general);
          EXPECT_EQ(fast.mLowPage, general.mLowPage);
          EXPECT_EQ(fast.mHighPage, general.mHighPage);
        }
    }
}

TEST_F(KeyPointsTest, DiagnosisFindsAStaleValueAndABigPageThatIsNotFirst) {
  Add(4, 40);
  int32_t const same = 40, other = 41;
  EXPECT_TRUE(mPoints->Diagnose(nullptr, 0, 4, &same, false, false));
  EXPECT_FALSE(mPoints->Diagnose(nullptr, 0, 4, &other, false, false));
  EXPECT_FALSE(mPoints->Diagnose(nullptr, 0, 4, &same, false, true));
  EXPECT_TRUE(mPoints->Diagnose(nullptr, 0, 5, &other, false, true));
}

TEST(KeyPointsKinds, NumbersHaveKeyPointsAndOnlyWhileAllowed) {
  EXPECT_NE(MakeKeyPoints(test::NewValue(kTypeDouble).get(), false), nullptr);
  EXPECT_EQ(MakeKeyPoints(test::NewValue(kTypeBoolean).get(), false), nullptr);
  gIndex_Opt2_Allowed = false;
  smart_ptr<I_KeyPoints> none = MakeKeyPoints(test::NewValue(kTypeLong).get(), false);
  gIndex_Opt2_Allowed = true;
  EXPECT_EQ(none, nullptr);
}

// Text keys are kept as their key images (a length byte and the bytes) and
// compared as the string pages compare them.
class TextKeyPointsTest : public ::testing::TestWithParam<bool> {
 protected:
  TextKeyPointsTest() : mModel(Text(u"")), mPoints(MakeKeyPoints(mModel.get(), GetParam())) {}

  static smart_ptr<I_Value> Text(std::u16string const& text) {
    (void)test::NewValue(kTypeULong);  // registers the standard values
    smart_ptr<I_Value> value(internal::CreateValue_VarChar(internal::kValueNullable, 200, nullptr));
    value->put_String(text.data(), text.data() + text.size());
    return value;
  }
  std::vector<char> Image(std::u16string const& text) const {
    smart_ptr<I_Value> value = Text(text);
    std::vector<char> image(value->get_ByteLengthForIndex());
    value->CopyToIndex(image.data(), GetParam());
    return image;
  }

  smart_ptr<I_Value> mModel;
  smart_ptr<I_KeyPoints> mPoints;
};

TEST_P(TextKeyPointsTest, TextsNarrowByTheirOwnOrder) {
  ASSERT_NE(mPoints, nullptr);
  mPoints->Add(1, Image(u"apple").data());
  mPoints->Add(5, Image(u"melon").data());
  mPoints->Add(9, Image(u"tomato").data());
  mPoints->Add(5, Image(u"zzz").data());
  EXPECT_EQ(mPoints->get_Count(), 3u);
  EXPECT_EQ(mPoints->ValueText(2), String("melon"));
  struct Probe {
    char16_t const* mKey;
    uint32_t mLow, mHigh;
  };
  for (Probe const probe : {Probe{u"pear", 5, 8}, Probe{u"banana", 1, 4}, Probe{u"tomato", 9, 12},
                            Probe{u"melo", 1, 4}, Probe{u"melons", 5, 8}}) {
    SCOPED_TRACE(String(probe.mKey).getBufferUtf8());
    smart_ptr<I_Value> key = Text(probe.mKey);
    SearchContext context;
    context.mValue = key.get();
    context.mLowPage = 1;
    context.mHighPage = 12;
    mPoints->NarrowBounds(context);
    EXPECT_EQ(context.mLowPage, probe.mLow);
    EXPECT_EQ(context.mHighPage, probe.mHigh);
  }
}

TEST_P(TextKeyPointsTest, UpdatesRemovalsAndDiagnosisFollowTheImages) {
  mPoints->Add(4, Image(u"kiwi").data());
  mPoints->Add(8, Image(u"lime").data());
  EXPECT_TRUE(mPoints->Diagnose(nullptr, 0, 4, Image(u"kiwi").data(), false, false));
  EXPECT_FALSE(mPoints->Diagnose(nullptr, 0, 4, Image(u"kiwis").data(), false, false));
  mPoints->UpdateRaw(4, Image(u"kiwis").data());
  EXPECT_TRUE(mPoints->Diagnose(nullptr, 0, 4, Image(u"kiwis").data(), false, false));
  EXPECT_FALSE(mPoints->Diagnose(nullptr, 0, 8, Image(u"lime").data(), false, true));
  mPoints->OnInsertPage(5);
  EXPECT_EQ(mPoints->get_Page(2), 9u);
  mPoints->Remove(4, true);
  EXPECT_EQ(mPoints->get_Count(), 1u);
  EXPECT_EQ(mPoints->get_Page(1), 8u);
  EXPECT_TRUE(mPoints->get_IsConsistent());
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, TextKeyPointsTest, ::testing::Bool(), test::OrderName);

}  // namespace
}  // namespace tqr
