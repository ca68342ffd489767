// A database on disk with the tables "lefts" and "rights" of twelve records
// each, and binary links made between them, for the tests of the ordered
// links, the checks and the key-values of a link.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/binary_links/binary_link_imp.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/array_set.h"

namespace tqr::test {

inline constexpr uint16_t kOne = kLinkSide_One;
inline constexpr uint16_t kMany = kLinkSide_Many;

inline std::vector<uint32_t> Items(smart_ptr<I_RowSet> const& set) {
  std::vector<uint32_t> items;
  if (!set) return items;
  smart_ptr<I_SetIterator> walk = set->MakeNewIterator();
  for (bool more = walk->First(); more; more = walk->Next()) items.push_back(**walk);
  return items;
}

inline smart_ptr<ArraySet> ListOf(std::vector<uint32_t> const& items) {
  smart_ptr<ArraySet> list(new ArraySet());
  for (uint32_t item : items) list->Append(item);
  return list;
}

inline I_TableEx* Ex(smart_ptr<I_Table> const& table) {
  return static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId));
}

class LinkTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    std::string const path = mFolder / "links.zdb";
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
    mDatabase->Create();
    mLeft = mDatabase->CreateTable(String(u"lefts"), kTblPermanent, kStorage_Default, 0);
    mRight = mDatabase->CreateTable(String(u"rights"), kTblPermanent, kStorage_Default, 0);
    for (int i = 0; i < 12; ++i) {
      mLeft->AddRecord();
      mRight->AddRecord();
    }
  }
  void TearDown() override {
    for (smart_ptr<Binary_Link_Imp>& link : mLinks)
      if (link) link->Close();
    mLinks.clear();
    mDatabase->Close();
  }

  BinaryLinkSettings Settings(uint16_t leftType, uint16_t rightType, bool ordered) const {
    BinaryLinkSettings settings;
    settings.mDatabase = mDatabase.get();
    settings.mID = mDatabase->GetNextLinkID(false);
    String number;
    number.setULLong(static_cast<uint32_t>(settings.mID));
    settings.mName = String(u"pairs_");
    settings.mName += number;
    settings.mLeft = mLeft.get();
    settings.mRight = mRight.get();
    settings.mOnDelete = kOnDelete_SetNull;
    settings.mLeftType = leftType;
    settings.mRightType = rightType;
    settings.mWithOrder = ordered;
    return settings;
  }
  Binary_Link_Imp& Make(uint16_t leftType, uint16_t rightType, bool ordered = false) {
    mLinks.push_back(MakeBinaryLinkObject(Settings(leftType, rightType, ordered)));
    mLinks.back()->Create();
    return *mLinks.back();
  }

  TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<I_Table> mLeft;
  smart_ptr<I_Table> mRight;
  std::vector<smart_ptr<Binary_Link_Imp>> mLinks;
};

}  // namespace tqr::test
