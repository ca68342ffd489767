// Files cut to a length inside a cipher block, clear and enciphered: the
// bytes kept read back after the volume is opened again, whether the file is
// cut once or an item at a time, as a table's columns are when the records
// at its end go.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/enciphered_file.h"
#include "support/kernel_strings.h"
#include "zkernel/storage/files/file_of_bits.h"
#include "zkernel/storage/files/logical_file.h"
#include "zkernel/storage/volumes/i_file_embedded.h"

namespace tqr {
namespace enciphered_cuts_test {
namespace {

constexpr uint64_t kName = 0x2468;

enum class Kind { kItems, kNullMap, kRecordBitmap };
enum class Cut { kAtOnce, kItemByItem };

struct Case {
  char const* mName;
  Kind mKind;
  // Items of 4 bytes, or bits.
  uint32_t mCount;
  uint32_t mKept;
};

// A file of bits behind the header a record bitmap has, or none.
uint16_t HeaderOf(Kind kind) {
  return kind == Kind::kRecordBitmap ? 16 : 0;
}

smart_ptr<LogicalFile_Imp> Open(Kind kind, smart_ptr<I_File> const& file) {
  if (kind == Kind::kItems) return smart_ptr<LogicalFile_Imp>(new LogicalFile_Imp(file, 1));
  return smart_ptr<LogicalFile_Imp>(new FileOfBits(file, 1, HeaderOf(kind)));
}

void Resize(Kind kind, LogicalFile_Imp& file, uint32_t count) {
  if (kind == Kind::kItems)
    file.put_Length(uint64_t{count} * 4, true);
  else
    dynamic_cast<FileOfBits&>(file).put_BitCount(count);
}

// Item n's bytes, or whether bit n is set.
uint32_t ItemOf(uint32_t n) {
  return 0x01020304u * n + 0x11u;
}
bool BitOf(uint32_t n) {
  return n % 3 != 0;
}

class EncipheredCutsTest : public ::testing::TestWithParam<bool>, protected test::EmbeddedFileVolume {
 protected:
  EncipheredCutsTest() {
    test::UseKernelStrings();
    CreateVolume(false);
  }

  // Runs `step` on the file as the storage opens it: with its key, if any.
  template <class Step>
  void Session(Kind kind, Step step) {
    WithFile(kName, [&](smart_ptr<I_File> const& file) {
      if (GetParam()) {
        auto& embedded = *static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kInterfaceId));
        embedded.put_UserFlag(true);
        embedded.put_Encryptor(mKey.mEncryptor, I_Encryptor::kEncrypt);
        embedded.put_Encryptor(mKey.mDecryptor, I_Encryptor::kDecrypt);
      }
      smart_ptr<LogicalFile_Imp> logical = Open(kind, file);
      step(*logical);
      logical->Flush();
    });
  }

  test::CipherPair mKey = test::MakeCipherPair("the key of the cut");
};

TEST_P(EncipheredCutsTest, TheBytesKeptReadBackAfterTheCut) {
  for (Case const& c : {
           Case{"items: 7 of 300 kept", Kind::kItems, 300, 7},
           Case{"items: 1 of 3 kept", Kind::kItems, 3, 1},
           Case{"items: past a page, 1,031 of 1,100 kept", Kind::kItems, 1100, 1031},
           Case{"null map: 8 of 28 kept", Kind::kNullMap, 28, 8},
           Case{"null map: 13 of 64 kept", Kind::kNullMap, 64, 13},
           Case{"null map: past a page, 32,777 of 33,000 kept", Kind::kNullMap, 33000, 32777},
           Case{"record bitmap: 3 of 100 kept", Kind::kRecordBitmap, 100, 3},
           Case{"record bitmap: past a page, 32,650 of 33,000 kept", Kind::kRecordBitmap, 33000, 32650},
       }) {
    for (Cut cut : {Cut::kAtOnce, Cut::kItemByItem}) {
      SCOPED_TRACE(std::string(c.mName) + (cut == Cut::kAtOnce ? ", cut at once" : ", cut item by item"));
      mRaw = smart_ptr<I_File>(new File_RAM());
      CreateVolume(false);
      Session(c.mKind, [&](LogicalFile_Imp& file) {
        for (uint32_t n = 1; n <= c.mCount; ++n) {
          if (c.mKind == Kind::kItems)
            file.Write_ulong(uint64_t{n - 1} * 4, ItemOf(n));
          else
            dynamic_cast<FileOfBits&>(file).put_Bit(n, BitOf(n));
        }
      });
      Session(c.mKind, [&](LogicalFile_Imp& file) {
        if (cut == Cut::kAtOnce) {
          Resize(c.mKind, file, c.mKept);
        } else {
          for (uint32_t count = c.mCount; count-- > c.mKept;) Resize(c.mKind, file, count);
        }
      });
      Session(c.mKind, [&](LogicalFile_Imp& file) {
        uint64_t const kept =
            c.mKind == Kind::kItems ? uint64_t{c.mKept} * 4 : HeaderOf(c.mKind) + (uint64_t{c.mKept} + 7) / 8;
        ASSERT_GE(file.get_Length(), kept);
        // Past the bytes kept, up to the end of their block: zeros.
        EXPECT_LE(file.get_Length(), GetParam() ? (kept + 7) / 8 * 8 : kept);
        std::vector<char> bytes(static_cast<size_t>(file.get_Length() - kept), 1);
        if (!bytes.empty()) file.Read(bytes.data(), kept, static_cast<uint32_t>(bytes.size()));
        EXPECT_EQ(bytes, std::vector<char>(bytes.size(), 0));
        for (uint32_t n = 1; n <= c.mKept; ++n) {
          if (c.mKind == Kind::kItems)
            ASSERT_EQ(file.Read_ulong(uint64_t{n - 1} * 4), ItemOf(n)) << "item " << n;
          else
            ASSERT_EQ(dynamic_cast<FileOfBits&>(file).get_Bit(n), BitOf(n)) << "bit " << n;
        }
      });
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, EncipheredCutsTest, ::testing::Values(false, true),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return std::string(row.param ? "Enciphered" : "Clear");
                         });

}  // namespace
}  // namespace enciphered_cuts_test
}  // namespace tqr
