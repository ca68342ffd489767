#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "zshared/foundation/errors/exception.h"
#include "zshared/values/conversion/conversion_test_support.h"
#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/conversion/type_converter.h"

namespace tqr {
namespace conversion_matrix_test {
namespace {

// Which pairs convert: rows are groups of source codes, columns groups of
// target codes; "." marks no conversion, "*" a cell that a value family
// registers itself (arrays, text into JSON).
const std::vector<std::vector<uint32_t>> kColumns = {
    {1, 33, 34},      {2},  {3},      {4, 5}, {6, 8}, {7, 9, 28, 30}, {10},
    {11, 29, 31, 32}, {12}, {13, 15}, {16},   {17},   {18},           {19, 20, 24},
    {21, 22},         {37}, {39},     {40}};

struct Row {
  std::vector<uint32_t> sources;
  const char* cells;
};

const Row kRows[] = {
    {{1, 7, 9, 28, 30}, "L NZ R R R R R R R R R R R N . LL . ."},
    {{6, 8}, "L NZ R R R R R R R R R R R N . LL . ."},
    {{2}, "L R R R R R R R R R R R R B . LL . ."},
    {{3, 33}, "L NZ R R R R R R R R R R R N . LL . ."},
    {{4}, "L NZ R R R R R R R R R R R N . LL . ."},
    {{5, 34}, "L NZ R R R R R R R R R R R N . LL . ."},
    {{10}, "L NZ R R R R R R R R R R R N . LL . ."},
    {{11, 29, 31, 32}, "L NZ R R R R R R R R R R R N . LL . ."},
    {{12}, "L NZ R R R R R R R R R R R N . DD . ."},
    {{13, 15}, "L NZ R R R R R R R R R R R N . DD . ."},
    {{16}, "L NZ R R R R R R R R R Z DT DT . . . ."},
    {{17}, "L NZ R R R R R R R R Z R DT DT . . . ."},
    {{18}, "L NZ R R R R R R R R DT DT R DT . . . ."},
    {{19, 20, 24, 40}, "S P P P P P P P P P DT DT DT SC . S . *"},
    {{21, 22}, "S A A A A A A A A A DT DT DT X Y . . ."},
    {{38}, "S A A A A A A A A A DT DT DT X . . . ."},
    {{37}, "LL LL LL LL LL LL LL LL DD DD . . . S . R . ."},
    {{39}, ". . . . . . . . . . . . . . . . * ."},
};

std::vector<std::string> Cells(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> cells;
  for (std::string cell; in >> cell;) cells.push_back(cell);
  return cells;
}

TEST(ConversionMatrix, CellsAreFilledExactlyWhereTheTableSays) {
  std::set<uint32_t> listedSources;
  for (const Row& row : kRows) {
    const std::vector<std::string> cells = Cells(row.cells);
    ASSERT_EQ(cells.size(), kColumns.size()) << row.cells;
    for (uint32_t source : row.sources) {
      listedSources.insert(source);
      std::set<uint32_t> listedTargets;
      for (size_t c = 0; c < kColumns.size(); ++c) {
        for (uint32_t target : kColumns[c]) {
          listedTargets.insert(target);
          if (cells[c] == "*") continue;
          EXPECT_EQ(get_Convertor(source, target) != nullptr, cells[c] != ".") << source << " -> " << target;
        }
      }
      for (uint32_t target = 0; target < 45; ++target) {
        if (listedTargets.count(target)) continue;
        const bool moneyToLongDouble = source == 37 && target == 14;
        EXPECT_EQ(get_Convertor(source, target) != nullptr, moneyToLongDouble) << source << " -> " << target;
      }
    }
  }
  for (uint32_t source = 0; source < 50; ++source) {
    if (listedSources.count(source)) continue;
    for (uint32_t target = 0; target < 45; ++target)
      EXPECT_EQ(get_Convertor(source, target), nullptr) << source << " -> " << target;
  }
}

TEST(ConversionMatrix, SourcesOfOneGroupShareTheirConverters) {
  for (uint32_t target : {3u, 9u, 13u, 19u}) {
    EXPECT_EQ(get_Convertor(9, target), get_Convertor(28, target));
    EXPECT_EQ(get_Convertor(19, target), get_Convertor(40, target));
    EXPECT_NE(get_Convertor(8, target), get_Convertor(9, target));
  }
}

void FamilyCell(const I_Value*, I_Value* target) {
  target->put_Long(77);
}

void OtherFamilyCell(const I_Value*, I_Value* target) {
  target->put_Long(78);
}

// The matrix is process-wide: a cell a test fills is emptied again however
// the test ends, so that the other tests see the matrix as it ships.
class FilledCell {
 public:
  FilledCell(uint32_t source, uint32_t target, ValueConverter converter)
      : mSource(source), mTarget(target), mConverter(converter) {}
  ~FilledCell() { UnregisterConverter(mSource, mTarget, mConverter); }
  FilledCell(const FilledCell&) = delete;
  FilledCell& operator=(const FilledCell&) = delete;

 private:
  uint32_t mSource, mTarget;
  ValueConverter mConverter;
};

TEST(ConversionMatrix, FamiliesFillOnlyEmptyCellsOnce) {
  EXPECT_FALSE(RegisterConverter(8, 4, &FamilyCell)) << "a built-in cell stays";
  EXPECT_FALSE(RegisterConverter(43, 1, &FamilyCell));
  EXPECT_FALSE(RegisterConverter(41, 42, &FamilyCell));
  EXPECT_FALSE(RegisterConverter(41, 8, nullptr));
  ASSERT_TRUE(RegisterConverter(41, 8, &FamilyCell));
  const FilledCell filled(41, 8, &FamilyCell);
  EXPECT_FALSE(RegisterConverter(41, 8, &FamilyCell));
  EXPECT_FALSE(RegisterConverter(41, 8, &OtherFamilyCell));
  EXPECT_EQ(get_Convertor(41, 8), &FamilyCell);

  smart_ptr<I_Value> target = test::MakeValue(kTypeLong);
  smart_ptr<I_Value> jsonb = test::MakeValue(kTypeJSONB);
  EXPECT_TRUE(ConvertValue(kTypeJSONB, kTypeLong, jsonb.get(), target.get()));
  EXPECT_EQ(target->get_Long(), 77);
}

TEST(ConversionMatrix, AFamilyEmptiesOnlyTheCellItFilled) {
  ASSERT_TRUE(RegisterConverter(41, 8, &FamilyCell));
  const FilledCell filled(41, 8, &FamilyCell);
  EXPECT_FALSE(UnregisterConverter(41, 8, &OtherFamilyCell));
  EXPECT_EQ(get_Convertor(41, 8), &FamilyCell);
  EXPECT_FALSE(UnregisterConverter(8, 4, get_Convertor(8, 4))) << "a built-in cell stays";
  EXPECT_NE(get_Convertor(8, 4), nullptr);
  EXPECT_FALSE(UnregisterConverter(41, 42, &FamilyCell));

  EXPECT_TRUE(UnregisterConverter(41, 8, &FamilyCell));
  EXPECT_EQ(get_Convertor(41, 8), nullptr);
  EXPECT_FALSE(UnregisterConverter(41, 8, &FamilyCell));
  ASSERT_TRUE(RegisterConverter(41, 8, &OtherFamilyCell)) << "the emptied cell takes a new family";
  EXPECT_TRUE(UnregisterConverter(41, 8, &OtherFamilyCell));
}

TEST(TypeConverter, HoldsTheCellOfItsPair) {
  const TypeConverter toShort(kTypeLong, kTypeShort);
  smart_ptr<I_Value> target = test::MakeValue(kTypeShort);
  for (const char* text : {"70000", "-2"}) {
    toShort.DoConversion(test::From(kTypeLong, text).get(), target.get());
    EXPECT_EQ(test::Text(*target), std::string(text) == "-2" ? "-2" : "4464");
  }
  try {
    TypeConverter impossible(kTypeMoney, kTypeDate);
    FAIL() << "an empty cell was accepted";
  } catch (const xValueError& e) {
    EXPECT_EQ(e.get_ErrorCode(), ERR_VALUE_INVALID);
  }
  EXPECT_THROW(TypeConverter(kTypeVarBinary, kTypeVariant), xValueError)
      << "the matrix has no Variant column";
}

}  // namespace
}  // namespace conversion_matrix_test
}  // namespace tqr
