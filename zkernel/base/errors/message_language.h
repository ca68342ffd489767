// The language of user-facing messages: 1 English, 2 Russian; any other id
// reads as English. A thread that serves a client connection writes in the
// connection's language; every other thread in the process-wide language,
// which the process-wide global properties publish here.
#pragma once

#include <cstdint>

namespace tqr {

inline constexpr uint32_t kLanguageEnglish = 1;
inline constexpr uint32_t kLanguageRussian = 2;

// The process-wide language id; English until set.
uint32_t GetGlobalLanguageID() noexcept;
void SetGlobalLanguageID(uint32_t id) noexcept;

// The language the calling thread's messages are written in.
uint32_t GetCurrentLanguageID() noexcept;

}  // namespace tqr
