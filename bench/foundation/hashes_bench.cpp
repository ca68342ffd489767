// Throughput of the checksum, hash and text encodings that run on every page,
// journal record and binary value.
#include <benchmark/benchmark.h>

#include <string>

#include "zshared/foundation/encoding/base64.h"
#include "zshared/foundation/hashes/crc32.h"
#include "zshared/foundation/hashes/md5.h"
#include "zshared/foundation/hashes/murmur_hash.h"

namespace {

std::string Bytes(size_t n) {
  std::string data(n, '\0');
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<char>(i * 131 + 7);
  return data;
}

void BM_CRC32(benchmark::State& state) {
  const std::string data = Bytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(tqr::CRC32(data.data(), static_cast<uint32_t>(data.size())));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CRC32)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_MurMurHash(benchmark::State& state) {
  const std::string data = Bytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    tqr::MurMurHash hash;
    hash.Add(data.data(), static_cast<int32_t>(data.size()));
    benchmark::DoNotOptimize(hash.Calculate());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MurMurHash)->Arg(16)->Arg(4096);

void BM_Md5(benchmark::State& state) {
  const std::string data = Bytes(static_cast<size_t>(state.range(0)));
  uint8_t digest[16];
  for (auto _ : state) tqr::Md5Digest(data.data(), data.size(), digest);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Md5)->Arg(64)->Arg(4096);

void BM_Base64RoundTrip(benchmark::State& state) {
  const std::string data = Bytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::string text = tqr::DataToBase64AsStdString(data.data(), static_cast<uint32_t>(data.size()), true);
    benchmark::DoNotOptimize(tqr::DataFromBase64AsStdString(text));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Base64RoundTrip)->Arg(4096);

}  // namespace
