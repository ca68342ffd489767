#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_strings.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"
#include "zshared/foundation/packets/memory_packet_snd.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_bundles.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {
namespace {

std::u16string Name(const smart_ptr<I_Property>& p) {
  return p ? std::u16string(p->get_Name().c_str()) : u"<null>";
}

smart_ptr<I_Property> Long(const char16_t* name, int32_t value) {
  return smart_ptr<I_Property>(new PropertyLong(name, value));
}

std::vector<std::u16string> Names(const I_PropertyContainer& c) {
  std::vector<std::u16string> names;
  for (uint32_t i = 1; i <= c.get_Count(); ++i) names.push_back(Name(c.get_Property(i)));
  return names;
}

TEST(PropertyContainer, NamesAreUniqueWithoutRegardToCase) {
  PropertyContainer c;
  c.Add(Long(u"Encoding", 1));
  c.Add(Long(u"maxlen", 2));
  c.Add(Long(u"MAXLEN", 3));
  c.Add(nullptr);
  EXPECT_EQ(c.get_Count(), 2u);
  EXPECT_EQ(Names(c), (std::vector<std::u16string>{u"Encoding", u"MAXLEN"}));
  EXPECT_EQ(c.get_Property(u"ENCODING")->get_Long(), 1);
  EXPECT_EQ(c.get_Property(String(u"MaxLen"))->get_Long(), 3);
  EXPECT_EQ(c.get_Property(u"absent"), nullptr);
  EXPECT_EQ(c.get_Property(0u), nullptr);
  EXPECT_EQ(c.get_Property(3u), nullptr);
  EXPECT_EQ(Name(c.get_Property(1u)), u"Encoding");
}

TEST(PropertyContainer, RemovalKeepsOrderAndGrowthFollowsPowersOfTwo) {
  PropertyContainer c;
  auto b = Long(u"b", 2);
  c.Add(Long(u"a", 1));
  c.Add(b);
  c.Add(Long(u"c", 3));
  c.Remove(b);
  EXPECT_EQ(Names(c), (std::vector<std::u16string>{u"a", u"c"}));
  c.Remove(u"A");
  c.Remove(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(Names(c), (std::vector<std::u16string>{u"c"}));
  EXPECT_EQ(b->get_RefsCount(), 1u) << "the removed entry was released";

  PropertyContainer grown;
  std::vector<uint32_t> capacities;
  for (int i = 0; i < 17; ++i) {
    grown.Add(Long(std::u16string(1, static_cast<char16_t>(u'a' + i)).c_str(), i));
    capacities.push_back(grown.get_Capacity());
  }
  EXPECT_EQ(capacities[9], 10u);
  EXPECT_EQ(capacities[10], 16u);
  EXPECT_EQ(capacities[15], 16u);
  EXPECT_EQ(capacities[16], 32u);
  grown.Clear();
  EXPECT_EQ(grown.get_Count(), 0u);
}

TEST(Property, AccessorsOfAnotherKindRaiseInternalErrors) {
  PropertyBoolean flag(u"flag", true);
  EXPECT_EQ(std::u16string(flag.get_String().c_str()), u"1");
  flag.put_Boolean(false);
  EXPECT_EQ(std::u16string(flag.get_String().c_str()), u"0");
  try {
    (void)flag.get_Long();
    FAIL() << "no error";
  } catch (const xException& e) {
    EXPECT_EQ(e.get_ErrorCode(), ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED);
    EXPECT_NE(std::u16string(e.get_Param(1).c_str()).find(u"Property_Imp::get_Long"), std::u16string::npos);
  }
  PropertyString text(u"text");
  EXPECT_THROW(text.put_I_Unknown(nullptr), xInternalError);
  EXPECT_THROW(text.get_Collection(), xInternalError);
  text.put_String(String(u"abc"));
  text.put_String(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(std::u16string(text.get_String().c_str()), u"abc");
}

TEST(Property, FactoryMakesEveryKind) {
  struct Case {
    PROPERTY_TYPE type;
    bool made;
  };
  for (const Case c : {Case{kPropBoolean, true}, Case{kPropLong, true}, Case{kPropString, true},
                       Case{kPropCollection, true}, Case{static_cast<PROPERTY_TYPE>(4), false},
                       Case{kPropIUnknown, true}, Case{static_cast<PROPERTY_TYPE>(7), false}}) {
    smart_ptr<I_Property> p(CreateProperty(c.type, u"n"));
    EXPECT_EQ(p != nullptr, c.made) << c.type;
    if (p && c.type != kPropMethod) {
      EXPECT_EQ(p->get_Type(), c.type);
    }
  }
  smart_ptr<I_Property> method(CreateProperty(kPropMethod, String(u"SELECT 1")));
  EXPECT_EQ(method->get_Type(), kPropMethod);
  EXPECT_EQ(Name(method), u"METHOD_TEXT");
  EXPECT_EQ(std::u16string(method->get_String().c_str()), u"SELECT 1");
  smart_ptr<I_Property> text(CreateProperty(kPropString, u"s"));
  EXPECT_NE(text->get_String().c_str(), nullptr) << "an empty string, never a null handle";
}

TEST(Property, WireFormsCarryOnlyTheValue) {
  struct Case {
    smart_ptr<I_Property> out, in;
    std::vector<uint8_t> body;
  };
  const Case cases[] = {
      {smart_ptr<I_Property>(new PropertyBoolean(u"a", true)),
       smart_ptr<I_Property>(new PropertyBoolean(u"a")),
       {1}},
      {Long(u"name-not-sent", -2), Long(u"x", 0), {0xFF, 0xFF, 0xFF, 0xFE}},
      {smart_ptr<I_Property>(new PropertyIUnknown(u"o")),
       smart_ptr<I_Property>(new PropertyIUnknown(u"o")),
       {}},
  };
  for (const Case& c : cases) {
    MemoryPacketSnd snd;
    static_cast<I_Serializable*>(c.out->QueryInterface(1901))->To(&snd, false);
    EXPECT_EQ(snd.get_Body(), c.body);
    MemoryPacketRcv rcv(snd.get_Body());
    static_cast<I_Serializable*>(c.in->QueryInterface(1901))->From(&rcv, false);
    EXPECT_EQ(rcv.get_RemainingBytes(), 0u);
  }
  EXPECT_EQ(cases[1].in->get_Long(), -2);

  PropertyString s(u"s", String(u"h\u00E9"));
  MemoryPacketSnd snd;
  s.To(&snd, false);
  PropertyString back(u"s");
  MemoryPacketRcv rcv(snd.get_Body());
  back.From(&rcv, false);
  EXPECT_EQ(std::u16string(back.get_String().c_str()), u"h\u00E9");

  const std::vector<uint8_t> two = {0x02};
  PropertyBoolean fromTwo(u"b");
  MemoryPacketRcv rcvTwo(two);
  fromTwo.From(&rcvTwo, false);
  EXPECT_TRUE(fromTwo.get_Boolean());

  PropertyCollection collection(u"c");
  MemoryPacketSnd collectionBody;
  collection.To(&collectionBody, false);
  EXPECT_EQ(collectionBody.get_Body(), (std::vector<uint8_t>{0, 3}));
  EXPECT_EQ(collection.QueryInterface(1901), nullptr);
}

TEST(Property, CollectionsShareEntriesAndClonesShareObjects) {
  PropertyCollection collection(u"c");
  EXPECT_EQ(collection.get_Collection(), nullptr);
  smart_ptr<I_PropertyContainer> source(new PropertyContainer());
  auto entry = Long(u"x", 1);
  source->Add(entry);
  collection.put_Collection(source);
  ASSERT_NE(collection.get_Collection(), nullptr);
  EXPECT_NE(collection.get_Collection().get(), source.get());
  EXPECT_EQ(collection.get_Collection()->get_Property(1u).get(), entry.get());
  collection.put_Collection(collection.get_Collection());
  EXPECT_EQ(collection.get_Collection()->get_Count(), 1u) << "putting its own container keeps the entries";

  auto clone = collection.Clone();
  EXPECT_EQ(clone->get_Collection()->get_Property(1u).get(), entry.get());
  collection.put_I_Unknown(smart_ptr<I_Unknown>(entry.get()));
  EXPECT_EQ(collection.get_Collection()->get_Count(), 0u)
      << "an object without the container interface empties it";

  PropertyIUnknown holder(u"h", smart_ptr<I_Unknown>(source.get()));
  auto holderClone = holder.Clone();
  EXPECT_EQ(holderClone->get_I_Unknown().get(), static_cast<I_Unknown*>(source.get()));
}

TEST(NamedProperties, NamesTypesAndClones) {
  struct Case {
    smart_ptr<I_Property> property;
    std::u16string name;
    PROPERTY_TYPE type;
  };
  const Case cases[] = {
      {smart_ptr<I_Property>(new Prop_MaxLen(10)), u"maxlen", kPropLong},
      {smart_ptr<I_Property>(new Prop_SegmentSize(4)), u"segmentSize", kPropLong},
      {smart_ptr<I_Property>(new Prop_Indexed(nullptr)), u"Index", kPropIUnknown},
      {smart_ptr<I_Property>(new Prop_RDB_Keys(nullptr)), u"Keys", kPropIUnknown},
      {smart_ptr<I_Property>(new Prop_Encoding_Export("UTF-8")), u"Encoding", kPropString},
      {smart_ptr<I_Property>(new Prop_HasColumnHeader(true)), u"HasColumnHeader", kPropBoolean},
      {smart_ptr<I_Property>(new Prop_MethodSql(u"x + 1")), u"METHOD_TEXT", kPropMethod},
      {smart_ptr<I_Property>(new Prop_Precision(uint16_t{65535})), u"Precision", kPropLong},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Name(c.property), c.name);
    EXPECT_EQ(c.property->get_Type(), c.type) << c.property->get_Name().getBufferUtf8();
    auto clone = c.property->Clone();
    EXPECT_EQ(Name(clone), c.name);
    EXPECT_EQ(clone->get_Type(), c.type == kPropMethod ? kPropString : c.type);
  }
  EXPECT_EQ(cases[7].property->get_Long(), 65535) << "16-bit inputs widen without sign";
  Prop_MethodSql sql(String(u"a * 2"));
  EXPECT_EQ(sql.get_Language(), 1u);
  EXPECT_EQ(std::u16string(sql.get_String().c_str()), u"a * 2");
}

TEST(PropertyBundles, EntriesInTheirOrder) {
  auto exported = Create_Export_PropertiesA(";", "\n", true, "UTF-8");
  EXPECT_EQ(Names(*exported), (std::vector<std::u16string>{u"FieldDelimiter", u"RecordDelimiter",
                                                           u"HasColumnHeader", u"Encoding"}));
  EXPECT_EQ(Names(*Create_Export_Properties(u"", u"", false, u"")), Names(*exported));

  smart_ptr<I_PropertyContainer> field(new PropertyContainer());  // any object stands for a field here
  auto single = Create_ForeignKey_Properties(field, field, kOnDelete_SetNull, kOnUpdate_Cascade, false);
  EXPECT_EQ(Names(*single), (std::vector<std::u16string>{u"Key", u"Ptr", u"OnDeletion", u"OnUpdate"}));
  EXPECT_EQ(single->get_Property(u"onupdate")->get_Long(), kOnUpdate_Cascade);
  auto arrays = Create_ForeignKey_Properties(field, field, kOnDelete_SetNull, kOnUpdate_Cascade, true);
  EXPECT_EQ(Names(*arrays), (std::vector<std::u16string>{u"Keys", u"Ptrs", u"OnDeletion", u"OnUpdate"}));

  auto link = Create_Binary_Link_Properties(nullptr, nullptr, 1, 0, kOnDelete_Cascade, kStorage_RAM,
                                            kLinkStorage_System);
  EXPECT_EQ(link->get_Count(), 7u);
  EXPECT_EQ(link->get_Property(u"lefttype")->get_Long(), 1);
  EXPECT_EQ(link->get_Property(u"StorageType")->get_Long(), kStorage_RAM);
  EXPECT_EQ(link->get_Property(u"OnDeletion")->get_Long(), kOnDelete_Cascade);
  EXPECT_EQ(link->get_Property(u"StorageKind")->get_Long(), static_cast<int32_t>(kLinkStorage_System));
}

}  // namespace
}  // namespace tqr
