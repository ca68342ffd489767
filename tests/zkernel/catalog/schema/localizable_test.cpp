#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "support/kernel_environment.h"
#include "zkernel/catalog/schema/localizable_imp.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace localizable_test {
namespace {

class Object final : public UnknownJoined<UnknownImpl<I_Unknown>, Localizable_Imp> {
 public:
  explicit Object(bool locking = false) : UnknownJoined(true, false, locking) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{1004, FaceOffset<I_Localizable>(this)}, {0, 0}};
    return table;
  }
  int localeChanges = 0;
  int encodingChanges = 0;

 protected:
  void OnLocaleChanged() override { ++localeChanges; }
  void OnStorageEncodingChanged() override { ++encodingChanges; }
};

smart_ptr<I_Localizable> Face(Object* object) {
  return smart_ptr<I_Localizable>(static_cast<I_Localizable*>(object));
}

TEST(Localizable, WithoutSettingsItFollowsTheSystemObject) {
  smart_ptr<Object> object(new Object());
  smart_ptr<I_Localizable> system = GetLocalizableSys_Shared();
  ASSERT_TRUE(system);
  EXPECT_FALSE(object->get_HasOwnSettings());
  EXPECT_STREQ(object->get_LocaleName(), system->get_LocaleName());
  EXPECT_EQ(object->get_Collator(), system->get_Collator());
  EXPECT_EQ(object->get_StorageConverter(), nullptr);
  EXPECT_EQ(std::string(object->get_StorageEncoding().getBufferUtf8()), "UTF-16");
}

TEST(Localizable, OwnSettingsWinOverTheParentsAndResetDropsThem) {
  smart_ptr<Object> parent(new Object(true));
  smart_ptr<Object> child(new Object());
  parent->put_LocaleName("de_DE");
  child->put_Parent(Face(parent.get()), false);
  EXPECT_STREQ(child->get_LocaleName(), "de_DE");
  EXPECT_EQ(child->get_Collator(), parent->get_Collator());
  child->put_LocaleName("fr_FR");
  EXPECT_EQ(child->localeChanges, 1);
  EXPECT_STREQ(child->get_LocaleName(), "fr_FR");
  EXPECT_NE(child->get_Collator(), parent->get_Collator());
  child->put_Parent(Face(parent.get()), true);
  EXPECT_FALSE(child->get_HasOwnLocale());
  EXPECT_STREQ(child->get_LocaleName(), "de_DE");
}

TEST(Localizable, CollationAttributesFallBackOneByOne) {
  smart_ptr<Object> parent(new Object());
  smart_ptr<Object> child(new Object());
  child->put_Parent(Face(parent.get()), false);
  int32_t const attribute = 5;  // strength
  int32_t const inherited = parent->get_CollationAttribute(attribute);
  child->put_CollationAttribute(attribute, 0);
  EXPECT_TRUE(child->get_HasOwnCollationAttribute(attribute));
  EXPECT_EQ(child->get_CollationAttribute(attribute), 0);
  child->UseParentCollationAttribute(attribute);
  EXPECT_FALSE(child->get_HasOwnCollationAttributes());
  EXPECT_EQ(child->get_CollationAttribute(attribute), inherited);
  EXPECT_EQ(child->get_Collator(), parent->get_Collator());
}

TEST(Localizable, StorageEncodingMakesAConverterAndUtf16NeedsNone) {
  smart_ptr<Object> parent(new Object());
  smart_ptr<Object> child(new Object());
  child->put_Parent(Face(parent.get()), false);
  parent->put_StorageEncoding("UTF-8");
  EXPECT_EQ(parent->encodingChanges, 1);
  ASSERT_NE(parent->get_StorageConverter(), nullptr);
  EXPECT_EQ(child->get_StorageConverter(), parent->get_StorageConverter());
  child->put_StorageEncoding("UTF-16");
  EXPECT_TRUE(child->get_HasOwnStorageConverter());
  EXPECT_EQ(child->get_StorageConverter(), nullptr);
  EXPECT_EQ(std::string(child->get_StorageEncoding().getBufferUtf8()), "UTF-16");
}

TEST(Localizable, ConvertsThroughTheIoConverter) {
  smart_ptr<Object> object(new Object());
  object->put_IOEncoding("UTF-8");
  char16_t wide[8] = {};
  char16_t* end = object->ConvertToUTF16("h\xC3\xA9", 3, wide, 8, nullptr);
  EXPECT_EQ(end - wide, 2);
  EXPECT_EQ(wide[1], u'\u00E9');
  char narrow[8] = {};
  char* last = object->ConvertFromUTF16(wide, 2, narrow, 8, nullptr);
  EXPECT_EQ(std::string(narrow, last), "h\xC3\xA9");
}

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

// The error code and first parameter of a call, or 0 and "" when it succeeds.
std::pair<uint32_t, std::string> Failure(auto&& call) {
  try {
    call();
  } catch (xException const& error) {
    return {error.get_ErrorCode(), Utf8(error.get_Param(1))};
  }
  return {0, ""};
}

TEST(Localizable, EncodingsOfOneConverterTypeAreToldApartByName) {
  std::unique_ptr<I_Converter> cyrillic(CreateConverter("windows-1251"));
  std::unique_ptr<I_Converter> western(CreateConverter("windows-1252"));
  ASSERT_EQ(cyrillic->get_Type(), western->get_Type()) << "the case needs two encodings of one type";
  smart_ptr<Object> object(new Object());
  object->put_StorageEncoding("windows-1251");
  EXPECT_EQ(object->encodingChanges, 1);
  object->put_StorageEncoding("windows-1252");
  EXPECT_EQ(object->encodingChanges, 2) << "a change of code page is a change";
  ASSERT_NE(object->get_StorageConverter(), nullptr);
  EXPECT_EQ(Utf8(object->get_StorageEncoding()), Utf8(western->get_DisplayName()));
  char stored[4] = {};
  char16_t const text[] = {u'\u00E9'};
  int32_t status = 0;
  EXPECT_EQ(object->get_StorageConverter()->FromUnicode(stored, 4, text, 1, &status), 1);
  EXPECT_EQ(uint8_t(stored[0]), 0xE9) << "stored in the new code page";
  object->put_StorageEncoding("windows-1252");
  EXPECT_EQ(object->encodingChanges, 2) << "the same encoding again changes nothing";
}

TEST(Localizable, AnEncodingNoConverterServesFailsAndChangesNothing) {
  smart_ptr<Object> object(new Object());
  object->put_StorageEncoding("UTF-8");
  object->put_IOEncoding("UTF-8");
  I_Converter* const storage = object->get_StorageConverter();
  I_Converter* const io = object->get_IOConverter();
  struct Case {
    char const* name;
    void (*call)(Object&);
  };
  for (Case const& c : {Case{"storage", [](Object& o) { o.put_StorageEncoding("no-such-encoding"); }},
                        Case{"IO", [](Object& o) { o.put_IOEncoding("no-such-encoding"); }}}) {
    SCOPED_TRACE(c.name);
    auto const [code, parameter] = Failure([&] { c.call(*object); });
    EXPECT_EQ(code, uint32_t(ERR_FEATURE_NOT_SUPPORTED));
    EXPECT_EQ(parameter, "Storage encoding no-such-encoding");
    EXPECT_EQ(object->get_StorageConverter(), storage);
    EXPECT_EQ(object->get_IOConverter(), io);
  }
  EXPECT_EQ(object->encodingChanges, 1);
}

class Swapped final : public UnknownJoined<UnknownImpl<I_Unknown>, Localizable_Imp> {
 public:
  explicit Swapped(bool swap) : UnknownJoined(true, false, false), mSwap(swap) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{1004, FaceOffset<I_Localizable>(this)}, {0, 0}};
    return table;
  }
  bool get_NeedSwap() const override { return mSwap; }

 private:
  bool mSwap;
};

TEST(Localizable, Utf16InTheOtherByteOrderIsStoredThroughAConverter) {
  for (bool const swap : {false, true}) {
    SCOPED_TRACE(swap ? "other byte order" : "native byte order");
    smart_ptr<Swapped> object(new Swapped(swap));
    object->put_StorageEncoding("utf16");
    EXPECT_EQ(object->get_StorageConverter() != nullptr, swap);
    EXPECT_TRUE(object->get_HasOwnStorageConverter());
  }
}

TEST(Localizable, Utf16StorageMarksOrRemovesTheConverter) {
  smart_ptr<Object> object(new Object());
  object->put_StorageEncoding("UTF-16");
  EXPECT_TRUE(object->get_HasOwnStorageConverter());
  EXPECT_EQ(object->get_StorageConverter(), nullptr);
  EXPECT_EQ(object->encodingChanges, 0);
  object->put_StorageEncoding("UTF-8");
  object->put_StorageEncoding("UTF-16");
  EXPECT_EQ(object->get_StorageConverter(), nullptr);
  EXPECT_FALSE(object->get_HasOwnStorageConverter());
  EXPECT_EQ(object->encodingChanges, 2);
  EXPECT_EQ(Utf8(object->get_StorageEncoding()), "UTF-16");
}

TEST(Localizable, ChildrenThatFollowHearOfChanges) {
  smart_ptr<Object> parent(new Object());
  smart_ptr<Object> follower(new Object());
  smart_ptr<Object> own(new Object());
  follower->put_Parent(Face(parent.get()), true);
  own->put_Parent(Face(parent.get()), true);
  own->put_StorageEncoding("UTF-8");
  own->put_LocaleName("fr_FR");
  parent->put_StorageEncoding("windows-1252");
  parent->put_LocaleName("de_DE");
  EXPECT_EQ(follower->encodingChanges, 1);
  EXPECT_EQ(follower->localeChanges, 1);
  EXPECT_EQ(own->encodingChanges, 1) << "only its own change";
  EXPECT_EQ(own->localeChanges, 1) << "only its own change";
  EXPECT_EQ(follower->get_StorageConverter(), parent->get_StorageConverter());
}

TEST(Localizable, Utf16InputOnAChildKeepsTheParentsConverter) {
  smart_ptr<Object> parent(new Object());
  smart_ptr<Object> child(new Object());
  child->put_Parent(Face(parent.get()), true);
  parent->put_IOEncoding("UTF-8");
  child->put_IOEncoding("UTF-16");
  EXPECT_FALSE(child->get_HasOwnIOConverter());
  EXPECT_EQ(child->get_IOConverter(), parent->get_IOConverter());
}

// An object keeps the converter it found above until something above or its
// place changes: a move, a reset or a parent of an owner gone reach its
// descendants too.
TEST(Localizable, AMoveReachesTheConverterOfEveryDescendant) {
  smart_ptr<Object> first(new Object());
  smart_ptr<Object> second(new Object());
  smart_ptr<Object> child(new Object());
  smart_ptr<Object> grandchild(new Object());
  first->put_IOEncoding("windows-1251");
  second->put_IOEncoding("ISO-8859-1");
  child->put_Parent(Face(first.get()), false);
  grandchild->put_Parent(Face(child.get()), false);
  EXPECT_EQ(grandchild->get_IOConverter(), first->get_IOConverter());
  child->put_Parent(Face(second.get()), false);
  EXPECT_EQ(grandchild->get_IOConverter(), second->get_IOConverter());
  child->put_IOEncoding("UTF-8");
  child->put_Parent(Face(first.get()), true);
  EXPECT_EQ(grandchild->get_IOConverter(), first->get_IOConverter());
  {
    smart_ptr<Object> owner(new Object());
    owner->put_IOEncoding("UTF-8");
    child->put_OwnerParent(owner.get());
    EXPECT_EQ(grandchild->get_IOConverter(), owner->get_IOConverter());
  }
  EXPECT_EQ(grandchild->get_IOConverter(), GetLocalizableSys_Shared()->get_IOConverter());
}

// An object without a collator of its own keeps the one it found above until
// a change there: each step names the object whose collator the grandchild
// compares by next, and reads an attribute through it.
TEST(Localizable, EveryChangeAboveReachesTheCollatorADescendantFinds) {
  constexpr int32_t kStrength = 5;
  smart_ptr<Object> first(new Object());
  smart_ptr<Object> second(new Object());
  smart_ptr<Object> child(new Object());
  smart_ptr<Object> grandchild(new Object());
  second->put_LocaleName("fr_FR");
  second->put_CollationAttribute(kStrength, 0);
  child->put_Parent(Face(first.get()), false);
  grandchild->put_Parent(Face(child.get()), false);
  smart_ptr<Object> owner;
  struct Step {
    char const* mName;
    std::function<I_Localizable*()> mChange;  // answers the object compared by
    int32_t mStrength;
  };
  I_Localizable* const system = GetLocalizableSys_Shared().get();
  int32_t const systemStrength = system->get_CollationAttribute(kStrength);
  Step const steps[] = {
      {"nothing set", [&] { return system; }, systemStrength},
      {"a locale above the parent",
       [&] {
         first->put_LocaleName("de_DE");
         return first.get();
       },
       2},
      {"an attribute on the parent",
       [&] {
         child->put_CollationAttribute(kStrength, 1);
         return child.get();
       },
       1},
      {"the attribute of the parent dropped",
       [&] {
         child->UseParentCollationAttribute(kStrength);
         return first.get();
       },
       2},
      {"an attribute above the parent",
       [&] {
         first->put_CollationAttribute(kStrength, 0);
         return first.get();
       },
       0},
      {"the locale above the parent dropped, its attribute stays",
       [&] {
         first->put_LocaleName("");
         return first.get();
       },
       0},
      {"the parent moved",
       [&] {
         child->put_Parent(Face(second.get()), false);
         return second.get();
       },
       0},
      {"the parent under an owner",
       [&] {
         owner = new Object();
         owner->put_LocaleName("sv");
         child->put_OwnerParent(owner.get());
         return owner.get();
       },
       2},
      {"the owner gone",
       [&] {
         owner = nullptr;
         return system;
       },
       systemStrength},
      {"a locale on the parent",
       [&] {
         child->put_LocaleName("cs");
         return child.get();
       },
       2},
      {"the parent reset under another",
       [&] {
         child->put_Parent(Face(second.get()), true);
         return second.get();
       },
       0},
  };
  for (Step const& step : steps) {
    SCOPED_TRACE(step.mName);
    I_Localizable* const expected = step.mChange();
    I_Collator* const found = grandchild->get_Collator();
    EXPECT_EQ(found, expected->get_Collator());
    int32_t status = 0;
    EXPECT_EQ(found ? found->get_Attribute(kStrength, &status) : -1, step.mStrength);
  }
}

TEST(Localizable, WithoutAParentEveryAttributeIsOwn) {
  smart_ptr<Object> parent(new Object());
  smart_ptr<Object> child(new Object());
  for (int32_t attribute = 0; attribute < 8; ++attribute) {
    SCOPED_TRACE(attribute);
    EXPECT_TRUE(parent->get_HasOwnCollationAttribute(attribute));
  }
  child->put_Parent(Face(parent.get()), true);
  EXPECT_FALSE(child->get_HasOwnCollationAttribute(5));
}

TEST(Localizable, AnEmptyLocaleNameSharesTheParentsLocaleAndKeepsOwnAttributes) {
  smart_ptr<Object> parent(new Object());
  smart_ptr<Object> child(new Object());
  parent->put_LocaleName("de_DE");
  child->put_Parent(Face(parent.get()), true);
  child->put_LocaleName("fr_FR");
  child->put_CollationAttribute(5, 0);
  child->put_LocaleName("");
  EXPECT_FALSE(child->get_HasOwnLocale());
  EXPECT_STREQ(child->get_LocaleName(), "de_DE");
  EXPECT_EQ(child->get_CollationAttribute(5), 0);
  ASSERT_NE(child->get_Collator(), parent->get_Collator()) << "own attributes keep an own collator";
}

// Collation attributes by number, and the values the tests give them.
constexpr int32_t kNumeric = 7;
constexpr int32_t kStrength = 5;
constexpr int32_t kSecondary = 1;
constexpr int32_t kTertiary = 2;
constexpr int32_t kOn = 17;

int32_t CollatorValue(Object const& object, int32_t attribute) {
  int32_t status = 0;
  return object.get_Collator()->get_Attribute(attribute, &status);
}

TEST(Localizable, AnObjectWithALocaleOfItsOwnTakesTheAttributesSetAboveIt) {
  smart_ptr<Object> root(new Object());
  smart_ptr<Object> parent(new Object());
  smart_ptr<Object> own(new Object());
  parent->put_Parent(Face(root.get()), true);
  own->put_Parent(Face(parent.get()), true);
  own->put_LocaleName("sv_SE");
  int const heard = own->localeChanges;

  parent->put_CollationAttribute(kStrength, kSecondary);
  EXPECT_EQ(CollatorValue(*own, kStrength), kSecondary) << "the parent's attribute";
  EXPECT_EQ(own->get_CollationAttribute(kStrength), kSecondary);
  EXPECT_FALSE(own->get_HasOwnCollationAttribute(kStrength));
  root->put_CollationAttribute(kNumeric, kOn);
  EXPECT_EQ(CollatorValue(*own, kNumeric), kOn) << "an attribute set two levels up";
  EXPECT_EQ(own->localeChanges, heard + 2) << "each change of its order";
  EXPECT_STREQ(own->get_LocaleName(), "sv_SE");

  parent->put_LocaleName("de_DE");
  EXPECT_STREQ(own->get_LocaleName(), "sv_SE") << "a locale of the parent does not reach it";
  EXPECT_EQ(CollatorValue(*own, kStrength), kSecondary);
  EXPECT_EQ(own->localeChanges, heard + 2) << "its order did not change";

  parent->UseParentCollationAttribute(kStrength);
  EXPECT_EQ(CollatorValue(*own, kStrength), kTertiary) << "its locale's value again";
  own->put_CollationAttribute(kStrength, kTertiary);
  parent->put_CollationAttribute(kStrength, kSecondary);
  EXPECT_EQ(CollatorValue(*own, kStrength), kTertiary) << "its own attribute stays";
}

TEST(Localizable, AKeywordOfAnOwnLocaleStandsUntilAnObjectAboveSetsTheAttribute) {
  smart_ptr<Object> parent(new Object());
  smart_ptr<Object> own(new Object());
  own->put_LocaleName("en_US@colStrength=secondary");
  own->put_Parent(Face(parent.get()), false);
  EXPECT_EQ(CollatorValue(*own, kStrength), kSecondary);
  EXPECT_EQ(own->get_CollationAttribute(kStrength), kSecondary) << "the collator's value, not the parent's";
  parent->put_CollationAttribute(kStrength, kTertiary);
  EXPECT_EQ(CollatorValue(*own, kStrength), kTertiary);
}

TEST(Localizable, AnOwnCollatorTakesWhatItsNewParentSets) {
  smart_ptr<Object> parent(new Object());
  parent->put_CollationAttribute(kStrength, kSecondary);
  struct Row {
    char const* mName;
    void (*mSet)(Object&);
  };
  Row const rows[] = {
      {"an own locale", [](Object& object) { object.put_LocaleName("sv_SE"); }},
      {"an own attribute", [](Object& object) { object.put_CollationAttribute(kNumeric, kOn); }},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.mName);
    smart_ptr<Object> child(new Object());
    row.mSet(*child);
    ASSERT_EQ(CollatorValue(*child, kStrength), kTertiary);
    child->put_Parent(Face(parent.get()), false);
    EXPECT_EQ(CollatorValue(*child, kStrength), kSecondary);
    child->put_Parent(nullptr, false);
    EXPECT_EQ(CollatorValue(*child, kStrength), kTertiary) << "without a parent, its own again";
  }
}

// A localizable object that keeps its settings in a schema record.
class Stored final : public UnknownJoined<UnknownImpl<I_Unknown>, Localizable_Imp, I_SchemaStorable_Impl> {
 public:
  Stored() : UnknownJoined(true, false, false) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{1004, FaceOffset<I_Localizable>(this)},
                                           {kIID_I_SchemaStorable, FaceOffset<I_SchemaStorable>(this)},
                                           {0, 0}};
    return table;
  }
  bool declaredStatic = false;
  int encodingChanges = 0;

 protected:
  bool get_IsDeclaredStatic() const override { return declaredStatic; }
  void OnStorageEncodingChanged() override { ++encodingChanges; }
};

TEST(Localizable, ALoadingObjectTellsItsChildrenOfANewEncodingOnlyWhenDeclaredStatic) {
  struct Case {
    char const* name;
    bool declaredStatic;
    bool loading;
    int childHears;
  };
  for (Case const& c : {Case{"declared in code, loading", true, true, 1},
                        Case{"read from the schema, loading", false, true, 0},
                        Case{"read from the schema, loaded", false, false, 1},
                        Case{"declared in code, loaded", true, false, 1}}) {
    SCOPED_TRACE(c.name);
    smart_ptr<Stored> parent(new Stored());
    smart_ptr<Object> child(new Object());
    child->put_Parent(smart_ptr<I_Localizable>(static_cast<I_Localizable*>(parent.get())), true);
    parent->declaredStatic = c.declaredStatic;
    parent->put_SchemaWriteSuspended(c.loading);
    parent->put_StorageEncoding("windows-1252");
    EXPECT_EQ(parent->encodingChanges, 1) << "the object itself always hears";
    EXPECT_EQ(child->encodingChanges, c.childHears);
    // Whether told or not, the child stores through the parent's converter.
    EXPECT_EQ(child->get_StorageConverter(), parent->get_StorageConverter());
  }
}

struct StoredFixture {
  StoredFixture() { object->put_SchemaContainer(keep); }
  Schema_InMemory* schema = new Schema_InMemory();
  smart_ptr<I_Schema> keep{schema};
  smart_ptr<Stored> object{new Stored()};
  String Text(char const* property) const { return schema->ReadString(*object, String(property)); }
  bool Has(char const* property) const {
    bool found = false;
    schema->ReadInt(*object, String(property), &found);
    return found;
  }
};

TEST(Localizable, LocaleAndAttributesAreWrittenThroughAndReadOnlyRefuses) {
  StoredFixture f;
  f.object->put_LocaleName("de_DE");
  f.object->put_CollationAttribute(5, 1);
  EXPECT_EQ(Utf8(f.Text("LocaleName")), "de_DE");
  EXPECT_EQ(f.schema->ReadInt(*f.object, String("STRENGTH")), 1);

  f.schema->put_IsReadOnly(true);
  struct Case {
    char const* name;
    void (*call)(Stored&);
  };
  for (Case const& c : {Case{"locale", [](Stored& o) { o.put_LocaleName("fr_FR"); }},
                        Case{"attribute", [](Stored& o) { o.put_CollationAttribute(5, 2); }}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Failure([&] { c.call(*f.object); }).first, uint32_t(ERR_DB_READ_ONLY));
  }
  EXPECT_STREQ(f.object->get_LocaleName(), "de_DE");
  EXPECT_EQ(f.object->get_CollationAttribute(5), 1);
}

TEST(Localizable, SettingsSurviveSaveAndLoad) {
  StoredFixture f;
  {
    StSchemaWriteSuspender quiet(*f.object);
    f.object->put_LocaleName("fr_FR");
    f.object->put_StorageEncoding("windows-1252");
    f.object->put_CollationAttribute(5, 0);
    f.object->put_CollationAttribute(7, 17);
  }
  EXPECT_FALSE(f.Has("STRENGTH")) << "nothing written while suspended";
  f.object->SaveLocalizableSettings(f.keep);
  EXPECT_FALSE(f.Has("CASE_FIRST")) << "attributes not owned are not written";

  smart_ptr<Stored> loaded(new Stored());
  loaded->put_SchemaContainer(f.keep);
  loaded->put_SchemaID(f.object->get_SchemaID());
  uint64_t const changes = f.schema->get_ChangeCounter();
  size_t const records = f.schema->get_RecordCount();
  loaded->LoadLocalizableSettings(f.keep);
  EXPECT_STREQ(loaded->get_LocaleName(), "fr_FR");
  EXPECT_EQ(Utf8(loaded->get_StorageEncoding()), Utf8(f.object->get_StorageEncoding()));
  EXPECT_EQ(loaded->get_CollationAttribute(5), 0);
  EXPECT_EQ(loaded->get_CollationAttribute(7), 17);
  EXPECT_FALSE(loaded->get_OwnSchemaWriteSuspended());
  EXPECT_EQ(f.schema->get_ChangeCounter(), changes);
  EXPECT_EQ(f.schema->get_RecordCount(), records) << "loading writes nothing";
}

TEST(Localizable, UsingTheParentsAttributeRemovesItsRecord) {
  smart_ptr<Object> parent(new Object());
  StoredFixture f;
  f.object->put_Parent(Face(parent.get()), true);
  f.object->put_CollationAttribute(5, 0);
  ASSERT_TRUE(f.Has("STRENGTH"));
  f.object->UseParentCollationAttribute(5);
  EXPECT_FALSE(f.Has("STRENGTH"));

  smart_ptr<Stored> loaded(new Stored());
  loaded->put_SchemaContainer(f.keep);
  loaded->put_SchemaID(f.object->get_SchemaID());
  loaded->put_Parent(Face(parent.get()), true);
  loaded->LoadLocalizableSettings(f.keep);
  EXPECT_FALSE(loaded->get_HasOwnCollationAttribute(5));
  EXPECT_EQ(loaded->get_Collator(), parent->get_Collator());
}

TEST(Localizable, TakingAParentJoinsItsTreeAndGoingLeavesIt) {
  smart_ptr<Object> parent(new Object());
  smart_ptr<Object> stays(new Object());
  stays->put_Parent(Face(parent.get()), true);
  {
    smart_ptr<Object> goes(new Object());
    goes->put_Parent(Face(parent.get()), true);
    parent->put_StorageEncoding("UTF-8");
    EXPECT_EQ(goes->encodingChanges, 1);
  }
  parent->put_StorageEncoding("windows-1252");
  EXPECT_EQ(stays->encodingChanges, 2) << "a child that went is not told";

  smart_ptr<Object> other(new Object());
  stays->put_Parent(Face(other.get()), true);
  parent->put_StorageEncoding("UTF-8");
  EXPECT_EQ(stays->encodingChanges, 2) << "it left its old parent";
  other->put_StorageEncoding("UTF-8");
  EXPECT_EQ(stays->encodingChanges, 3);
}

}  // namespace
}  // namespace localizable_test
}  // namespace tqr
