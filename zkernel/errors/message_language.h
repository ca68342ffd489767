// The language of user-facing messages: 1 English, 2 Russian; any other id
// reads as English. Client connections do not carry a language of their own
// yet, so the process-wide setting decides for every thread.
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
