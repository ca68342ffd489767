#include "zkernel/text/formats/uuid.h"

#include <cstring>
#include <mutex>

#include "zshared/foundation/system/clocks.h"

namespace tqr {

namespace {

constexpr uint32_t kRandMax = 0x3FFFFFFF;
// Moves the 1970-based stamp of the clock to the origin of the time field.
constexpr uint64_t kTimeOrigin = 0x00006F2242114800ull;

// Process-wide state, guarded by its own mutex.
struct UuidState {
  std::mutex mutex;
  rand_struct rand;
  uint64_t lastTime = 0;
  // A dash, four clock-sequence digits, a dash, twelve node digits.
  char suffix[19] = "-0000-000000000000";
};

UuidState& State() {
  static UuidState state;
  return state;
}

}  // namespace

void UUID::ToHex(char* buffer, uint64_t value, int digits) {
  static char const kDigits[] = "0123456789abcdef";
  for (int i = digits - 1; i >= 0; --i) {
    buffer[i] = kDigits[value & 0xF];
    value >>= 4;
  }
}

void UUID::Rnd_Init(rand_struct* rand, uint32_t seed1, uint32_t seed2) {
  rand->max_value = kRandMax;
  rand->max_value_dbl = static_cast<double>(kRandMax);
  rand->seed1 = seed1 % kRandMax;
  rand->seed2 = seed2 % kRandMax;
}

double UUID::Fill_Rnd_Struct(rand_struct* rand) {
  uint64_t const max = rand->max_value;
  rand->seed1 = static_cast<uint32_t>((uint64_t{rand->seed1} * 3 + rand->seed2) % max);
  rand->seed2 = static_cast<uint32_t>((uint64_t{rand->seed1} + rand->seed2 + 33) % max);
  return static_cast<double>(rand->seed1) / rand->max_value_dbl;
}

void UUID::Set_uuid_fourth_fifth_str() {
  UuidState& state = State();
  auto const clock =
      static_cast<uint16_t>(static_cast<uint16_t>(Fill_Rnd_Struct(&state.rand) * 16383) | 0x8000);
  ToHex(state.suffix + 1, clock, 4);
}

void UUID::Generate_Stage_1(void const* seedAddress) {
  UuidState& state = State();
  char local = 0;
  Rnd_Init(&state.rand, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(seedAddress)),
           static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&local)));
  Set_uuid_fourth_fifth_str();
  int other = 0;
  Rnd_Init(&state.rand, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&other)),
           static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&state)));
  for (int i = 0; i < 6; ++i) {
    auto const byte = static_cast<uint8_t>(Fill_Rnd_Struct(&state.rand) * 255);
    ToHex(state.suffix + 6 + 2 * i, byte, 2);
  }
}

uint64_t UUID::Generate_Stage_2() {
  UuidState& state = State();
  uint64_t time = GetMagicTimeStamp() + kTimeOrigin;
  if (time > state.lastTime) {
    Set_uuid_fourth_fifth_str();
  } else {
    // Same clock tick (or a clock that went back): the stamp runs ahead of
    // the clock by one unit, which keeps every time field distinct.
    time = state.lastTime + 1;
  }
  state.lastTime = time;
  return time;
}

void UUID::Generate() {
  char text[37];
  {
    UuidState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.lastTime == 0) Generate_Stage_1(this);
    uint64_t const time = Generate_Stage_2();
    ToHex(text, time & 0xFFFFFFFFu, 8);
    text[8] = '-';
    ToHex(text + 9, (time >> 32) & 0xFFFF, 4);
    text[13] = '-';
    ToHex(text + 14, (time >> 48) | 0x1000, 4);
    std::memcpy(text + 18, state.suffix, 18);
  }
  text[36] = 0;
  mText = String(text, 36);
}

String const& UUID::get_String() {
  Generate();
  return mText;
}

}  // namespace tqr
