#include "zshared/values/raw/raw_from_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/value_test_support.h"

namespace tqr {
namespace raw_from_file_test {
namespace {

class RawFromFile : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseKernelStrings();
    mFolder = std::filesystem::temp_directory_path() / ("raw_from_file_" + std::to_string(::getpid()));
    std::filesystem::create_directories(mFolder);
  }
  void TearDown() override { std::filesystem::remove_all(mFolder); }

  smart_ptr<I_Disk_Location> Write(const std::string& name, const std::string& bytes) {
    const auto path = mFolder / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return smart_ptr<I_Disk_Location>(CreateDiskLocation(path.string().c_str()));
  }

  std::filesystem::path mFolder;
};

TEST_F(RawFromFile, WholeFilesBecomeValues) {
  for (size_t size : {size_t{0}, size_t{3}, size_t{256}, size_t{257}, size_t{5000}}) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7);
    auto location = Write("f" + std::to_string(size), bytes);
    uint64_t length = 99;
    smart_ptr<I_Value> value = Varbinary_FromFile_ToValue(location, length);
    EXPECT_EQ(length, size);
    EXPECT_EQ(value->get_Type(), kTypeVarBinary);
    EXPECT_EQ(value->get_Allocated(), size);
    EXPECT_EQ(std::string(value->begin() ? value->begin() : "", value->get_Length()), bytes) << size;
  }
  uint64_t length = 0;
  EXPECT_EQ(Picture_FromFile_ToValue(Write("p", "PIC"), length)->get_Type(), kTypePicture);
  EXPECT_EQ(Binary_FromFile_ToValue(Write("b", "BIN"), length)->get_Type(), kTypeFixedBinary);
  EXPECT_FALSE(test::Utf8(Binary_FromFile_ToString(Write("h", "\x01\xAB"))).empty());
}

TEST_F(RawFromFile, MissingFileRaises) {
  uint64_t length = 0;
  smart_ptr<I_Disk_Location> missing(CreateDiskLocation((mFolder / "absent").string().c_str()));
  EXPECT_THROW(Varbinary_FromFile_ToValue(missing, length), xException);
}

}  // namespace
}  // namespace raw_from_file_test
}  // namespace tqr
