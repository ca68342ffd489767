// Schema objects that only know their name and identifier, for filling a
// database's lists and name maps without making real objects. A table can
// record whether the engine lock was held when it went.
#pragma once

#include <string>

#include "support/fake_schema.h"
#include "zkernel/catalog/aggregates/udf_aggr_description.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr::test {

inline std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

class Identity : public I_SchemaObjectIdentity {
 public:
  Identity(char16_t const* name, int32_t id) : mName(name), mId(id) {}
  String get_ObjectName() const override { return mName; }
  int32_t get_ObjectID() const override { return mId; }
  void Rename(char16_t const* name) { mName = String(name); }

 protected:
  String mName;
  int32_t mId;
};

class NamedTable final : public FakeTable, public Identity {
 public:
  NamedTable(char16_t const* name, int32_t id, bool* destroyedLocked = nullptr)
      : Identity(name, id), mDestroyedLocked(destroyedLocked) {}
  ~NamedTable() override {
    if (mDestroyedLocked) *mDestroyedLocked = gIsGlobalLockTaken.Get();
  }
  const String& get_Name() const override { return mName; }

 private:
  bool* mDestroyedLocked;
};

class NamedLink final : public FakeLink, public Identity {
 public:
  using Identity::Identity;
};

class NamedKeyValue final : public FakeKeyValue, public Identity {
 public:
  using Identity::Identity;
};

class NamedType final : public FakeEnumType, public Identity {
 public:
  NamedType(char16_t const* name, int32_t id) : FakeEnumType(String(name)), Identity(name, id) {}
  const String& get_TypeName() const override { return Identity::mName; }
};

// What a kind's face asks beyond the name and the ID, answered emptily.
template <class Face>
class NamedFace : public Counted<Face> {};

template <>
class NamedFace<I_UDF_Aggr> : public Counted<I_UDF_Aggr> {
 public:
  String const& get_Text() const override { return mText; }
  smart_ptr<UDF_Aggr_Description> get_Description() override { return {}; }
  void Unprepare() override {}
  void BindFunctions() override {}
  Statistics* get_Statistics() override { return nullptr; }
  UDF_Aggr_Signature get_Signature() const override { return {}; }

 private:
  String mText;
};

template <class Face>
class Named final : public NamedFace<Face> {
 public:
  Named(char16_t const* name, int32_t id) : mName(name), mId(id) {}
  const String& get_Name() const override { return mName; }
  int32_t get_ID() const override { return mId; }
  void Rename(char16_t const* name) { mName = String(name); }

 private:
  String mName;
  int32_t mId;
};

class NamedTrigger final : public Counted<I_Trigger>, public Identity {
 public:
  using Identity::Identity;
  String const& get_Name() const override { return mName; }
  TriggeredTime get_TriggeredTime() const override { return kTriggeredTime_After; }
  uint16_t get_TriggeredEvents() const override { return 0; }
  TriggeringObjectType get_TriggeringObjectType() const override { return kTriggeringObject_Database; }
  smart_ptr<I_Table> get_Table() const override { return {}; }
  smart_ptr<I_Database> get_Database() const override { return {}; }
  String get_ViewName() const override { return {}; }
  String get_LinkName() const override { return {}; }
};

}  // namespace tqr::test
