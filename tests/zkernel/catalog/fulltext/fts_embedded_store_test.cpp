// The embedded store over a table's storage: namespaces, slots and their
// reuse, the manifest written as the names change (once per batch), files
// kept across a reopen, the refusals of a missing name and of a storage that
// keeps no embedded files, a manifest longer than allowed, and the warning
// of a store whose manifest cannot be loaded.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/fts_table.h"
#include "support/warnings_collector.h"
#include "zkernel/catalog/fulltext/fts_manifest.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr {
namespace fts_embedded_store_test {
namespace {

std::vector<uint8_t> Bytes(std::string const& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::string Text(std::vector<uint8_t> const& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Little-endian numbers as text, for manifests made by hand.
std::string U32(uint32_t value) {
  std::string out;
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
  return out;
}
std::string Header(uint32_t count) {
  return std::string("ZFTD\x01", 5) + U32(count);
}
std::string FileRecord(uint16_t slot, std::string const& name) {
  return std::string("\x01", 1) + static_cast<char>(slot & 0xFF) + static_cast<char>(slot >> 8) +
         U32(static_cast<uint32_t>(name.size())) + name;
}

class FtsEmbeddedStoreTest : public test::FtsTableTest {
 protected:
  // The names the manifest on disk holds now, read through the running
  // store (which holds its pages); empty when there is none.
  std::map<std::string, uint16_t> ManifestNames() {
    FtsEmbeddedStore store(Storage(), "");
    std::vector<uint8_t> const bytes = store.ReadManifestData();
    FtsManifestState parsed;
    std::string detail;
    ParseFtsManifestData(bytes, parsed, detail);
    return std::map<std::string, uint16_t>(parsed.mNames.begin(), parsed.mNames.end());
  }
  bool ManifestExists() {
    smart_ptr<I_File> file = FtsEmbeddedStore(Storage(), "").MakeFile(0);
    return file && file->get_Exists();
  }
  std::vector<std::string> Names(FtsEmbeddedStore& store) {
    std::vector<std::string> names;
    store.Visit([&names](std::string const& name) {
      names.push_back(name);
      return true;
    });
    return names;
  }
};

TEST_F(FtsEmbeddedStoreTest, EachNamespaceSeesItsOwnFiles) {
  FtsEmbeddedStore twelve(Storage(), "12");
  twelve.Write("seg_1", Bytes("abc"));
  FtsEmbeddedStore root(Storage(), "");
  FtsEmbeddedStore other(Storage(), "123");
  EXPECT_EQ(twelve.MakeStorageName("seg_1"), "12/seg_1");
  EXPECT_EQ(Names(root), std::vector<std::string>{"12/seg_1"});
  EXPECT_EQ(Names(twelve), std::vector<std::string>{"seg_1"});
  EXPECT_EQ(Names(other), std::vector<std::string>{});
  EXPECT_EQ(other.get_FileCount(), 0u);
  EXPECT_EQ(root.get_FileCount(), 1u);
  EXPECT_EQ(Text(root.Read("12/seg_1")), "abc") << "one state: what one store wrote the other reads";
  EXPECT_EQ(ManifestNames(), (std::map<std::string, uint16_t>{{"12/seg_1", 1}}));
}

TEST_F(FtsEmbeddedStoreTest, SlotsStartAtOneAndFreedSlotsComeBackFirst) {
  FtsEmbeddedStore store(Storage(), "7");
  for (int i = 1; i <= 6; ++i) store.Write("f" + std::to_string(i), Bytes("x"));
  uint16_t slot = 0;
  ASSERT_TRUE(store.FindFileIndex("f1", slot));
  EXPECT_EQ(slot, 1u);
  ASSERT_TRUE(store.FindFileIndex("f5", slot));
  EXPECT_EQ(slot, 5u);
  EXPECT_TRUE(store.Remove("f5"));
  EXPECT_FALSE(store.Remove("f5")) << "gone already";
  store.Write("again", Bytes("y"));
  ASSERT_TRUE(store.FindFileIndex("again", slot));
  EXPECT_EQ(slot, 5u) << "the freed slot before the hint moves on";
  store.Write("next", Bytes("z"));
  ASSERT_TRUE(store.FindFileIndex("next", slot));
  EXPECT_EQ(slot, 7u);
}

TEST_F(FtsEmbeddedStoreTest, NoSlotIsLeftOnceEveryOneIsTakenAndSlotZeroIsNeverGiven) {
  FtsManifestState full;
  full.mLoaded = true;
  FtsEmbeddedStore store(Storage(), "", &full);
  full.mNextSlotHint = 65535;
  EXPECT_EQ(store.AllocateIndex(), 65535u);
  EXPECT_EQ(store.AllocateIndex(), 1u) << "the search wraps past slot 0";
  for (uint32_t slot = 1; slot <= 65535; ++slot) full.mUsed.set(slot);
  full.mFreeSlots = {0, 9};
  EXPECT_EQ(test::ErrorOf([&] { store.AllocateIndex(); }), ERR_INDEX_FTS_EMB_STORE_EXHAUSTED_SPACE);
  EXPECT_TRUE(full.mFreeSlots.empty()) << "used or reserved slots on the free stack are dropped";
  EXPECT_TRUE(store.IsIndexUsed(0));
}

TEST_F(FtsEmbeddedStoreTest, TheLastNameTakesTheManifestWithIt) {
  FtsEmbeddedStore store(Storage(), "3");
  store.Write("a", Bytes("1"));
  store.Write("b", Bytes("2"));
  FtsEmbeddedStore four(Storage(), "4");
  four.Write("c", Bytes("3"));
  EXPECT_TRUE(store.Clear());
  EXPECT_TRUE(ManifestExists()) << "namespace 4 keeps a file";
  EXPECT_EQ(ManifestNames(), (std::map<std::string, uint16_t>{{"4/c", 3}}));
  EXPECT_TRUE(four.Remove("c"));
  EXPECT_FALSE(ManifestExists()) << "an empty map is not written, its file goes";
  EXPECT_EQ(State()->mNextSlotHint, 1u);
  EXPECT_FALSE(State()->mDirty);
  four.Write("d", Bytes("4"));
  uint16_t slot = 0;
  ASSERT_TRUE(four.FindFileIndex("d", slot));
  EXPECT_EQ(slot, 1u);
}

TEST_F(FtsEmbeddedStoreTest, RenameReplacesTheTargetAndFreesItsSlot) {
  FtsEmbeddedStore store(Storage(), "5");
  store.Write("a", Bytes("from a"));
  store.Write("b", Bytes("from b"));
  EXPECT_TRUE(store.Rename("a", "b"));
  EXPECT_FALSE(store.Exists("a"));
  EXPECT_EQ(Text(store.Read("b")), "from a");
  uint16_t slot = 0;
  ASSERT_TRUE(store.FindFileIndex("b", slot));
  EXPECT_EQ(slot, 1u) << "the data stays in place";
  store.Write("c", Bytes("new"));
  ASSERT_TRUE(store.FindFileIndex("c", slot));
  EXPECT_EQ(slot, 2u) << "b's old slot is reused";
  EXPECT_FALSE(store.Rename("missing", "d"));
  EXPECT_TRUE(store.Rename("c", "c"));
  EXPECT_FALSE(store.Rename("missing", "missing"));
  EXPECT_EQ(ManifestNames(), (std::map<std::string, uint16_t>{{"5/b", 1}, {"5/c", 2}}));
}

TEST_F(FtsEmbeddedStoreTest, WritesReplaceTheWholeFile) {
  FtsEmbeddedStore store(Storage(), "6");
  std::string const big(70000, 'q');
  store.Write("f", Bytes(big));
  EXPECT_EQ(store.Length("f"), big.size());
  store.Write("f", Bytes("short"));
  EXPECT_EQ(Text(store.Read("f")), "short") << "nothing of the longer content stays";
  store.Write("f", {});
  EXPECT_EQ(store.Length("f"), 0u);
  EXPECT_TRUE(store.Read("f").empty());
  bool created = false;
  store.CreateFile("g", &created);
  EXPECT_TRUE(created);
  store.CreateFile("g", &created);
  EXPECT_FALSE(created);
  EXPECT_EQ(store.Length("g"), 0u);
}

TEST_F(FtsEmbeddedStoreTest, AMissingNameIsNotFound) {
  FtsEmbeddedStore store(Storage(), "8");
  for (auto const& [what, run] : std::vector<std::pair<char const*, std::function<void()>>>{
           {"length", [&] { store.Length("nothing"); }}, {"read", [&] { store.Read("nothing"); }}}) {
    SCOPED_TRACE(what);
    try {
      run();
      ADD_FAILURE() << "answered for a missing name";
    } catch (xIndexError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_INDEX_FTS_EMB_FILE_NOT_FOUND);
      EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), "nothing") << "the public name";
    }
  }
}

TEST_F(FtsEmbeddedStoreTest, ABatchWritesTheManifestOnceAtItsEnd) {
  FtsEmbeddedStore store(Storage(), "9");
  store.BeginManifestBatch();
  for (char const* name : {"a", "b", "c"}) store.Write(name, Bytes(name));
  EXPECT_TRUE(State()->mDirty);
  EXPECT_FALSE(ManifestExists()) << "not written inside the batch";
  EXPECT_FALSE(store.FlushManifestStateNoThrow()) << "a batch is open";
  EXPECT_TRUE(store.FinishManifestBatchNoThrow());
  EXPECT_FALSE(State()->mDirty);
  EXPECT_EQ(ManifestNames().size(), 3u);

  store.BeginManifestBatch();
  store.Write("d", Bytes("d"));
  store.CancelManifestBatch();
  EXPECT_TRUE(State()->mDirty) << "cancelled: dirty and unwritten";
  EXPECT_EQ(ManifestNames().size(), 3u);
  EXPECT_TRUE(store.FlushManifestStateNoThrow());
  EXPECT_EQ(ManifestNames().size(), 4u);
}

TEST_F(FtsEmbeddedStoreTest, SyncStopsAtTheFirstNameWithoutAFile) {
  FtsEmbeddedStore store(Storage(), "10");
  store.Write("a", Bytes("a"));
  State()->mTime = 17;
  EXPECT_FALSE(store.Sync({"a", "missing", "a"}));
  EXPECT_EQ(store.get_Time(), 17) << "the time stays";
  EXPECT_FALSE(store.SyncNoThrow({"missing"}));
  EXPECT_TRUE(store.Sync({"a"}));
  EXPECT_GT(store.get_Time(), 17);
}

TEST_F(FtsEmbeddedStoreTest, FilesComeBackWhenTheDatabaseOpensAgain) {
  {
    FtsEmbeddedStore store(Storage(), "11");
    store.Write("kept", Bytes("kept bytes"));
    store.Write("gone", Bytes("x"));
    store.Remove("gone");
  }
  Reopen();
  EXPECT_FALSE(State()->mLoaded) << "a fresh state after the reopen";
  FtsEmbeddedStore store(Storage(), "11");
  EXPECT_TRUE(State()->mLoaded);
  EXPECT_EQ(Names(store), std::vector<std::string>{"kept"});
  EXPECT_EQ(Text(store.Read("kept")), "kept bytes");
}

TEST_F(FtsEmbeddedStoreTest, AStorageWithoutEmbeddedFilesRefusesToMakeOne) {
  EXPECT_EQ(test::ErrorOf([] { FtsEmbeddedStore(nullptr, ""); }), ERR_INTERNAL_ERROR);
  smart_ptr<I_Storage> memory(new File_RAM());
  FtsEmbeddedStore store(memory, "1");
  EXPECT_TRUE(store.get_State().mLoaded) << "no manifest slot: an empty map";
  bool created = true;
  EXPECT_EQ(test::ErrorOf([&] { store.CreateFile("f", &created); }),
            ERR_INDEX_FTS_EMB_FILE_CANNOT_BE_CREATED);
  EXPECT_FALSE(created);
  EXPECT_FALSE(store.Exists("f")) << "the entry goes again";
  EXPECT_FALSE(store.IsIndexUsed(1)) << "and its slot";
  EXPECT_FALSE(store.get_State().mDirty);
  EXPECT_EQ(test::ErrorOf([&] { store.Write("f", Bytes("x")); }), ERR_INDEX_FTS_EMB_FILE_CANNOT_BE_CREATED);
}

class FtsManifestOfTable : public FtsEmbeddedStoreTest {
 protected:
  // Puts the bytes into slot 0 of the table's store, past the table's state.
  void WriteSlotZero(std::vector<uint8_t> const& bytes) {
    FtsManifestState scratch;
    scratch.mLoaded = true;
    FtsEmbeddedStore writer(Storage(), "", &scratch);
    writer.WriteFileData(0, bytes);
  }
};

TEST_F(FtsManifestOfTable, ALongerFileIsNotReadAtAll) {
  std::vector<uint8_t> bytes = Bytes(Header(0));
  bytes.resize(kFtsManifestMaxBytes + 1, 0);
  WriteSlotZero(bytes);
  FtsManifestState fresh;
  fresh.mLoaded = true;
  FtsEmbeddedStore store(Storage(), "", &fresh);
  EXPECT_EQ(test::ErrorOf([&] { store.ReadOpenManifestData(); }), ERR_INDEX_FTS_EMB_MANIFEST_TOO_LARGE);
  EXPECT_EQ(store.get_ManifestErrorDetail(), "Manifest length=16777217, limit=16777216");
}

TEST_F(FtsManifestOfTable, ADamagedManifestIsLoggedAndStopsTheStore) {
  WriteSlotZero(Bytes("ZFTX\x01" + U32(0)));
  test::WarningsCollector const warnings;
  EXPECT_EQ(test::ErrorOf([&] { FtsEmbeddedStore(Storage(), "a\"b"); }),
            ERR_INDEX_FTS_EMB_MANIFEST_INVALID_HEADER);
  EXPECT_FALSE(State()->mLoaded) << "the next store tries again";
  std::vector<std::string> const entries = warnings.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0],
            "FTS embedded manifest : table=docs, tableID=" + std::to_string(mTable->get_ID()) +
                ", slot=0, namespace=\"a\\\"b/\", length=9, error=" +
                std::to_string(ERR_INDEX_FTS_EMB_MANIFEST_INVALID_HEADER) +
                ", Magic mismatch at offset=0; expected ZFTD.; first bytes (hex): 5a 46 54 58 01 00 00 "
                "00 00");
  EXPECT_EQ(test::ErrorOf([&] { FtsEmbeddedStore(Storage(), ""); }),
            ERR_INDEX_FTS_EMB_MANIFEST_INVALID_HEADER);
  // Repaired behind the table's back: its store state is read again.
  mTable->Fts_ReleaseStore();
  WriteSlotZero(Bytes(Header(1) + FileRecord(4, "f")));
  FtsEmbeddedStore store(Storage(), "");
  EXPECT_TRUE(State()->mLoaded) << "a repaired manifest loads";
  EXPECT_EQ(store.get_FileCount(), 1u);
}

}  // namespace
}  // namespace fts_embedded_store_test
}  // namespace tqr
