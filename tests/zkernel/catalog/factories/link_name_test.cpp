// A link's name: its form, and a name that no table or link of the database
// has, looked up without logging the misses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_schema.h"
#include "support/kernel_environment.h"
#include "support/warnings_collector.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/links/link_factory.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

class NamedTable final : public test::FakeTable {
 public:
  explicit NamedTable(char16_t const* name) : mName(name) {}
  const String& get_Name() const override { return mName; }

 private:
  String mName;
};

uint32_t CodeOf(I_Database* database, char16_t const* name) {
  try {
    CheckLinkName(database, String(name));
  } catch (xException const& error) {
    return error.get_ErrorCode();
  }
  return 0;
}

TEST(LinkName, IsRefusedWhenBadOrTakenAndCheckedQuietly) {
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  database->AddTable(smart_ptr<I_Table>(new NamedTable(u"Keys")), false);
  test::WarningsCollector warnings;
  std::vector<std::string> entries;
  {
    StWarningsModeSaver const loud(1);
    EXPECT_EQ(CodeOf(database.get(), u"keys"), uint32_t{ERR_LINK_NAME_NOT_UNIQUE});
    EXPECT_EQ(CodeOf(database.get(), u"-bad"), uint32_t{ERR_LINK_BAD_NAME});
    EXPECT_EQ(CodeOf(database.get(), u"Fresh"), 0u);
    EXPECT_EQ(CodeOf(nullptr, u"Fresh"), 0u);
  }
  entries = warnings.Entries();
  EXPECT_TRUE(entries.empty()) << entries.front();
}

}  // namespace
}  // namespace tqr
