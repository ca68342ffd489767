// Test support: an enumerated type with two members, enough for values and
// fields to name them. Members are found by their plain names, or for any
// locale by the locale names when the type has them.
#pragma once

#include <cstdint>
#include <string>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::test {

struct TwoMembers {
  uint16_t maximum = 255;
  const char16_t* name = u"Color";
  const char16_t* members[2] = {u"red", u"green"};
  const char16_t* localeMembers[2] = {nullptr, nullptr};  // null: the plain names serve every locale
  const char16_t* defaultValue = u"";
};

class TwoMemberEnum : public UnknownImpl<I_Type_Enumerated, I_Type> {
 public:
  explicit TwoMemberEnum(const TwoMembers& shape)
      : mMax(shape.maximum),
        mName(shape.name),
        mDefault(shape.defaultValue),
        mNames{String(shape.members[0]), String(shape.members[1])},
        mLocaleNames{String(shape.localeMembers[0] ? shape.localeMembers[0] : shape.members[0]),
                     String(shape.localeMembers[1] ? shape.localeMembers[1] : shape.members[1])} {}

  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {
        {I_Type_Enumerated::kInterfaceId, FaceOffset<I_Type_Enumerated>(this)},
        {I_Type::kInterfaceId, FaceOffset<I_Type>(this)},
        {0, 0}};
    return kTable;
  }
  const String& get_TypeName() const override { return mName; }
  uint32_t get_MaxChars() const override { return 5; }
  const String& get_DefaultValue() const override { return mDefault; }
  void put_MaxIdentCount(uint16_t count) override { mMax = count; }
  uint16_t get_MaxIdentCount() const override { return mMax; }
  void AddIdent(const String&) override {}
  const String& get_IdentAsString(uint16_t index) const override { return At(mNames, index); }
  String get_LocaleIdentAsString(const String&, uint16_t index) const override {
    return At(mLocaleNames, index);
  }
  uint16_t get_IdentAsLong(const String& name) const override { return Find(mNames, name); }
  uint16_t get_LocaleIdentAsLong(const String&, const String& name) const override {
    return Find(mLocaleNames, name);
  }

 private:
  const String& At(const String (&names)[2], uint16_t index) const {
    return index >= 1 && index <= 2 ? names[index - 1] : mEmpty;
  }
  static uint16_t Find(const String (&names)[2], const String& name) {
    for (uint16_t i = 0; i < 2; ++i)
      if (name.c_str() && std::u16string(names[i].c_str()) == name.c_str()) return i + 1;
    return 0;
  }

  uint16_t mMax;
  String mName;
  String mDefault;
  String mEmpty{u""};
  String mNames[2];
  String mLocaleNames[2];
};

inline smart_ptr<I_Type_Enumerated> MakeTwoMemberEnum(const TwoMembers& shape = {}) {
  return smart_ptr<I_Type_Enumerated>(new TwoMemberEnum(shape));
}

}  // namespace tqr::test
