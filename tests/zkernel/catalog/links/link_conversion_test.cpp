// Moving the pairs of a link into a link of another kind (binary links,
// ObjectPtr fields, links on values), joining two one-to-many links through
// their junction table and splitting a many-to-many link into one, over the
// tables and links of a database on disk: every pair survives each way, and
// every refusal comes before anything changes.
#include "zkernel/catalog/links/link_conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/links/i_link2.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/value_links/i_link_on_values.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_bundles.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {
namespace link_conversion_test {
namespace {

using Pairs = std::vector<LinkPair>;

std::string Show(Pairs const& pairs) {
  std::string text;
  for (LinkPair const& pair : pairs)
    text += (text.empty() ? "" : " ") + std::to_string(pair[0]) + "-" + std::to_string(pair[1]);
  return "{" + text + "}";
}

// The current value of a field, marked as changed for an update.
I_Value& ForUpdate(I_Field& field) {
  return *static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx))
              ->get_ValueForUpdate(kValueAccess_ForUpdate);
}

enum class Kind { kOneToMany, kOneToOne, kManyToMany, kPointer, kOnValues };

char const* NameOf(Kind kind) {
  switch (kind) {
    case Kind::kOneToMany:
      return "1:M";
    case Kind::kOneToOne:
      return "1:1";
    case Kind::kManyToMany:
      return "M:M";
    case Kind::kPointer:
      return "ObjectPtr";
    default:
      return "on values";
  }
}

class LinkConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "links.zdb").c_str())));
    mDatabase->put_SegmentSize(4096);
    mDatabase->Create();
  }
  void TearDown() override {
    mLinks.clear();
    mDatabase->Close();
  }

  // A table of `records` records with a Long field "n" numbering them.
  smart_ptr<Table> NewTable(std::u16string const& name, uint32_t records) {
    smart_ptr<I_Table> made =
        mDatabase->CreateTable(String(name.c_str()), kTblPermanent, kStorage_Default, 0);
    smart_ptr<Table> table(dynamic_cast<Table*>(made.get()));
    smart_ptr<I_Field> n = table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
    for (uint32_t i = 1; i <= records; ++i) {
      table->SetBlank(kValueAccess_ForAdd);
      n->get_Value()->put_Long(static_cast<int32_t>(i));
      table->AddRecord();
    }
    return table;
  }

  // A name no other object of the test has.
  std::u16string NextName(char16_t const* stem) {
    int const number = mNumber++;
    return stem + std::u16string(1, static_cast<char16_t>(u'a' + number / 26)) +
           std::u16string(1, static_cast<char16_t>(u'a' + number % 26));
  }

  // A new empty link of the kind from `one` (branch 1) to `many`.
  I_Link& NewLink(Kind kind, Table& one, Table& many) {
    std::u16string const name = NextName(u"link_");
    smart_ptr<I_Link> link;
    if (kind == Kind::kPointer) {
      smart_ptr<I_PropertyContainer> options(new PropertyContainer());
      options->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Table>(&one))));
      options->Add(smart_ptr<I_Property>(new Prop_LinkName(String(name.c_str()))));
      smart_ptr<I_Field> field =
          many.CreateField(String(NextName(u"ptr_").c_str()), kTypeObjectPtr, kFieldFlagNullable, options);
      link = smart_ptr<I_Link>(static_cast<I_Link*>(dynamic_cast<ZObjectPtr*>(field.get())));
    } else if (kind == Kind::kOnValues) {
      smart_ptr<I_Field> key =
          one.CreateField(String(NextName(u"key_").c_str()), kTypeLong,
                          kFieldFlagNullable | kFieldFlagIndexed | kFieldFlagUnique, nullptr);
      smart_ptr<I_Field> pointer = many.CreateField(String(NextName(u"fk_").c_str()), kTypeLong,
                                                    kFieldFlagNullable | kFieldFlagIndexed, nullptr);
      smart_ptr<I_PropertyContainer> definition = Create_Link_On_Value_Properties(
          smart_ptr<I_Unknown>(key.get()), smart_ptr<I_Unknown>(pointer.get()), kOnDelete_SetNull,
          kOnUpdate_Cascade);
      link = mDatabase->CreateLink(
          String(name.c_str()), kLink_RdbLink,
          smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(definition.get())), false, 0);
    } else {
      uint16_t const left = kind == Kind::kManyToMany ? kLinkSide_Many : kLinkSide_One;
      uint16_t const right =
          kind == Kind::kOneToMany || kind == Kind::kManyToMany ? kLinkSide_Many : kLinkSide_One;
      smart_ptr<I_PropertyContainer> definition =
          Create_Binary_Link_Properties(smart_ptr<I_Unknown>(static_cast<I_Table*>(&one)),
                                        smart_ptr<I_Unknown>(static_cast<I_Table*>(&many)), left, right,
                                        kOnDelete_SetNull, kStorage_Default, kLinkStorage_Permanent);
      link = mDatabase->CreateLink(
          String(name.c_str()), kLink_BinaryLink,
          smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(definition.get())), false, 0);
    }
    EXPECT_TRUE(link) << NameOf(kind);
    mLinks.push_back(link);
    return *link;
  }

  // A link on values's key field numbers its records tenfold.
  static void NumberKeys(I_Link& link, Table& one) {
    auto* values = static_cast<I_LinkOnValues*>(link.QueryInterface(I_LinkOnValues::kInterfaceId));
    if (!values) return;
    smart_ptr<I_Field> key = values->get_KeyField(1);
    for (bool more = one.FirstRecord(); more; more = one.NextRecord()) {
      ForUpdate(*key).put_Long(static_cast<int32_t>(one.get_RecID() * 10));
      one.UpdateRecord();
    }
  }

  static void Link(I_Link& link, Pairs const& pairs) {
    for (LinkPair const& pair : pairs) {
      if (auto* pointer = dynamic_cast<ZObjectPtr*>(&link))
        pointer->LinkRecords(pair[0], pair[1]);
      else
        LinkExOf(&link)->LinkRecords(pair);
    }
  }

  // The pairs of a link, by records of branch 1 in order.
  static Pairs PairsOf(I_Link& link, Table& one, Table& many) {
    Pairs pairs;
    for (uint32_t left = 1; left <= one.get_PhysicalRecordCount(); ++left) {
      if (!one.get_RecordExists(left)) continue;
      std::vector<uint32_t> rights;
      if (auto* pointer = dynamic_cast<ZObjectPtr*>(&link)) {
        smart_ptr<I_Set> found = pointer->FindLinkedRight(left);
        smart_ptr<I_SetIterator> walk = found ? found->MakeNewIterator() : nullptr;
        for (ID_TYPE id = walk ? walk->FirstItem() : 0; id != 0; id = walk->NextItem()) rights.push_back(id);
      } else {
        smart_ptr<I_RowSet> found = LinkExOf(&link)->FindLinked(left, &one, &many, kFromParentToChild);
        smart_ptr<I_SetIterator> walk = found ? found->MakeNewIterator() : nullptr;
        for (ID_TYPE id = walk ? walk->FirstItem() : 0; id != 0; id = walk->NextItem()) rights.push_back(id);
      }
      for (uint32_t right : rights) pairs.push_back({left, right});
    }
    return pairs;
  }

  static void Convert(I_Link& source, I_Link& target, Kind kind) {
    CheckLinkConversion(source, target);
    if (kind == Kind::kPointer)
      ConvertLinkToObjectPtr(source, target);
    else if (kind == Kind::kOnValues)
      ConvertLinkToLinkOnValues(source, target);
    else
      ConvertLinkToBinaryLink(source, target);
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  std::vector<smart_ptr<I_Link>> mLinks;
  int mNumber = 0;
};

uint32_t CodeOf(auto&& run) {
  try {
    run();
  } catch (xException const& error) {
    return error.get_ErrorCode();
  }
  return 0;
}

TEST_F(LinkConversionTest, EveryPairSurvivesEachConversion) {
  for (Kind from : {Kind::kOneToMany, Kind::kOneToOne, Kind::kPointer, Kind::kOnValues})
    for (Kind to : {Kind::kOneToMany, Kind::kManyToMany, Kind::kPointer, Kind::kOnValues}) {
      std::string const what = std::string(NameOf(from)) + " into " + NameOf(to);
      SCOPED_TRACE(what);
      smart_ptr<Table> one = NewTable(NextName(u"one_"), 3);
      smart_ptr<Table> many = NewTable(NextName(u"many_"), 4);
      I_Link& source = NewLink(from, *one, *many);
      NumberKeys(source, *one);
      Pairs const pairs = from == Kind::kOneToOne ? Pairs{{1, 1}, {3, 4}} : Pairs{{1, 1}, {1, 2}, {3, 4}};
      Link(source, pairs);
      ASSERT_EQ(Show(PairsOf(source, *one, *many)), Show(pairs));
      I_Link& target = NewLink(to, *one, *many);
      Convert(source, target, to);
      EXPECT_EQ(Show(PairsOf(target, *one, *many)), Show(pairs));
      EXPECT_EQ(Show(PairsOf(source, *one, *many)), Show(pairs)) << "the source kept its pairs";
    }
}

TEST_F(LinkConversionTest, ValuesOfOneLinkOnValuesGoIntoAnother) {
  smart_ptr<Table> one = NewTable(u"one", 3);
  smart_ptr<Table> many = NewTable(u"many", 4);
  I_Link& source = NewLink(Kind::kOnValues, *one, *many);
  NumberKeys(source, *one);
  Link(source, {{2, 1}, {2, 3}, {3, 4}});
  I_Link& target = NewLink(Kind::kOnValues, *one, *many);
  CheckLinkConversion(source, target);
  CopyLinkOnValues(source, target);
  EXPECT_EQ(Show(PairsOf(target, *one, *many)), Show({{2, 1}, {2, 3}, {3, 4}}));
  auto* values = static_cast<I_LinkOnValues*>(target.QueryInterface(I_LinkOnValues::kInterfaceId));
  EXPECT_TRUE(values->get_KeyField(1)->get_Indexed());
  EXPECT_TRUE(values->get_PtrField(1)->get_Indexed());
}

TEST_F(LinkConversionTest, ConversionRefusalsComeFirst) {
  smart_ptr<Table> one = NewTable(u"one", 2);
  smart_ptr<Table> many = NewTable(u"many", 2);
  smart_ptr<Table> other = NewTable(u"other", 2);
  I_Link& oneToMany = NewLink(Kind::kOneToMany, *one, *many);
  Link(oneToMany, {{1, 2}});
  I_Link& manyToMany = NewLink(Kind::kManyToMany, *one, *many);
  Link(manyToMany, {{1, 1}, {2, 1}});
  I_Link& full = NewLink(Kind::kOneToMany, *one, *many);
  Link(full, {{2, 2}});
  I_Link& elsewhere = NewLink(Kind::kOneToMany, *one, *other);
  I_Link& empty = NewLink(Kind::kManyToMany, *one, *many);
  struct Case {
    char const* what;
    I_Link* source;
    I_Link* target;
    uint32_t code;
  };
  for (Case const& c :
       {Case{"the same link twice", &oneToMany, &oneToMany, ERR_LINK_CONVERT},
        Case{"from many to many", &manyToMany, &empty, ERR_LINK_CONVERT_SOURCE_LINK_TYPE},
        Case{"other tables", &oneToMany, &elsewhere, ERR_LINK_CONVERT_DIFFERENT_TABLES},
        Case{"into a link with pairs", &oneToMany, &full, ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY}}) {
    SCOPED_TRACE(c.what);
    try {
      CheckLinkConversion(*c.source, *c.target);
      ADD_FAILURE() << "no refusal";
    } catch (xLinkError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), c.code);
      EXPECT_EQ(error.get_Param(1), LinkExOf(c.source)->get_LinkName());
      EXPECT_EQ(error.get_Param(2), LinkExOf(c.target)->get_LinkName());
    }
  }
  EXPECT_EQ(Show(PairsOf(full, *one, *many)), Show({{2, 2}}));
  EXPECT_EQ(Show(PairsOf(empty, *one, *many)), Show({}));
}

// A link on values over calculated fields cannot receive values: its key or
// pointer field computes them from its formula.
TEST_F(LinkConversionTest, ATargetWhoseKeyOrPointerIsCalculatedIsRefused) {
  smart_ptr<Table> one = NewTable(u"one", 2);
  smart_ptr<Table> many = NewTable(u"many", 2);
  I_Link& source = NewLink(Kind::kOneToMany, *one, *many);
  Link(source, {{1, 2}});
  I_Link& plain = NewLink(Kind::kOnValues, *one, *many);
  auto calculated = [](Table& table, char16_t const* name, char16_t const* formula, uint16_t flags) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(formula)));
    return table.CreateField(String(name), kTypeLong, static_cast<uint16_t>(kFieldFlagNullable | flags),
                             properties);
  };
  auto onValues = [&](smart_ptr<I_Field> const& key, smart_ptr<I_Field> const& pointer) -> I_Link& {
    smart_ptr<I_PropertyContainer> definition =
        Create_Link_On_Value_Properties(smart_ptr<I_Unknown>(key.get()), smart_ptr<I_Unknown>(pointer.get()),
                                        kOnDelete_SetNull, kOnUpdate_Cascade);
    smart_ptr<I_Link> link = mDatabase->CreateLink(
        String(NextName(u"calc_").c_str()), kLink_RdbLink,
        smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(definition.get())), false, 0);
    mLinks.push_back(link);
    return *link;
  };
  smart_ptr<I_Field> plainKey =
      static_cast<I_LinkOnValues*>(plain.QueryInterface(I_LinkOnValues::kInterfaceId))->get_KeyField(1);
  smart_ptr<I_Field> plainPointer =
      static_cast<I_LinkOnValues*>(plain.QueryInterface(I_LinkOnValues::kInterfaceId))->get_PtrField(1);
  // The pointers a calculated field computes must find their keys.
  NumberKeys(plain, *one);
  smart_ptr<I_Field> key = calculated(*one, u"calc_key", u"n * 10", kFieldFlagIndexed | kFieldFlagUnique);
  smart_ptr<I_Field> pointer = calculated(*many, u"calc_fk", u"n * 10", kFieldFlagIndexed);
  I_Link& keyCalculated = onValues(key, plainPointer);
  I_Link& pointerCalculated = onValues(plainKey, pointer);
  struct Case {
    char const* what;
    I_Link* target;
    uint32_t code;
  };
  for (Case const& c : {Case{"calculated key", &keyCalculated, ERR_LINK_CONVERT_TARGET_KEY_METHOD},
                        Case{"calculated pointer", &pointerCalculated, ERR_LINK_CONVERT_TARGET_PTR_METHOD}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CodeOf([&] { ConvertLinkToLinkOnValues(source, *c.target); }), c.code);
    EXPECT_EQ(CodeOf([&] { CopyLinkOnValues(plain, *c.target); }), c.code);
  }
  // The formulas still compute what they did.
  smart_ptr<I_Value> value = key->get_Value()->Clone(false);
  static_cast<I_FieldEx*>(key->QueryInterface(kIID_FieldEx))->ReadValueInto(2, *value);
  EXPECT_EQ(value->get_Long(), 20);
  static_cast<I_FieldEx*>(pointer->QueryInterface(kIID_FieldEx))->ReadValueInto(1, *value);
  EXPECT_EQ(value->get_Long(), 10);
}

// Junction records 1 to 3 join (p1, q2), (p1, q1) and (p2, q2).
TEST_F(LinkConversionTest, ConcatenationJoinsThePairsThatMeetInTheJunction) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "target from Q to P" : "target from P to Q");
    smart_ptr<Table> p = NewTable(NextName(u"p_"), 3);
    smart_ptr<Table> q = NewTable(NextName(u"q_"), 2);
    smart_ptr<Table> junction = NewTable(NextName(u"j_"), 3);
    I_Link& first = NewLink(Kind::kOneToMany, *p, *junction);
    I_Link& second = NewLink(Kind::kPointer, *q, *junction);
    Link(first, {{1, 1}, {1, 2}, {2, 3}});
    Link(second, {{2, 1}, {1, 2}, {2, 3}});
    I_Link& target = reversed ? NewLink(Kind::kManyToMany, *q, *p) : NewLink(Kind::kManyToMany, *p, *q);
    CheckLinkConcatenation(first, second, target);
    ConcatenateLinks(first, second, target);
    if (reversed)
      EXPECT_EQ(Show(PairsOf(target, *q, *p)), Show({{1, 1}, {2, 1}, {2, 2}}));
    else
      EXPECT_EQ(Show(PairsOf(target, *p, *q)), Show({{1, 1}, {1, 2}, {2, 2}}));
  }
}

TEST_F(LinkConversionTest, ConcatenationRefusals) {
  smart_ptr<Table> p = NewTable(u"p", 2);
  smart_ptr<Table> q = NewTable(u"q", 2);
  smart_ptr<Table> junction = NewTable(u"j", 2);
  smart_ptr<Table> other = NewTable(u"other", 2);
  I_Link& first = NewLink(Kind::kOneToMany, *p, *junction);
  I_Link& second = NewLink(Kind::kOneToMany, *q, *junction);
  I_Link& astray = NewLink(Kind::kOneToMany, *q, *other);
  I_Link& manyFirst = NewLink(Kind::kManyToMany, *p, *junction);
  I_Link& target = NewLink(Kind::kManyToMany, *p, *q);
  I_Link& oneToManyTarget = NewLink(Kind::kOneToMany, *p, *q);
  I_Link& wrongTables = NewLink(Kind::kManyToMany, *p, *other);
  I_Link& full = NewLink(Kind::kManyToMany, *p, *q);
  Link(full, {{1, 1}});
  struct Case {
    char const* what;
    I_Link* first;
    I_Link* second;
    I_Link* target;
    uint32_t code;
  };
  for (Case const& c :
       {Case{"a target not many to many", &first, &second, &oneToManyTarget,
             ERR_LINK_CONVERT_TARGET_MUSTBE_MM},
        Case{"one link twice", &first, &first, &target, ERR_LINK_CONVERT},
        Case{"a many-to-many source", &manyFirst, &second, &target, ERR_LINK_CONVERT_SOURCE_LINK_TYPE},
        Case{"sources meeting in no table", &first, &astray, &target,
             ERR_LINK_CONVERT_SOURCE_LINKS_NOT_CORRESPONDED},
        Case{"a target of other tables", &first, &second, &wrongTables, ERR_LINK_CONVERT_DIFFERENT_TABLES},
        Case{"a target with pairs", &first, &second, &full, ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY}}) {
    SCOPED_TRACE(c.what);
    try {
      CheckLinkConcatenation(*c.first, *c.second, *c.target);
      ADD_FAILURE() << "no refusal";
    } catch (xLinkError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), c.code);
      String sources = LinkExOf(c.first)->get_LinkName();
      sources += u", ";
      sources += LinkExOf(c.second)->get_LinkName();
      EXPECT_EQ(error.get_Param(1), sources);
      EXPECT_EQ(error.get_Param(2), LinkExOf(c.target)->get_LinkName());
    }
  }
}

TEST_F(LinkConversionTest, SplittingMakesOneJunctionRecordPerPairAndConcatenatingRestoresThem) {
  smart_ptr<Table> p = NewTable(u"p", 3);
  smart_ptr<Table> q = NewTable(u"q", 3);
  smart_ptr<Table> junction = NewTable(u"j", 0);
  I_Link& source = NewLink(Kind::kManyToMany, *p, *q);
  Pairs const pairs = {{1, 2}, {1, 3}, {3, 2}};
  Link(source, pairs);
  I_Link& first = NewLink(Kind::kOneToMany, *p, *junction);
  I_Link& second = NewLink(Kind::kPointer, *q, *junction);
  CheckLinkSplit(source, first, second);
  SplitLink(source, first, second);
  EXPECT_EQ(junction->get_RecordCount(), 3u);
  EXPECT_EQ(Show(PairsOf(first, *p, *junction)), Show({{1, 1}, {1, 2}, {3, 3}}));
  EXPECT_EQ(Show(PairsOf(second, *q, *junction)), Show({{2, 1}, {2, 3}, {3, 2}}));
  I_Link& back = NewLink(Kind::kManyToMany, *p, *q);
  CheckLinkConcatenation(first, second, back);
  ConcatenateLinks(first, second, back);
  EXPECT_EQ(Show(PairsOf(back, *p, *q)), Show(pairs));
}

TEST_F(LinkConversionTest, SplitRefusals) {
  smart_ptr<Table> p = NewTable(u"p", 2);
  smart_ptr<Table> q = NewTable(u"q", 2);
  smart_ptr<Table> junction = NewTable(u"j", 1);
  smart_ptr<Table> other = NewTable(u"other", 1);
  I_Link& source = NewLink(Kind::kManyToMany, *p, *q);
  Link(source, {{1, 1}});
  I_Link& first = NewLink(Kind::kOneToMany, *p, *junction);
  I_Link& second = NewLink(Kind::kOneToMany, *q, *junction);
  I_Link& astray = NewLink(Kind::kOneToMany, *q, *other);
  I_Link& fromOther = NewLink(Kind::kOneToMany, *other, *junction);
  I_Link& full = NewLink(Kind::kOneToMany, *q, *junction);
  Link(full, {{1, 1}});
  struct Case {
    char const* what;
    I_Link* first;
    I_Link* second;
    uint32_t code;
  };
  for (Case const& c :
       {Case{"fitting targets", &first, &second, 0},
        Case{"one target twice", &first, &first, ERR_LINK_CONVERT},
        Case{"targets meeting in no table", &first, &astray, ERR_LINK_CONVERT_TARGET_LINKS_NOT_CORRESPONDED},
        Case{"a target from another table", &first, &fromOther, ERR_LINK_CONVERT_DIFFERENT_TABLES},
        Case{"a target with pairs", &first, &full, ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CodeOf([&] { CheckLinkSplit(source, *c.first, *c.second); }), c.code);
  }
  EXPECT_EQ(junction->get_RecordCount(), 1u) << "a refused split made junction records";
}

TEST_F(LinkConversionTest, PointersFilledFromKeysFindTheirParents) {
  smart_ptr<Table> parents = NewTable(u"parents", 3);
  smart_ptr<Table> children = NewTable(u"children", 0);
  smart_ptr<I_Field> key = parents->CreateField(String(u"k"), kTypeLong, kFieldFlagNullable, nullptr);
  for (bool more = parents->FirstRecord(); more; more = parents->NextRecord()) {
    ForUpdate(*key).put_Long(static_cast<int32_t>(parents->get_RecID() * 10));
    parents->UpdateRecord();
  }
  smart_ptr<I_Field> foreign = children->CreateField(String(u"fk"), kTypeLong, kFieldFlagNullable, nullptr);
  for (int32_t value : {20, 0, 10, 99, 20}) {
    children->SetBlank(kValueAccess_ForAdd);
    foreign->get_Value()->put_Long(value);
    children->AddRecord();
  }
  I_Link& link = NewLink(Kind::kPointer, *parents, *children);
  auto& pointer = dynamic_cast<ZObjectPtr&>(link);
  FillObjectPtrFromKeys(pointer, *key, *foreign);
  EXPECT_EQ(Show(PairsOf(link, *parents, *children)), Show({{1, 3}, {2, 1}, {2, 5}}))
      << "children of key 0 and of an unknown key point nowhere";
  EXPECT_TRUE(foreign->get_Indexed());
}

}  // namespace
}  // namespace link_conversion_test
}  // namespace tqr
