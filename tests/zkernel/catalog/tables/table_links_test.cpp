// A table's list of links: entered once, found by position and by name as
// the database's identifiers compare, renamed and removed, dropped with the
// table by kind, and asked in turn around each record change, also after
// links have left the list and the database has been reopened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/linked_tables.h"
#include "support/test_link.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {
namespace {

using test::ErrorOf;

using test::TestLink;

smart_ptr<Table> MakeTable(I_DatabaseEx* database, char16_t const* name, int32_t id) {
  smart_ptr<Table> table(new Table(database, String(name), id, kTableStorage_Separate));
  return table;
}

struct Tables {
  smart_ptr<Table> a = MakeTable(nullptr, u"A", 1);
  smart_ptr<Table> b = MakeTable(nullptr, u"B", 2);
  smart_ptr<Table> c = MakeTable(nullptr, u"C", 3);
  smart_ptr<I_Link> Link(char16_t const* name, Table* left, Table* right, ELinkKind kind = kLink_BinaryLink) {
    return smart_ptr<I_Link>(static_cast<I_Link*>(new TestLink(nullptr, 1, name, left, right, false, kind)));
  }
};

TEST(TableLinks, ALinkEntersOnceAndIsFoundByPositionAndName) {
  Tables t;
  smart_ptr<I_Link> ab = t.Link(u"AB", t.a.get(), t.b.get());
  smart_ptr<I_Link> self = t.Link(u"Self", t.a.get(), t.a.get());
  t.a->AddLink(ab);
  t.a->AddLink(ab);
  t.a->AddLink(self);
  EXPECT_EQ(t.a->get_LinkCount(), 2u);
  EXPECT_EQ(t.a->get_Link(1u).get(), ab.get());
  EXPECT_EQ(t.a->get_Link(2u).get(), self.get());
  EXPECT_FALSE(t.a->get_Link(0u));
  EXPECT_FALSE(t.a->get_Link(3u));
  EXPECT_EQ(t.a->get_Link(String(u"ab")).get(), ab.get()) << "names compare without regard to case";
  EXPECT_EQ(t.a->get_Link(String(u"SELF")).get(), self.get());
  EXPECT_FALSE(t.a->get_Link(String(u"Other")));
  t.b->AddLink(ab);
  EXPECT_EQ(t.b->get_Link(String(u"AB")).get(), ab.get()) << "the right table takes it as well";
}

TEST(TableLinks, ALinkThatDoesNotJoinTheTableIsRefused) {
  Tables t;
  smart_ptr<I_Link> bc = t.Link(u"BC", t.b.get(), t.c.get());
  try {
    t.a->AddLink(bc);
    ADD_FAILURE() << "no error";
  } catch (xLinkError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_LINK_WRONG_TABLE);
    EXPECT_NE(std::string(error.get_ErrorString().getBufferUtf8()).find("BC"), std::string::npos);
  }
  EXPECT_EQ(t.a->get_LinkCount(), 0u);
}

TEST(TableLinks, CaseSensitiveNamesAfterTheSwitch) {
  Tables t;
  smart_ptr<I_Link> ab = t.Link(u"AB", t.a.get(), t.b.get());
  t.a->AddLink(ab);
  t.a->put_LinkNamesCaseSensitive(true);
  EXPECT_FALSE(t.a->get_Link(String(u"ab")));
  EXPECT_EQ(t.a->get_Link(String(u"AB")).get(), ab.get());
}

TEST(TableLinks, TheMapFollowsTheCaseOfTheDatabase) {
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  database->put_IdentsCaseSensitive(true);
  smart_ptr<Table> a = MakeTable(database.get(), u"A", 1);
  smart_ptr<TestLink> link(new TestLink(database.get(), 1, u"AA", a.get(), a.get()));
  a->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(link.get())));
  EXPECT_FALSE(a->get_Link(String(u"aa")));
  EXPECT_TRUE(a->get_Link(String(u"AA")));
  a->RemoveLink(link.get());
}

TEST(TableLinks, RenameAndRemoveKeepTheMapInStep) {
  Tables t;
  smart_ptr<TestLink> link(new TestLink(nullptr, 1, u"Old", t.a.get(), t.b.get()));
  smart_ptr<I_Link> face(static_cast<I_Link*>(link.get()));
  const uint32_t held = face->get_RefsCount();
  t.a->AddLink(face);
  t.a->RenameLink(face.get(), String(u"New"));
  link->put_LinkName(String(u"New"));
  EXPECT_FALSE(t.a->get_Link(String(u"Old")));
  EXPECT_EQ(t.a->get_Link(String(u"New")).get(), face.get());
  t.a->RemoveLink(face.get());
  EXPECT_EQ(t.a->get_LinkCount(), 0u);
  EXPECT_FALSE(t.a->get_Link(String(u"New")));
  t.a->RemoveLink(face.get());  // not listed: nothing
  EXPECT_EQ(face->get_RefsCount(), held) << "the table let go of it";
}

TEST(TableLinks, DroppingTheLinksGoesByKind) {
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(u"drop.zdb")));
  smart_ptr<Table> a = MakeTable(database.get(), u"A", 1);
  smart_ptr<Table> b = MakeTable(database.get(), u"B", 2);
  struct Case {
    char16_t const* name;
    ELinkKind kind;
    bool dropped;
  };
  std::vector<Case> const cases = {{u"Binary", kLink_BinaryLink, true},
                                   {u"OnValues", kLink_RdbLink, true},
                                   {u"OnPredicate", kLink_PredicateLink, false},
                                   {u"Ordered", kLink_BinaryWithOrderLink, false}};
  for (Case const& c : cases) {
    smart_ptr<I_Link> link(
        static_cast<I_Link*>(new TestLink(database.get(), 1, c.name, a.get(), b.get(), false, c.kind)));
    database->AddLink(link);
    a->AddLink(link);
  }
  a->DropLinks();
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.name).getBufferUtf8());
    EXPECT_EQ(!database->get_Link(String(c.name)), c.dropped);
    EXPECT_EQ(!a->get_Link(String(c.name)), c.dropped);
  }
  EXPECT_EQ(a->get_LinkCount(), 2u);
  for (Case const& c : cases)
    if (smart_ptr<I_Link> left = a->get_Link(String(c.name))) a->RemoveLink(left.get());
}

TEST(TableLinks, APointerFieldOfAnotherTableOnlyLosesItsTarget) {
  Tables t;
  for (Table* table : {t.a.get(), t.b.get()}) table->get_TableStorage()->Create();
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Table>(t.a.get()))));
  properties->Add(smart_ptr<I_Property>(new Prop_LinkName(String(u"Owner"))));
  smart_ptr<ZObjectPtr> pointer(new ZObjectPtr(String(u"owner")));
  pointer->FinishCreate(t.b.get(), kTypeObjectPtr, kFieldFlagNullable,
                        smart_ptr<I_PropertyContainer>(properties.get()));
  t.b->RegisterField(smart_ptr<I_Field>(pointer.get()));
  smart_ptr<I_Link> link(static_cast<I_Link*>(pointer.get()));
  t.a->AddLink(link);
  t.b->AddLink(link);
  EXPECT_EQ(t.a->get_Link(String(u"owner")).get(), link.get());

  t.a->DropLinks();
  EXPECT_FALSE(pointer->get_Target());
  EXPECT_EQ(t.a->get_LinkCount(), 1u) << "the field and its link stay";
  t.a->RemoveLink(link.get());
  t.b->DropLinks();
  EXPECT_EQ(t.b->get_LinkCount(), 0u) << "the own table drops the link";
  t.b->DropField(smart_ptr<I_Field>(pointer.get()));
}

TEST(TableLinks, RecordChangesAskEveryLinkInTurn) {
  Tables t;
  smart_ptr<TestLink> first(new TestLink(nullptr, 1, u"First", t.a.get(), t.b.get()));
  smart_ptr<TestLink> second(new TestLink(nullptr, 2, u"Second", t.a.get(), t.a.get()));
  t.a->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(first.get())));
  t.a->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(second.get())));
  t.a->CheckLinksAllowDeletion(3);
  t.a->CheckLinksAllowUpdate(3);
  second->mAllowDeletion = false;
  try {
    t.a->CheckLinksAllowDeletion(3);
    ADD_FAILURE() << "no error";
  } catch (xLinkError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_LINK_RESTRICT_VIOLATION);
    EXPECT_NE(std::string(error.get_ErrorString().getBufferUtf8()).find("Second"), std::string::npos);
  }
  first->mAllowUpdate = false;
  EXPECT_EQ(ErrorOf([&] { t.a->CheckLinksAllowUpdate(3); }), ERR_LINK_RESTRICT_VIOLATION);

  t.a->DeleteLinkedRecordsOfLinks(3);
  t.a->UpdateLinkedRecordsOfLinks(4);
  t.a->DeleteAllLinkedRecordsOfLinks();
  for (TestLink* link : {first.get(), second.get()}) {
    SCOPED_TRACE(link->get_LinkName().getBufferUtf8());
    EXPECT_EQ(link->mDeleted, std::vector<uint32_t>{3});
    EXPECT_EQ(link->mUpdated, std::vector<uint32_t>{4});
    EXPECT_EQ(link->mAllDeleted, 1);
    t.a->RemoveLink(link);
  }
}

// A walk asks the links listed when it began, each once, however many the
// table has: a cascade of the first one that takes every link out of the
// list and enters a new one changes neither.
TEST(TableLinks, AWalkAsksTheLinksListedWhenItBegan) {
  for (size_t count : {1u, 4u, 5u, 9u}) {
    SCOPED_TRACE(count);
    Tables t;
    std::vector<smart_ptr<TestLink>> links;
    for (size_t i = 0; i < count; ++i) {
      std::u16string const name = u"L" + std::u16string(1, static_cast<char16_t>(u'a' + i));
      links.emplace_back(
          new TestLink(nullptr, static_cast<int32_t>(i + 1), name.c_str(), t.a.get(), t.b.get()));
      t.a->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(links.back().get())));
    }
    smart_ptr<TestLink> late(new TestLink(nullptr, 99, u"Late", t.a.get(), t.b.get()));
    links.front()->mOnDelete = [&] {
      for (smart_ptr<TestLink> const& link : links) t.a->RemoveLink(link.get());
      t.a->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(late.get())));
    };
    t.a->DeleteLinkedRecordsOfLinks(3);
    for (size_t i = 0; i < count; ++i)
      EXPECT_EQ(links[i]->mDeleted, std::vector<uint32_t>{3}) << "link " << i;
    EXPECT_TRUE(late->mDeleted.empty());
    EXPECT_EQ(t.a->get_LinkCount(), 1u);
    t.a->RemoveLink(late.get());
  }
}

// What each listed link is asked around a record change follows the list as
// links leave it and join it, before and after the database is reopened:
// "parents" lists the pointer field, the key link "fk" (a referenced key
// may not change) and the binary link "bl" (a linked parent may not go).
class TableLinksAfterChanges : public test::LinkedTablesTest {
 protected:
  uint32_t ChangeParentKey(uint32_t recID, int32_t key) {
    I_TableEx& table = TableEx(*parents);
    EXPECT_TRUE(table.put_RecID(recID));
    return ErrorOf([&] {
      Field(*parents, u"id").get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(key);
      table.UpdateRecord();
    });
  }
  std::string DeletionRefusedBy(uint32_t recID) {
    I_TableEx& table = TableEx(*parents);
    EXPECT_TRUE(table.put_RecID(recID));
    try {
      table.DeleteRecord();
    } catch (xLinkError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_LINK_RESTRICT_VIOLATION);
      return error.get_ErrorString().getBufferUtf8();
    }
    return "";
  }
  static I_FieldEx& Field(I_Table& table, char16_t const* fieldName) {
    I_Field* field = TableEx(table).FindField(String(fieldName));
    EXPECT_TRUE(field);
    return *static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx));
  }
  void AddKeyLink() { fk = test::CreateKeyLink(Ex(), &Field(*parents, u"id"), &Field(*children, u"pid")); }
  void DropKeyLink() {
    Ex().DropLink(smart_ptr<I_Link>(Ex().get_Link(String(u"fk"))));
    fk = nullptr;
  }
};

TEST_F(TableLinksAfterChanges, EachLinkIsAskedWhileListedAndNoLongerOnceDropped) {
  EXPECT_EQ(ChangeParentKey(2, 20), ERR_LINK_RESTRICT_VIOLATION) << "child 3 refers to key 2";
  EXPECT_NE(DeletionRefusedBy(1).find("bl"), std::string::npos);
  DropKeyLink();
  EXPECT_EQ(TableEx(*parents).get_LinkCount(), 2u);
  EXPECT_EQ(ChangeParentKey(2, 20), 0u) << "the dropped key link is not asked";
  EXPECT_NE(DeletionRefusedBy(1).find("bl"), std::string::npos) << "the link listed after it still is";

  Reopen();
  EXPECT_EQ(ChangeParentKey(2, 2), 0u);
  EXPECT_NE(DeletionRefusedBy(1).find("bl"), std::string::npos);
  AddKeyLink();
  EXPECT_EQ(TableEx(*parents).get_LinkCount(), 3u);
  EXPECT_EQ(ChangeParentKey(2, 20), ERR_LINK_RESTRICT_VIOLATION) << "the key link joined again";
  DropKeyLink();

  Reopen();
  EXPECT_EQ(TableEx(*parents).get_LinkCount(), 2u);
  EXPECT_EQ(ChangeParentKey(2, 20), 0u);
  EXPECT_NE(DeletionRefusedBy(2).find("bl"), std::string::npos) << "parent 2 is still linked";
}

}  // namespace
}  // namespace tqr
