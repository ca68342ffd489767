// Corrupted disk, packet and text forms of every value type: each type code
// that has a factory in the registry (found by asking the registry for codes
// 0..255), plus the enumerated and compound values, which are made from a
// type or from templates rather than by code.
//
// Disk forms carry no outer length (the caller knows the record's size), so
// they are not cut short; forms that begin with their own 32-bit byte count
// are checked for counts that cannot be real and for every shorter count.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/two_member_enum.h"
#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"
#include "zshared/foundation/packets/memory_packet_snd.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/values/compound/value_compound.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/enums/value_enum.h"
#include "zshared/values/robustness/corruption.h"
#include "zshared/values/value_test_support.h"

namespace tqr {
namespace corrupt_values_test {
namespace {

using namespace test::corrupt;

// Disk: the stored form; Data: the bytes given to put_Data; Packet: the wire
// form between servers (no converter); PacketRemote: a client's; Packet8Bit:
// a server's with a peer of an 8-bit encoding; Text: put_String.
enum class Form { Disk, Data, Packet, PacketRemote, Packet8Bit, Text };

const char* Name(Form f) {
  switch (f) {
    case Form::Disk:
      return "Disk";
    case Form::Data:
      return "Data";
    case Form::Packet8Bit:
      return "Packet8Bit";
    case Form::Packet:
      return "Packet";
    case Form::PacketRemote:
      return "PacketRemote";
    case Form::Text:
      return "Text";
  }
  return "?";
}

void PrintTo(Form f, std::ostream* os) {
  *os << Name(f);
}

// A kind of value under test: a name for the test and a maker of a filled,
// not NULL sample.
struct Subject {
  std::string name;
  std::function<smart_ptr<I_Value>()> make;
};

smart_ptr<I_Value> TextOf(uint32_t code, const char16_t* text) {
  smart_ptr<I_Value> value = test::MakeValue(code, true);
  value->put_String(String(text));
  return value;
}

// An array of the items type: the first and third positions hold the
// texts, the second is NULL.
smart_ptr<I_Value> ArrayOf(smart_ptr<I_Value> array, uint32_t itemsType, const char16_t* first,
                           const char16_t* third) {
  auto* items = static_cast<I_ValueArray*>(array->QueryInterface(kIID_I_ValueArray));
  items->put_ItemsType(itemsType);
  items->put_DimSize(3);
  items->put_ValueAt(1, TextOf(itemsType, first));
  items->put_ValueAt(3, TextOf(itemsType, third));
  return array;
}

smart_ptr<I_Value> VariantOf(smart_ptr<I_Value> variant, smart_ptr<I_Value> payload) {
  static_cast<I_ValueVariant*>(variant->QueryInterface(kIID_I_ValueVariant))->put_VariantValue(payload);
  return variant;
}

smart_ptr<I_Value> Filled(smart_ptr<I_Value> value) {
  if (value->get_Category() == VALUE_CATEGORY::Variant)
    return VariantOf(value, TextOf(kTypeString, u"payload"));
  if (value->get_Category() == VALUE_CATEGORY::Array)
    return ArrayOf(value, kTypeVarChar, u"ab", u"\u00e9xyz");
  if (value->get_Type() == kTypeJSON) {
    value->put_String(String(u"{\"a\":[1,2.5,\"x\\u00e9\"],\"b\":{\"c\":null}}"));
    return value;
  }
  if (value->get_Category() == VALUE_CATEGORY::String) {
    value->put_String(String(u"sample \u00e9\u4e2d text"));
    return value;
  }
  value->Init();
  if (value->get_IsNull() || value->get_ByteLength() == 0) value->put_String(String(u"sample 12"));
  return value;
}

std::vector<Subject> Subjects() {
  std::vector<Subject> subjects;
  test::MakeValue(kTypeLong);  // registers the standard values
  for (uint32_t code = 0; code < 256; ++code) {
    for (bool nullable : {false, true}) {
      smart_ptr<I_Value> probe(internal::CreateValue(code, nullable ? internal::kValueNullable : 0));
      if (!probe) continue;
      subjects.push_back({"code" + std::to_string(code) + (nullable ? "_null" : ""),
                          [code, nullable] { return Filled(test::MakeValue(code, nullable)); }});
    }
  }
  for (uint16_t maximum : {uint16_t{255}, uint16_t{65535}}) {
    subjects.push_back(
        {"enum" + std::to_string(maximum), [maximum] {
           smart_ptr<I_Type_Enumerated> type =
               test::MakeTwoMemberEnum({.maximum = maximum, .name = u"Pair", .members = {u"left", u"right"}});
           smart_ptr<I_Value> value(internal::CreateValue_Enum(type, internal::kValueNullable));
           value->put_String(String(u"right"));
           return value;
         }});
  }
  // Payloads and items that carry their own forms inside a Variant or an Array.
  subjects.push_back({"variant_date", [] {
                        smart_ptr<I_Value> date = test::MakeValue(kTypeDate, true);
                        date->Init();
                        return VariantOf(test::MakeValue(kTypeVariant, true), date);
                      }});
  subjects.push_back({"variant_array", [] {
                        smart_ptr<I_Value> array =
                            ArrayOf(test::MakeValue(kTypeArray, true), kTypeLong, u"7", u"-9");
                        return VariantOf(test::MakeValue(kTypeVariant, true), array);
                      }});
  subjects.push_back({"array_variants", [] {
                        return ArrayOf(test::MakeValue(kTypeArray, true), kTypeVariant, u"seven", u"8");
                      }});
  subjects.push_back(
      {"array_dates",
       [] { return ArrayOf(test::MakeValue(kTypeArray, true), kTypeDate, u"01/02/2020", u"12/31/1999"); }});
  subjects.push_back({"compound", [] {
                        smart_ptr<ValueArray> items(new ValueArray());
                        items->AddItem(test::MakeValue(kTypeLong, true));
                        items->AddItem(test::MakeValue(kTypeString, true));
                        items->AddItem(test::MakeValue(kTypeDate, true));
                        smart_ptr<I_Value> value(CreateValueCompound(items));
                        auto* compound = static_cast<Value_Compound*>(value.get());
                        compound->get_SubValue(1)->put_Long(-7);
                        compound->get_SubValue(2)->put_String(String(u"ab"));
                        compound->get_SubValue(3)->Init();
                        return value;
                      }});
  return subjects;
}

// Disk forms that begin with their own 32-bit byte count.
bool IsCountedDiskForm(const I_Value& value) {
  switch (value.get_Category()) {
    case VALUE_CATEGORY::String:
    case VALUE_CATEGORY::Binary:
    case VALUE_CATEGORY::Variant:
    case VALUE_CATEGORY::Array:
      return true;
    default:
      return false;
  }
}

// What a good read leads to: every reading of the value must stay inside it.
void Exercise(I_Value& value) {
  (void)value.get_String();
  char16_t units[24];
  value.get_String(units, 23);
  char bytes[24];
  value.get_String(bytes, 23);
  (void)value.Compare(value);
  MemoryPacketSnd packet;
  test::Wire(value).To(&packet, false);
  if (value.get_Category() != VALUE_CATEGORY::Compound) {
    std::vector<char> disk(value.get_BinaryRepresentationByteLength());
    value.ToBinaryRepresentation(disk.data());
  }
  std::vector<char> key(value.get_ByteLengthForIndex() + 8);
  if (value.get_ByteLengthForIndex() != 0) value.CopyToIndex(key.data(), false);
  if (auto* variant = static_cast<I_ValueVariant*>(value.QueryInterface(kIID_I_ValueVariant))) {
    if (smart_ptr<I_Value> payload = variant->get_VariantValue()) (void)payload->get_String();
  }
}

const std::vector<Subject>& AllSubjects() {
  static const std::vector<Subject> subjects = Subjects();
  return subjects;
}

// A subject's good form in one of its forms, how to damage it and how to read it.
struct Target {
  Bytes good;
  Plan plan;
  std::function<void(const Bytes&)> read;
};

// False when the subject has no such form.
bool MakeTarget(const smart_ptr<I_Value>& sample, Form form, Target& target) {
  switch (form) {
    case Form::Disk: {
      std::vector<char> disk;
      try {
        disk.resize(sample->get_BinaryRepresentationByteLength());
        sample->ToBinaryRepresentation(disk.data());
      } catch (const xException&) {
        return false;
      }
      target.good.assign(disk.begin(), disk.end());
      target.plan.truncate = false;
      target.plan.keepLength = true;
      if (IsCountedDiskForm(*sample)) {
        target.plan.protect = 4;
        target.plan.numberOffsets = {0};
        target.plan.bigEndian = false;
        target.plan.numbers = {0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFDu, 0x80000000u, 0x80000001u};
        for (uint32_t shorter = 0; shorter + 4 < target.good.size(); ++shorter)
          target.plan.numbers.push_back(shorter);
      }
      target.read = [sample](const Bytes& bytes) {
        smart_ptr<I_Value> value = sample->Clone(false);
        value->FromBinaryRepresentation(reinterpret_cast<const char*>(bytes.data()));
        Exercise(*value);
      };
      return true;
    }
    case Form::Packet:
    case Form::PacketRemote: {
      const bool remote = form == Form::PacketRemote;
      smart_ptr<I_Value> sender = sample->Clone(true);
      sender->put_IsRemote(remote);
      target.good = test::PacketOf(*sender);
      target.read = [sample, remote](const Bytes& bytes) {
        smart_ptr<I_Value> value = sample->Clone(false);
        value->put_IsRemote(remote);
        MemoryPacketRcv packet(bytes.data(), bytes.size());
        test::Wire(*value).From(&packet, false);
        Exercise(*value);
      };
      return true;
    }
    case Form::Data: {
      if (!sample->QueryInterface(kIID_I_ValueBinary)) return false;
      target.good.assign(sample->begin(), sample->end());
      target.read = [sample](const Bytes& bytes) {
        smart_ptr<I_Value> value = sample->Clone(false);
        static_cast<I_ValueBinary*>(value->QueryInterface(kIID_I_ValueBinary))
            ->put_Data(bytes.data(), static_cast<uint32_t>(bytes.size()));
        Exercise(*value);
      };
      return true;
    }
    case Form::Packet8Bit: {
      static I_Converter* const latin1 = CreateConverter("ISO-8859-1");
      MemoryPacketSnd packet;
      packet.put_Converter(latin1);
      test::Wire(*sample).To(&packet, false);
      target.good = packet.get_Body();
      target.read = [sample](const Bytes& bytes) {
        smart_ptr<I_Value> value = sample->Clone(false);
        MemoryPacketRcv received(bytes.data(), bytes.size());
        received.put_Converter(latin1);
        test::Wire(*value).From(&received, false);
        Exercise(*value);
      };
      return true;
    }
    case Form::Text: {
      const std::string text = test::Text(*sample);
      target.good.assign(text.begin(), text.end());
      target.read = [sample](const Bytes& bytes) {
        smart_ptr<I_Value> value = sample->Clone(false);
        // Number and calendar readers take text to its zero, as the
        // interface allows; the end bounds the others.
        const std::string damaged(bytes.begin(), bytes.end());
        value->put_String(damaged.c_str(), damaged.c_str() + damaged.size());
        Exercise(*value);
      };
      return true;
    }
  }
  return false;
}

class CorruptValue : public ::testing::TestWithParam<Form> {};

TEST_P(CorruptValue, ReadsOrRefusesEveryCase) {
  const Form form = GetParam();
  int subjects = 0;
  Tally total;
  for (const Subject& subject : AllSubjects()) {
    const smart_ptr<I_Value> sample = subject.make();
    ASSERT_FALSE(sample->get_IsNull()) << subject.name;
    Target target;
    if (!MakeTarget(sample, form, target)) continue;
    ++subjects;
    const std::string name = subject.name + " " + Name(form);
    // The good form itself must read (texts of some kinds do not read back).
    const bool readsBack = ReadsOrRefuses(name, {Mutation::Flip, "unchanged", target.good}, target.read);
    if (form != Form::Text) {
      EXPECT_TRUE(readsBack) << name;
    }
    for (Mutation mutation : AllMutations()) {
      const Tally tally = Sweep(name, target.good, target.plan, {mutation}, target.read);
      total.good += tally.good;
      total.refused += tally.refused;
    }
  }
  EXPECT_GT(subjects, form == Form::Data ? 5 : 20);
  // Damage must reach both outcomes, or the driver is not reading at all.
  EXPECT_GT(total.good, 0);
  EXPECT_GT(total.refused, 0);
  if (TraceCases()) std::fprintf(stderr, "%s: %d read, %d refused\n", Name(form), total.good, total.refused);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, CorruptValue,
                         ::testing::Values(Form::Disk, Form::Data, Form::Packet, Form::PacketRemote,
                                           Form::Packet8Bit, Form::Text),
                         [](const ::testing::TestParamInfo<Form>& row) {
                           return std::string(Name(row.param));
                         });

}  // namespace
}  // namespace corrupt_values_test
}  // namespace tqr
