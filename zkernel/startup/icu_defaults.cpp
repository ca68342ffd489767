#include "zkernel/startup/icu_defaults.h"

#include <unicode/ucal.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

constexpr int32_t kLocaleCapacity = 157;

char const* FirstSetVariable(std::initializer_list<char const*> names) {
  for (char const* name : names) {
    char const* value = std::getenv(name);
    if (value && *value) return value;
  }
  return nullptr;
}

bool IcuKnowsZone(std::u16string const& id) {
  UErrorCode status = U_ZERO_ERROR;
  std::vector<UChar> canonical(128);
  UBool isSystem = false;
  int32_t length = ucal_getCanonicalTimeZoneID(reinterpret_cast<UChar const*>(id.c_str()),
                                               static_cast<int32_t>(id.size()), canonical.data(),
                                               static_cast<int32_t>(canonical.size()), &isSystem, &status);
  return U_SUCCESS(status) && length > 0 && isSystem;
}

std::u16string Widen(std::string const& text) {
  return std::u16string(text.begin(), text.end());  // zone ids are ASCII
}

std::string ZoneIdOfLocaltimeLink() {
  std::error_code error;
  std::filesystem::path target = std::filesystem::read_symlink("/etc/localtime", error);
  if (error) return {};
  return ZoneIdFromTzValue(target.string());
}

std::string FixedOffsetOfLocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) throw xExternalError(static_cast<uint32_t>(errno));
  return FixedOffsetZoneId(static_cast<int32_t>(-local.tm_gmtoff / 60));
}

}  // namespace

std::string FixedOffsetZoneId(int32_t biasMinutes) {
  int32_t const magnitude = biasMinutes < 0 ? -biasMinutes : biasMinutes;
  char text[32];
  std::snprintf(text, sizeof text, "GMT%c%02d:%02d", biasMinutes <= 0 ? '+' : '-', magnitude / 60,
                magnitude % 60);
  return text;
}

std::string IcuLocaleFromPosixName(std::string const& name) {
  std::string base = name.substr(0, name.find_first_of(".@"));
  if (base.empty()) return {};
  char canonical[kLocaleCapacity] = {};
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = uloc_canonicalize(base.c_str(), canonical, kLocaleCapacity, &status);
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length < 1 ||
      length >= kLocaleCapacity)
    return {};
  return std::string(canonical, static_cast<size_t>(length));
}

std::string ZoneIdFromTzValue(std::string const& value) {
  std::string id = value;
  if (!id.empty() && id.front() == ':') id.erase(0, 1);
  if (std::string::size_type at = id.find("zoneinfo/"); at != std::string::npos) id.erase(0, at + 9);
  if (id.empty() || id.front() == '/') return {};
  return IcuKnowsZone(Widen(id)) ? id : std::string();
}

void InitIcuDefaultsFromSystem() {
  char const* localeName = FirstSetVariable({"LC_ALL", "LC_COLLATE", "LANG"});
  std::string locale = IcuLocaleFromPosixName(localeName ? localeName : "C");
  if (locale.empty())
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                        u"Windows user locale cannot be converted to an ICU locale.");

  std::string zone;
  if (char const* tz = FirstSetVariable({"TZ"})) zone = ZoneIdFromTzValue(tz);
  if (zone.empty()) zone = ZoneIdOfLocaltimeLink();
  if (zone.empty()) zone = FixedOffsetOfLocalTime();

  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault(locale.c_str(), &status);
  if (U_FAILURE(status))
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, u"Windows user locale cannot be set as the ICU default.");
  status = U_ZERO_ERROR;
  std::u16string const zoneId = Widen(zone);
  ucal_setDefaultTimeZone(reinterpret_cast<UChar const*>(zoneId.c_str()), &status);
  if (U_FAILURE(status))
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, u"Windows time zone cannot be set as the ICU default.");
}

}  // namespace tqr
