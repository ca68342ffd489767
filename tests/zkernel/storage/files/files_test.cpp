// Logical files in a volume's byte order, bit files and record locks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/kernel_strings.h"
#include "zkernel/storage/files/file_of_bits.h"
#include "zkernel/storage/files/logical_file.h"
#include "zkernel/storage/files/record_locks.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace {

std::vector<uint8_t> Bytes(I_File& file, uint64_t offset, uint32_t count) {
  std::vector<uint8_t> bytes(count);
  bytes.resize(file.Read(bytes.data(), offset, count));
  return bytes;
}

class LogicalFileOrderTest : public ::testing::TestWithParam<bool> {};

TEST_P(LogicalFileOrderTest, NumbersFollowTheVolumeOrder) {
  test::UseKernelStrings();
  bool const swapped = GetParam();
  smart_ptr<VolumeOnFile> volume(new VolumeOnFile(1, smart_ptr<I_File>(new File_RAM())));
  volume->put_SegmentSize(4096);
  volume->put_SwappedByteOrder(swapped);
  volume->Create();
  smart_ptr<I_File> file = volume->CreateEmbeddedFile(77);
  smart_ptr<LogicalFile_Imp> logical(new LogicalFile_Imp(file, 1));
  logical->Create();
  EXPECT_EQ(logical->get_NeedByteSwap(), swapped);
  logical->Write_long(0, 1);
  logical->Write_ushort(4, 0x0102);
  logical->Write_double(6, 2.5);
  logical->Flush();
  EXPECT_EQ(Bytes(*file, 0, 6),
            swapped ? (std::vector<uint8_t>{0, 0, 0, 1, 1, 2}) : (std::vector<uint8_t>{1, 0, 0, 0, 2, 1}));
  EXPECT_EQ(logical->Read_long(0), 1);
  EXPECT_EQ(logical->Read_ushort(4), 0x0102);
  EXPECT_EQ(logical->Read_double(6), 2.5);
  logical->Close();
}

INSTANTIATE_TEST_SUITE_P(Orders, LogicalFileOrderTest, ::testing::Values(false, true),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return std::string(row.param ? "Swapped" : "Native");
                         });

TEST(LogicalFileTest, AnswersItsOwnInterfaceWithoutAReference) {
  smart_ptr<LogicalFile_Imp> logical = CreateLogicalFileOnRAM(1);
  uint32_t const count = logical->get_RefsCount();
  EXPECT_EQ(logical->QueryInterface(I_LogicalFile::kInterfaceId), static_cast<I_LogicalFile*>(logical.get()));
  EXPECT_EQ(logical->QueryInterface(1), static_cast<I_LogicalFile*>(logical.get()));
  EXPECT_EQ(logical->QueryInterface(I_File::kInterfaceId), nullptr);
  EXPECT_EQ(logical->get_RefsCount(), count);
}

TEST(LogicalFileTest, FillByWritesOnesOrZeros) {
  smart_ptr<LogicalFile_Imp> logical = CreateLogicalFileOnRAM(1);
  logical->Create();
  logical->FillBy(0, 5000, 7);
  logical->FillBy(4000, 10, 0);
  logical->Flush();
  std::vector<char> bytes(5000);
  logical->Read(bytes.data(), 0, 5000);
  for (size_t i = 0; i < bytes.size(); ++i)
    ASSERT_EQ(static_cast<uint8_t>(bytes[i]), i >= 4000 && i < 4010 ? 0 : 0xFF) << "byte " << i;
}

smart_ptr<FileOfBits> NewBits(uint16_t header) {
  smart_ptr<FileOfBits> bits(new FileOfBits(smart_ptr<I_File>(new File_RAM()), 1, header));
  bits->Create();
  return bits;
}

TEST(FileOfBitsTest, SettingABitGrowsTheFile) {
  smart_ptr<FileOfBits> bits = NewBits(4);
  bits->put_Bit(9, true);
  EXPECT_EQ(bits->get_Length(), 6u);
  EXPECT_EQ(bits->Read_uchar(5), 1);
  EXPECT_TRUE(bits->get_Bit(9));
  EXPECT_FALSE(bits->get_Bit(8));
}

TEST(FileOfBitsTest, ResizeSetsOnlyTheNewBits) {
  smart_ptr<FileOfBits> bits = NewBits(0);
  bits->Resize(10, true);
  EXPECT_EQ(bits->get_Length(), 2u);
  EXPECT_EQ(bits->Read_uchar(0), 0xFF);
  EXPECT_EQ(bits->Read_uchar(1), 0x03);
  EXPECT_EQ(bits->FirstClearBit(), 11u);
  bits->put_Bit(11, true);
  bits->put_Bit(12, true);
  bits->Resize(16, false);
  EXPECT_EQ(bits->LastSetBit(), 12u);
}

// The bit byte a read remembers follows the writes and fills that pass
// the bit routines: one over it is seen by the next read, one beside it (the
// header, another bit byte) changes none of its bits.
TEST(FileOfBitsTest, RememberedByteFollowsWritesOverIt) {
  struct Case {
    char const* name;
    uint64_t offset;
    uint8_t byte;
    bool fill;
    uint8_t expected;  // bits 1..8 after the write
  };
  Case const cases[] = {
      {"header written", 0, 0xAA, false, 0x05},        {"header filled", 1, 0xFF, true, 0x05},
      {"next bit byte written", 5, 0xFF, false, 0x05}, {"bit byte written", 4, 0x80, false, 0x80},
      {"bit byte filled", 4, 0xFF, true, 0xFF},        {"bit byte cleared", 4, 0x00, true, 0x00},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<FileOfBits> bits = NewBits(4);
    bits->put_Bit(10, true);
    bits->put_Bit(1, true);
    bits->put_Bit(3, true);
    ASSERT_TRUE(bits->get_Bit(3));
    if (c.fill)
      bits->FillBy(c.offset, c.offset < 4 ? 4 - c.offset : 1, c.byte);
    else
      bits->Write(reinterpret_cast<char const*>(&c.byte), c.offset, 1);
    for (uint32_t n = 1; n <= 8; ++n)
      EXPECT_EQ(bits->get_Bit(n), ((c.expected >> (n - 1)) & 1) != 0) << "bit " << n;
  }
}

// A bit past the end grows the file by zero bytes, whatever the file held
// there before a cut, and each bit reads back as last put.
TEST(FileOfBitsTest, BitsPutPastTheEndReadBackAfterACut) {
  smart_ptr<FileOfBits> bits = NewBits(2);
  bits->put_Bit(20, true);
  bits->put_Bit(23, true);
  bits->put_Length(2 + 2);
  EXPECT_EQ(bits->get_Length(), 4u);
  bits->put_Bit(18, false);
  EXPECT_EQ(bits->get_Length(), 5u);
  for (uint32_t n = 17; n <= 24; ++n) EXPECT_FALSE(bits->get_Bit(n)) << "bit " << n;
  bits->put_Bit(26, true);
  bits->put_Bit(25, false);
  bits->put_Bit(27, true);
  bits->put_Bit(26, false);
  for (uint32_t n = 25; n <= 32; ++n) EXPECT_EQ(bits->get_Bit(n), n == 27) << "bit " << n;
  EXPECT_EQ(bits->Read_uchar(2 + 3), 0x04);
}

// A block of bit bytes reads every bit as get_Bit does, from any byte and
// past the end of the file, where every bit is clear.
TEST(FileOfBitsTest, BitBytesReadAsTheBits) {
  smart_ptr<FileOfBits> bits = NewBits(3);
  for (uint32_t n : {1u, 8u, 9u, 30u, 41u}) bits->put_Bit(n, true);
  for (uint32_t index : {0u, 1u, 4u, 5u, 9u}) {
    for (uint32_t count : {1u, 3u, 8u}) {
      std::vector<char> bytes(count, char{0x55});
      bits->ReadBitBytes(index, count, bytes.data());
      for (uint32_t b = 0; b < count * 8; ++b) {
        const uint32_t n = (index + b / 8) * 8 + b % 8 + 1;
        EXPECT_EQ(((static_cast<uint8_t>(bytes[b / 8]) >> (b % 8)) & 1u) != 0, bits->get_Bit(n))
            << "bit " << n << " read from byte " << index << ", " << count << " bytes";
      }
    }
  }
}

TEST(FileOfBitsTest, ScansFindTheSetAndClearBits) {
  smart_ptr<FileOfBits> bits = NewBits(2);
  for (uint32_t n : {3u, 17u, 40u}) bits->put_Bit(n, true);
  bits->put_Cursor(0);
  EXPECT_EQ(bits->NextSetBit(), 3u);
  EXPECT_EQ(bits->NextSetBit(), 17u);
  EXPECT_EQ(bits->NextSetBit(), 40u);
  EXPECT_EQ(bits->NextSetBit(), 0u);
  EXPECT_EQ(bits->PrevSetBit(), 17u);
  EXPECT_EQ(bits->LastSetBit(), 40u);
  EXPECT_EQ(bits->FirstClearBit(), 1u);
  smart_ptr<BitSet> set = bits->ReadBits();
  ASSERT_TRUE(set);
  EXPECT_EQ(set->get_Count(), 3u);
  EXPECT_TRUE(set->Include(17));
  EXPECT_FALSE(NewBits(3)->ReadBits());
}

// The first clear bit in every place of a long file: in the first and the
// last byte of a block read, past it, and in the file's last byte.
TEST(FileOfBitsTest, FirstClearBitInEveryPlaceOfALongFile) {
  for (uint16_t header : {0, 3}) {
    smart_ptr<FileOfBits> bits = NewBits(header);
    bits->Resize(8 * 1300, true);
    for (uint32_t n : {1u, 8u, 9u, 4096u, 4097u, 4103u, 4104u, 8 * 1300u - 1, 8 * 1300u}) {
      SCOPED_TRACE("header " + std::to_string(header) + ", bit " + std::to_string(n));
      bits->put_Bit(n, false);
      EXPECT_EQ(bits->FirstClearBit(), n);
      EXPECT_EQ(bits->get_Cursor(), n);
      bits->put_Bit(n, true);
    }
    EXPECT_EQ(bits->FirstClearBit(), 0u);
  }
}

// What the file holds, read past every copy the object keeps: bit n of the
// raw bytes, clear past the end.
bool RawBit(FileOfBits& bits, uint16_t header, uint32_t n) {
  std::vector<uint8_t> byte = Bytes(*bits.get_FileStorage(), header + uint64_t{(n - 1) / 8}, 1);
  return !byte.empty() && (byte[0] >> ((n - 1) % 8) & 1) != 0;
}

// Reads that come back to one page answer from a copy of it, and reads
// scattered over the pages of a map, many times each, from a copy of the
// whole map: each way of changing the file through the object, after the
// copy was made, reads back at once, in the changed byte, its neighbours
// and the other pages.
TEST(FileOfBitsTest, ReadsAfterEveryKindOfWriteSeeTheWrite) {
  constexpr uint32_t kPageBits = 4096 * 8;
  struct Change {
    char const* name;
    std::function<void(FileOfBits&, uint16_t)> apply;
  };
  std::vector<Change> const changes = {
      {"put_Bit set", [](FileOfBits& f, uint16_t) { f.put_Bit(kPageBits + 77, true); }},
      {"put_Bit clear", [](FileOfBits& f, uint16_t) { f.put_Bit(kPageBits + 64, false); }},
      {"Write",
       [](FileOfBits& f, uint16_t h) {
         char const bytes[3] = {char(0xA5), char(0x0F), char(0xFF)};
         f.Write(bytes, h + uint64_t{kPageBits / 8} + 9, 3);
       }},
      {"FillBy", [](FileOfBits& f, uint16_t h) { f.FillBy(h + uint64_t{kPageBits / 8} + 2, 40, 0xFF); }},
      {"Write_uchar",
       [](FileOfBits& f, uint16_t h) { f.Write_uchar(h + uint64_t{kPageBits / 8} + 8, 0x81); }},
      {"Write_ulong", [](FileOfBits& f, uint16_t h) { f.Write_ulong(h + uint64_t{kPageBits / 8} + 8, 0); }},
      {"Resize shorter, then longer",
       [](FileOfBits& f, uint16_t) {
         f.Resize(kPageBits + 70, false);
         f.Resize(3 * kPageBits, false);
       }},
      {"put_BitCount shorter", [](FileOfBits& f, uint16_t) { f.put_BitCount(kPageBits + 3); }},
      {"Resize longer with set bits", [](FileOfBits& f, uint16_t) { f.Resize(4 * kPageBits, true); }},
  };
  struct Copy {
    char const* name;
    std::function<void(FileOfBits&, uint16_t)> make;
  };
  std::vector<Copy> const copies = {
      {"a page's copy",
       [](FileOfBits& f, uint16_t h) {
         // Two reads in the second page make the copy of it.
         EXPECT_EQ(f.get_Bit(kPageBits + 64), RawBit(f, h, kPageBits + 64));
         EXPECT_EQ(f.get_Bit(kPageBits + 200), RawBit(f, h, kPageBits + 200));
       }},
      {"the whole map's copy",
       [](FileOfBits& f, uint16_t h) {
         // Never two reads in a row in one page, more than four times a page.
         for (uint32_t i = 0; i < 40; ++i) {
           uint32_t const n = (i % 3) * kPageBits + 100 + 8 * i;
           EXPECT_EQ(f.get_Bit(n), RawBit(f, h, n)) << "bit " << n;
         }
       }},
  };
  for (uint16_t header : {0, 5}) {
    for (Copy const& copy : copies) {
      for (Change const& change : changes) {
        SCOPED_TRACE(std::string(change.name) + ", " + copy.name + ", header " + std::to_string(header));
        smart_ptr<FileOfBits> bits = NewBits(header);
        bits->Resize(3 * kPageBits, false);
        for (uint32_t n = 1; n <= 3 * kPageBits; n += 7) bits->put_Bit(n, true);
        copy.make(*bits, header);
        change.apply(*bits, header);
        for (uint32_t n : {1u, 8u, kPageBits - 1, kPageBits + 1, kPageBits + 3, kPageBits + 4, kPageBits + 64,
                           kPageBits + 65, kPageBits + 70, kPageBits + 71, kPageBits + 77, kPageBits + 80,
                           kPageBits + 100, kPageBits + 330, 2 * kPageBits - 1, 2 * kPageBits + 9,
                           3 * kPageBits, 3 * kPageBits + 1, 4 * kPageBits})
          EXPECT_EQ(bits->get_Bit(n), n <= bits->get_Length() * 8 - header * 8 && RawBit(*bits, header, n))
              << "bit " << n;
      }
    }
  }
}

// A map that grows one record at a time, as the records of a table are
// added, holds each record's mark and the length of its records, across a
// page of the file: whether each growth comes from a resize that marks the
// new byte's bits, followed by the bit's own write (a column's null map), or
// from the write alone (a table's record map), and with reads between the
// growths that keep a copy of a page.
TEST(FileOfBitsTest, AMapGrownRecordByRecordHoldsEachMark) {
  constexpr uint32_t kCount = 4096 * 8 + 40;
  enum class Growth { kResizeThenWrite, kWrite };
  struct Case {
    char const* name;
    Growth growth;
  };
  Case const cases[] = {
      {"resize, then the bit's write", Growth::kResizeThenWrite},
      {"the bit's write alone", Growth::kWrite},
  };
  auto marked = [](uint32_t n) { return n % 3 == 0 || n % 8 == 1; };
  for (uint16_t header : {0, 5}) {
    for (Case const& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", header " + std::to_string(header));
      smart_ptr<FileOfBits> bits = NewBits(header);
      for (uint32_t n = 1; n <= kCount; ++n) {
        if (c.growth == Growth::kResizeThenWrite) bits->Resize(n, marked(n));
        bits->put_Bit(n, marked(n));
        ASSERT_EQ(bits->get_Length(), header + uint64_t{(n + 7) / 8}) << "record " << n;
        // Two reads in one page make the copy of it.
        if (n % 500 == 0) {
          ASSERT_EQ(bits->get_Bit(n - 1), marked(n - 1)) << "record " << n - 1;
          ASSERT_EQ(bits->get_Bit(n / 2), marked(n / 2)) << "record " << n / 2;
        }
      }
      for (uint32_t n = 1; n <= kCount; ++n) {
        ASSERT_EQ(bits->get_Bit(n), marked(n)) << "record " << n;
        ASSERT_EQ(RawBit(*bits, header, n), marked(n)) << "record " << n;
      }
      EXPECT_FALSE(bits->get_Bit(kCount + 1));
    }
  }
}

// Scattered reads over many pages, and a scan through them, read each bit as
// the file holds it.
TEST(FileOfBitsTest, ScatteredReadsOverManyPagesReadTheFile) {
  smart_ptr<FileOfBits> bits = NewBits(24);
  constexpr uint32_t kBits = 5 * 4096 * 8;
  bits->Resize(kBits, false);
  for (uint32_t n = 3; n <= kBits; n += 13) bits->put_Bit(n, true);
  uint32_t n = 1;
  for (int i = 0; i < 4000; ++i) {
    n = static_cast<uint32_t>((uint64_t{n} * 48271) % kBits) + 1;
    ASSERT_EQ(bits->get_Bit(n), RawBit(*bits, 24, n)) << "bit " << n << ", read " << i;
  }
  bits->put_Cursor(0);
  uint32_t found = 0;
  for (uint32_t set = bits->NextSetBit(); set != 0; set = bits->NextSetBit()) {
    ASSERT_EQ(set % 13, 3u) << "bit " << set;
    ++found;
  }
  EXPECT_EQ(found, (kBits - 3) / 13 + 1);
}

TEST(FileOfBitsTest, AllOnesHaveNoClearBit) {
  smart_ptr<FileOfBits> bits = NewBits(0);
  bits->Resize(24, true);
  EXPECT_EQ(bits->FirstClearBit(), 0u);
}

// A file that holds a few bytes at any offsets and zeros between them: the
// bit map of a table of 2^32 - 1 records without writing 512 MB. Only its
// length and its bytes differ from a file in memory.
class SparseFile final : public File_RAM {
 public:
  SparseFile(uint64_t length, std::map<uint64_t, uint8_t> bytes)
      : mLength(length), mBytes(std::move(bytes)) {}
  uint64_t get_Length() const override { return mLength; }
  uint32_t Read(void* buffer, uint64_t position, uint32_t count) override {
    if (position >= mLength) return 0;
    count = static_cast<uint32_t>(std::min<uint64_t>(count, mLength - position));
    auto* out = static_cast<uint8_t*>(buffer);
    std::fill(out, out + count, uint8_t{0});
    for (auto at = mBytes.lower_bound(position); at != mBytes.end() && at->first < position + count; ++at)
      out[at->first - position] = at->second;
    return count;
  }

 private:
  uint64_t mLength;
  std::map<uint64_t, uint8_t> mBytes;
};

// The scans near the last bit of a map of 2^32 - 1 records (the file holds
// one spare bit, 2^32): no bit number wraps round to the map's start.
TEST(FileOfBitsTest, ScansAtTheEndOfTheLargestMapStayThere) {
  uint16_t const header = 4;
  uint64_t const bytes = (uint64_t{UINT32_MAX} + 7) / 8;
  uint64_t const lastByte = header + bytes - 1;
  // Bits 3 and 2^32 - 8; of the last byte's, 2^32 - 7 to 2^32 all set but 2^32 - 2.
  smart_ptr<FileOfBits> bits(new FileOfBits(
      new SparseFile(header + bytes, {{header, 0x04}, {lastByte - 1, 0x80}, {lastByte, 0xDF}}), 1, header));
  uint32_t const last = UINT32_MAX;
  bits->put_Cursor(last - 1);
  EXPECT_EQ(bits->NextSetBit(), last);
  EXPECT_EQ(bits->NextSetBit(), 0u) << "a scan past the last bit starts again at the first";
  EXPECT_EQ(bits->LastSetBit(), last);
  EXPECT_EQ(bits->PrevSetBit(), last - 2);
  bits->put_Cursor(last);
  EXPECT_EQ(bits->PrevSetBit(), last - 2);
  bits->put_Cursor(last - 6);
  EXPECT_EQ(bits->PrevSetBit(), last - 7);
  bits->put_Cursor(0);
  EXPECT_EQ(bits->NextSetBit(), 3u);
  EXPECT_TRUE(bits->get_Bit(last));
  EXPECT_FALSE(bits->get_Bit(last - 1));
}

class RecordLockTest : public ::testing::Test {
 protected:
  RecordLockTest() : mFile(new Lock_File(smart_ptr<I_File>(new File_RAM()))), mLocker(mFile, this, 10) {
    mFile->Create();
  }
  ~RecordLockTest() override {
    for (uint32_t connection : {5u, 6u, 32773u, 7u}) ReleaseOwnerSlot(connection);
  }
  uint32_t Word(uint32_t record) { return mFile->ReadLockWord(record); }
  static smart_ptr<I_Set> SetOf(std::vector<ID_TYPE> const& ids) {
    smart_ptr<ArraySet> set(new ArraySet(static_cast<uint32_t>(ids.size())));
    for (ID_TYPE id : ids) set->Append(id);
    return smart_ptr<I_Set>(set);
  }

  smart_ptr<Lock_File> mFile;
  RecordLocker mLocker;
};

TEST_F(RecordLockTest, WriteLockBlocksOthers) {
  EXPECT_EQ(mLocker.LockRecord(1, kLockWrite, 5), nullptr);
  EXPECT_EQ(lock_word::Mode(Word(1)), lock_word::kWrite);
  EXPECT_EQ(lock_word::Owner(Word(1)), OwnerSlotOf(5));
  EXPECT_NE(mLocker.LockRecord(1, kLockRead, 6), nullptr);
  EXPECT_FALSE(mLocker.UnlockRecord(1, 6));
  EXPECT_EQ(mLocker.LockRecord(1, kLockWrite, 5), nullptr) << "the owner asks again";
  EXPECT_TRUE(mLocker.UnlockRecord(1, 5));
  EXPECT_EQ(Word(1), 0u);
}

TEST_F(RecordLockTest, ConnectionsThatShareLowBitsDoNotShareLocks) {
  // 32773 = 5 + 32768: the same 15 low bits.
  EXPECT_EQ(mLocker.LockRecord(2, kLockWrite, 5), nullptr);
  EXPECT_NE(mLocker.LockRecord(2, kLockWrite, 32773), nullptr);
  EXPECT_FALSE(mLocker.UnlockRecord(2, 32773));
  EXPECT_EQ(lock_word::Mode(Word(2)), lock_word::kWrite);
}

TEST_F(RecordLockTest, ConnectionZeroNeverOwnsALock) {
  EXPECT_NE(mLocker.LockRecord(3, kLockWrite, 0), nullptr);
  EXPECT_EQ(Word(3), 0u);
}

TEST_F(RecordLockTest, ReadLocksCount) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(mLocker.LockRecord(4, kLockRead, 6), nullptr);
  EXPECT_EQ(lock_word::Mode(Word(4)), lock_word::kRead);
  EXPECT_EQ(lock_word::Readers(Word(4)), 3u);
  EXPECT_NE(mLocker.LockRecord(4, kLockWrite, 5), nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(mLocker.UnlockRecord(4, 0));
  EXPECT_EQ(Word(4), 0u);
  EXPECT_TRUE(mLocker.HasNoReadLocks(4));
}

TEST_F(RecordLockTest, RefusedSetLeavesEarlierRecordsAsTheyWere) {
  EXPECT_EQ(mLocker.LockRecord(7, kLockWrite, 6), nullptr);
  std::unique_ptr<LockConflict> conflict = mLocker.LockRecords(SetOf({5, 6, 7}).get(), kLockWrite, 5);
  ASSERT_NE(conflict, nullptr);
  EXPECT_EQ(conflict->mRecord, 7u);
  EXPECT_EQ(Word(5), 0u);
  EXPECT_EQ(Word(6), 0u);
  smart_ptr<I_Set> locked = mLocker.LockedRecords(SetOf({5, 6, 7, 11}).get(), kLockRead, 5);
  ASSERT_TRUE(locked);
  EXPECT_EQ(locked->get_Count(), 2u) << "record 7 and record 11, past the table's end";
}

TEST_F(RecordLockTest, CommandThatConflictsUnlocksItsFirstItem) {
  for (ELockKind first : {kLockRead, kLockWrite}) {
    EXPECT_EQ(mLocker.LockRecord(9, kLockWrite, 6), nullptr);
    smart_ptr<Locking_Command> command(new Locking_Command(5));
    command->AddItem(first, &mLocker, SetOf({1, 2}));
    command->AddItem(kLockWrite, &mLocker, SetOf({9}));
    LockingQueue queue;
    EXPECT_NE(queue.Execute(command), nullptr);
    EXPECT_EQ(Word(1), 0u) << "first item kind " << int(first);
    EXPECT_EQ(Word(2), 0u);
    EXPECT_EQ(queue.get_Count(), 0u);
    EXPECT_TRUE(mLocker.UnlockRecord(9, 6));
  }
}

TEST_F(RecordLockTest, RefusalUndoesOnlyWhatTheCallChanged) {
  EXPECT_EQ(mLocker.LockRecord(2, kLockWrite, 5), nullptr);
  EXPECT_EQ(mLocker.LockRecord(3, kLockRead, 7), nullptr);
  EXPECT_EQ(mLocker.LockRecord(4, kLockWrite, 6), nullptr);
  uint32_t const held = Word(2);
  uint32_t const read = Word(3);
  for (ELockKind kind : {kLockWrite, kLockRead}) {
    SCOPED_TRACE(kind == kLockWrite ? "exclusive" : "shared");
    std::unique_ptr<LockConflict> conflict = mLocker.LockRecords(SetOf({1, 2, 3, 4}).get(), kind, 5);
    ASSERT_NE(conflict, nullptr);
    // The shared lock of record 3 stops an exclusive request there.
    EXPECT_EQ(conflict->mRecord, kind == kLockWrite ? 3u : 4u);
    EXPECT_EQ(Word(1), 0u);
    EXPECT_EQ(Word(2), held) << "a write lock held before the call was released";
    EXPECT_EQ(Word(3), read);
  }
}

TEST_F(RecordLockTest, RefusedCommandKeepsTheRequestersEarlierLocks) {
  EXPECT_EQ(mLocker.LockRecord(2, kLockWrite, 5), nullptr);
  EXPECT_EQ(mLocker.LockRecord(3, kLockRead, 7), nullptr);
  EXPECT_EQ(mLocker.LockRecord(9, kLockWrite, 6), nullptr);
  uint32_t const held = Word(2);
  uint32_t const read = Word(3);
  smart_ptr<Locking_Command> command(new Locking_Command(5));
  command->AddItem(kLockWrite, &mLocker, SetOf({1, 2}));
  command->AddItem(kLockRead, &mLocker, SetOf({3}));
  command->AddItem(kLockWrite, &mLocker, SetOf({9}));
  LockingQueue queue;
  EXPECT_NE(queue.Execute(command), nullptr);
  EXPECT_EQ(Word(1), 0u);
  EXPECT_EQ(Word(2), held);
  EXPECT_EQ(Word(3), read) << "the command's shared lock stayed counted";
  EXPECT_EQ(queue.get_Count(), 0u);
}

}  // namespace
}  // namespace tqr
