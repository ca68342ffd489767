// A table's constraint list finds a constraint by name through its index
// exactly as the walk of the list compares names: without regard to case
// under the full case folding, the first in list order, and after every
// change of the list or of a name it was told of.
#include "zkernel/catalog/constraints/named_constraints.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/kernel_environment.h"
#include "zkernel/catalog/constraints/constraint_imp.h"

namespace tqr {
namespace named_constraints_test {
namespace {

class NamedOnly final : public Constraint_Imp {
 public:
  explicit NamedOnly(char16_t const* name) : Constraint_Imp(String(name), kConstraintLevel_Table, true) {}
  EConstraintKind get_Kind() const override { return kConstraint_Check; }
  I_FieldEx* get_Field(uint16_t) const override { return nullptr; }
  void put_Field(uint16_t, I_FieldEx*) override {}
  uint16_t get_FieldCount() const override { return 0; }
  bool UsesField(I_Field const*) const override { return false; }
};

smart_ptr<I_Constraint> Named(char16_t const* name) {
  return smart_ptr<I_Constraint>(new NamedOnly(name));
}

std::string Utf8(char16_t const* text) {
  String const name(text);
  return name.isEmpty() ? std::string("(empty)") : name.getBufferUtf8();
}

// The index answers as the walk: the same constraint and position, and the
// position left alone when none bears the name.
void ExpectAsTheWalk(NamedConstraints const& list, char16_t const* name) {
  SCOPED_TRACE("name " + Utf8(name));
  uint32_t walked = 99, indexed = 99;
  smart_ptr<I_Constraint> const expected = FindConstraintByName(list.get_List(), String(name), &walked);
  EXPECT_EQ(list.Find(String(name), &indexed), expected);
  EXPECT_EQ(indexed, walked);
}

TEST(NamedConstraints, FindsAsTheCaseInsensitiveComparisonDoes) {
  NamedConstraints list;
  for (char16_t const* name : {u"PK_t_a", u"straße", u"\u212Aelvin", u"Ǆ", u"ΣΑΣ", u"x"})
    list.Insert(list.end(), Named(name));
  // Case only, full folding (ß and SS, the Kelvin sign and k, title case,
  // final sigma), and names that differ in more than case.
  for (char16_t const* name : {u"pk_T_A", u"PK_t_a", u"STRASSE", u"strasse", u"STRASE", u"kELVIN", u"ǅ", u"ǆ",
                               u"σας", u"σαϲ", u"X", u"y", u"", u"PK_t_a "})
    ExpectAsTheWalk(list, name);
}

TEST(NamedConstraints, FollowsEveryChangeOfTheList) {
  NamedConstraints list;
  smart_ptr<I_Constraint> const a = Named(u"A"), b = Named(u"B"), c = Named(u"C");
  list.Insert(list.end(), a);
  EXPECT_EQ(list.Find(String(u"a")), a) << "the index is made here";
  list.Insert(list.begin(), b);
  list.Insert(list.end(), c);
  uint32_t position = 0;
  EXPECT_EQ(list.Find(String(u"c"), &position), c);
  EXPECT_EQ(position, 3u);
  list.EraseAt(list.begin());
  EXPECT_EQ(list.Find(String(u"b")), nullptr);
  EXPECT_EQ(list.Find(String(u"c"), &position), c);
  EXPECT_EQ(position, 2u);
  EXPECT_EQ(list.Erase(a.get()), 1u);
  EXPECT_EQ(list.Find(String(u"a")), nullptr);
  EXPECT_EQ(list.EraseIf([&](smart_ptr<I_Constraint> const& own) { return own == c; }), 1u);
  EXPECT_EQ(list.Find(String(u"c")), nullptr);
  EXPECT_TRUE(list.empty());
  list.Insert(list.end(), a);
  EXPECT_EQ(list.Find(String(u"A")), a) << "found again once listed again";
}

TEST(NamedConstraints, ARenameIsFoundByTheNewNameOnly) {
  NamedConstraints list;
  smart_ptr<I_Constraint> const a = Named(u"A"), b = Named(u"B");
  list.Insert(list.end(), a);
  list.Insert(list.end(), b);
  ASSERT_EQ(list.Find(String(u"a")), a);
  a->put_Name(String(u"Renamed"));
  EXPECT_EQ(list.Find(String(u"a")), nullptr) << "a hit is checked against the name as it is now";
  list.NamesChanged();
  EXPECT_EQ(list.Find(String(u"RENAMED")), a);
  b->put_Name(String(u"Other"));
  list.NamesChanged();
  EXPECT_EQ(list.Find(String(u"other")), b);
  EXPECT_EQ(list.Find(String(u"b")), nullptr);
}

// Names that fold alike are refused by the table; should a list hold two,
// the first in list order answers, as the walk gives it.
TEST(NamedConstraints, OfNamesThatFoldAlikeTheFirstAnswers) {
  NamedConstraints list;
  smart_ptr<I_Constraint> const upper = Named(u"DUP"), lower = Named(u"dup");
  list.Insert(list.end(), upper);
  ASSERT_EQ(list.Find(String(u"dup")), upper);
  list.Insert(list.begin(), lower);
  ExpectAsTheWalk(list, u"Dup");
  list.Erase(lower.get());
  ExpectAsTheWalk(list, u"Dup");
  list.Erase(upper.get());
  ExpectAsTheWalk(list, u"Dup");
}

}  // namespace
}  // namespace named_constraints_test
}  // namespace tqr
