// The kernel's version as constants and as text.
#pragma once

#include <cstdint>

namespace tqr {

// Major in the top byte, minor and revision in the next two nibbles, release
// stage (0x80 = final) in the next byte, internal release in the low byte.
inline constexpr uint32_t gKernelVersion = 0x12308000u;
inline constexpr uint32_t gKernelVersionMajor = 18;
inline constexpr uint32_t gKernelVersionMinor = 3;
inline constexpr uint32_t gKernelVersionRevision = 0;
inline constexpr uint32_t gKernelVersionMinorAndRevision = 0;
inline constexpr uint32_t gKernelVersionStage = 0x80;
inline constexpr uint32_t gKernelVersionInternalRelease = 0;
inline constexpr const char* gKernelVersionString = "18.3 ";

// "18.3 ", with the blank at its end.
const char* GetKernelVersionString();

}  // namespace tqr
