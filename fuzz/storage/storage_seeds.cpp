// Writes the seed corpora of the storage fuzz targets, made by the kernel's
// own writers so that a fuzzer starts from inputs that reach past the
// headers: volumes of a few embedded files in both byte orders, the segment
// maps of such volumes, and rollback journals of a few records in both
// orders. Run by the build as
//   fuzz_storage_seeds <folder>
// which receives the folders volume_file, segment_map and journal.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/storage/storage_fuzz_entry.h"
#include "zkernel/storage/journal/rollback_journal.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/hashes/crc32.h"

namespace tqr::fuzz {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes BytesOf(smart_ptr<I_File> const& file) {
  file->Open();
  Bytes bytes(static_cast<size_t>(file->get_Length()));
  if (!bytes.empty()) file->Read(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
  file->Close();
  return bytes;
}

void WriteSeed(std::filesystem::path const& folder, std::string const& name, Bytes const& bytes) {
  std::filesystem::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write the seed " + (folder / name).string());
}

// A closed volume of the segment size, holding a file for each length (its
// bytes a pattern of the file's number), after which the files named in
// `deleted` are thrown out again: free records and free segments.
Bytes VolumeWith(uint32_t segment, bool swapped, std::vector<uint64_t> const& lengths,
                 std::vector<uint64_t> const& deleted) {
  smart_ptr<I_File> file(new File_RAM());
  smart_ptr<VolumeOnFile> volume(new VolumeOnFile(0, file));
  volume->put_SegmentSize(segment);
  volume->put_SwappedByteOrder(swapped);
  volume->Create();
  for (uint64_t name = 1; name <= lengths.size(); ++name) {
    smart_ptr<I_File> embedded = volume->CreateEmbeddedFile(name);
    embedded->Create();
    Bytes content(static_cast<size_t>(lengths[name - 1]));
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(name * 31 + i);
    if (!content.empty()) embedded->Write(content.data(), 0, static_cast<uint32_t>(content.size()));
    embedded->Close();
  }
  for (uint64_t name : deleted) volume->CreateEmbeddedFile(name)->ThrowOut();
  volume->Close();
  return BytesOf(file);
}

void WriteVolumeSeeds(std::filesystem::path const& folder) {
  for (bool const swapped : {false, true}) {
    std::string const order = swapped ? "swapped" : "native";
    WriteSeed(folder, "three_files_" + order, VolumeWith(512, swapped, {100, 5 * 512 + 7, 1}, {}));
    // A tree of some depth, and records and segments freed in the middle.
    WriteSeed(folder, "deep_tree_and_holes_" + order,
              VolumeWith(512, swapped, {40 * 512, 700, 3 * 512, 0, 90}, {2, 4}));
    WriteSeed(folder, "empty_" + order, VolumeWith(512, swapped, {}, {}));
    WriteSeed(folder, "pages_of_4096_" + order, VolumeWith(4096, swapped, {3 * 4096 + 1, 10}, {}));
  }
}

// The map the segment map target writes over: that of its own volume, and
// those of volumes whose files are shaped otherwise.
void WriteSegmentMapSeeds(std::filesystem::path const& folder) {
  auto mapOf = [](Bytes const& volume) { return Bytes(volume.begin() + 4096, volume.begin() + 4096 + 512); };
  WriteSeed(folder, "own_volume", mapOf(BytesOf(SmallVolume([](uint64_t name) { return name * 5 * 512; }))));
  WriteSeed(folder, "one_long_file", mapOf(BytesOf(SmallVolume([](uint64_t name) {
              return name == 1 ? uint64_t{30 * 512} : uint64_t{1};
            }))));
  WriteSeed(folder, "holes", mapOf(VolumeWith(512, false, {9 * 512, 512, 17 * 512, 5}, {2})));
}

// A journal of page images of volumes 0 to 3 and of a volume length, as a
// run leaves it before it is emptied: `images` images, past 169 of which a
// second service page begins.
Bytes JournalWith(bool swapped, uint32_t images) {
  smart_ptr<I_File> file(new File_RAM());
  smart_ptr<RollbackJournal> journal(new RollbackJournal(file, "fuzz_journal", swapped));
  journal->Begin();
  Bytes page(kJournalPageSize);
  for (uint32_t i = 0; i < images; ++i) {
    for (size_t at = 0; at < page.size(); ++at) page[at] = static_cast<uint8_t>(i + at / 64);
    JournalRecord image;
    image.mKind = JournalRecord::kPageImage;
    image.mVolume = static_cast<uint16_t>(i % kJournaledVolumes);
    image.mVolumeOffset = uint64_t{kJournalPageSize} * (i / kJournaledVolumes + 1);
    image.mChecksum = CRC32(page.data(), kJournalPageSize);
    image.mData = page.data();
    journal->AddPage(image);
    if (i == 0) {
      JournalRecord length;
      length.mKind = JournalRecord::kVolumeLength;
      length.mVolume = 1;
      length.mVolumeOffset = uint64_t{kJournalPageSize} * 3;
      journal->AddPage(length);
    }
  }
  journal->FlushIfNeeded();
  journal->Close();
  return BytesOf(file);
}

void WriteJournalSeeds(std::filesystem::path const& folder) {
  for (bool const swapped : {false, true}) {
    std::string const order = swapped ? "swapped" : "native";
    WriteSeed(folder, "three_images_" + order, JournalWith(swapped, 3));
    WriteSeed(folder, "second_service_page_" + order,
              JournalWith(swapped, kJournalRecordsPerServicePage + 2));
  }
}

}  // namespace
}  // namespace tqr::fuzz

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  try {
    tqr::fuzz::UseKernelStringsOnce();
    std::filesystem::path const folder(argv[1]);
    tqr::fuzz::WriteVolumeSeeds(folder / "volume_file");
    tqr::fuzz::WriteSegmentMapSeeds(folder / "segment_map");
    tqr::fuzz::WriteJournalSeeds(folder / "journal");
  } catch (std::exception const& error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 1;
  }
  return 0;
}
