// Time-based UUID texts of 36 characters (8-4-4-4-12 lower-case hexadecimal
// digits) for the SQL layer's UUID generation. The time field comes from a
// process-wide stamp that strictly increases from one UUID to the next, so
// a process never hands out the same text twice, from any number of threads;
// the clock sequence and the node part are drawn from a small pseudo-random
// generator seeded once per process.
#pragma once

#include <cstdint>

#include "zshared/foundation/strings/string.h"

namespace tqr {

// The pseudo-random generator of the UUID state: two seeds below a maximum.
struct rand_struct {
  uint32_t seed1 = 0;
  uint32_t seed2 = 0;
  uint32_t max_value = 0;
  double max_value_dbl = 0;
};

class UUID {
 public:
  UUID() = default;

  static constexpr uint32_t get_Length() { return 36; }
  // Generates a new UUID into this object's text and returns that text.
  String const& get_String();

 protected:
  void Generate();
  // Once per process: seeds the generator and draws the clock sequence and the node.
  static void Generate_Stage_1(void const* seedAddress);
  // The next time stamp; a new clock sequence whenever the clock has moved on.
  static uint64_t Generate_Stage_2();
  // Writes the lowest `digits` hexadecimal digits of the value, most significant first.
  static void ToHex(char* buffer, uint64_t value, int digits);
  static void Rnd_Init(rand_struct* rand, uint32_t seed1, uint32_t seed2);
  // One draw in [0, 1).
  static double Fill_Rnd_Struct(rand_struct* rand);
  // Draws a clock sequence into the suffix template.
  static void Set_uuid_fourth_fifth_str();

 private:
  String mText;
};

}  // namespace tqr
