// Schema objects that only know their name and identifier, for filling a
// database's lists and name maps without making real objects.
#pragma once

#include <string>

#include "support/fake_schema.h"
#include "support/index_stand_in.h"
#include "zkernel/context/i_client_handler.h"
#include "zkernel/database/database.h"
#include "zkernel/triggers/trigger_kinds.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr::test {

inline std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

class Identity : public I_SchemaObjectIdentity {
 public:
  Identity(char16_t const* name, int32_t id) : mName(name), mId(id) {}
  String get_ObjectName() const override { return mName; }
  int32_t get_ObjectID() const override { return mId; }

 protected:
  String mName;
  int32_t mId;
};

class NamedTable final : public FakeTable, public Identity {
 public:
  using Identity::Identity;
  const String& get_Name() const override { return mName; }
};

class NamedLink final : public FakeLink, public Identity {
 public:
  using Identity::Identity;
};

class NamedIndexStyle final : public FakeIndexStyle, public Identity {
 public:
  using Identity::Identity;
};

class NamedType final : public FakeEnumType, public Identity {
 public:
  NamedType(char16_t const* name, int32_t id) : FakeEnumType(String(name)), Identity(name, id) {}
  const String& get_TypeName() const override { return Identity::mName; }
};

template <class Face>
class Named final : public Counted<Face> {
 public:
  Named(char16_t const* name, int32_t id) : mName(name), mId(id) {}
  const String& get_Name() const override { return mName; }
  int32_t get_ID() const override { return mId; }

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

inline smart_ptr<I_Index> NamedIndex(char16_t const* name) {
  IndexCreation creation;
  creation.mFile = smart_ptr<I_File>(new File_RAM());
  creation.mName = String(name);
  return smart_ptr<I_Index>(new IndexStandIn(creation));
}

// A connection's handler that answers only its dump order.
class OrderHandler : public I_ClientHandler {
 public:
  smart_ptr<I_Location> GetSystemBackupFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetSystemFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetSystemProjectFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetSqliteSystemFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetDuckDBSystemFolderLocation() override { return nullptr; }
  EDumpSortOrder get_DumpSortOrder() override { return order; }
  uint32_t get_LanguageID() override { return 1; }

  EDumpSortOrder order = kSchemaDefined;
};

}  // namespace tqr::test
