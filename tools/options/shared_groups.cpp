#include "tools/options/shared_groups.h"

#include "tools/context/common_runner.h"

namespace ZCLI {
namespace {

using T = ZCLI_EValueType;
using C = ZCLI_ECompletion;
using A = ZCLI_EAction;
using M = ZCLI_EValueMode;

}  // namespace

ZCLI_OptionGroup const& specialGroup() {
  static ZCLI_OptionGroup const group{{
      {"help", "", "-h", "", T::String, C::None, A::Help, M::NoValue, true, false, nullptr, "Special", "",
       "Show this help text"},
      {"version", "", "-v", "", T::String, C::None, A::Version, M::NoValue, true, false, nullptr, "Special",
       "", "Show version information"},
      {"dump-args", "", "", "", T::String, C::None, A::DumpArgs, M::NoValue, false, false, nullptr, "Special",
       "", "Print parsed argument values"},
      {"generate-completion", "", "", "", T::String, C::Values, A::GenerateCompletion, M::RequiredValue, true,
       true, &shellNames(), "Special", "SHELL", "Generate shell completion"},
  }};
  return group;
}

ZCLI_OptionGroup const& remoteGroup() {
  static ZCLI_OptionGroup const group{
      {
          {"host", "ZCLI_HOST", "", "", T::String, C::None, A::None, M::RequiredValue, false, false, nullptr,
           "Remote", "HOST", "Server hostname or IP"},
          {"port", "ZCLI_PORT", "-p", "", T::UInt16, C::None, A::None, M::RequiredValue, false, false,
           nullptr, "Remote", "PORT", "Server port"},
          {"user", "ZCLI_USER", "-u", "", T::String, C::None, A::None, M::RequiredValue, false, false,
           nullptr, "Remote", "USER", "User name"},
          {"password", "ZCLI_PASSWORD", "", "", T::String, C::None, A::None, M::RequiredValue, false, false,
           nullptr, "Remote", "PASSWORD", "User password"},
          {"ssl", "ZCLI_SSL", "", "false", T::Boolean, C::Boolean, A::None, M::RequiredValue, false, false,
           nullptr, "Remote", "true|false", "Use SSL"},
          {"timeout", "ZCLI_TIMEOUT", "", "300", T::UInt16, C::None, A::None, M::RequiredValue, false, false,
           nullptr, "Remote", "SECONDS", "Connection timeout"},
      },
      &ZCLI_CommonRunner::validateRemoteOptions};
  return group;
}

ZCLI_OptionGroup const& databaseGroup() {
  static ZCLI_OptionGroup const group{{
      {"database", "ZCLI_DATABASE", "-d", "", T::String, C::File, A::None, M::RequiredValue, false, false,
       nullptr, "Database", "PATH", "Database path", true},
  }};
  return group;
}

ZCLI_OptionGroup const& createGroup() {
  static ZCLI_OptionGroup const group{{
      {"create", "", "", "false", T::String, C::Values, A::None, M::RequiredValue, false, false,
       &createModes(), "Database", "true|false|MODE",
       "Create the database if absent; true uses kDsc_Dat_Blb_Ind"},
      {"read-only", "", "", "", T::String, C::None, A::None, M::NoValue, false, false, nullptr, "Database",
       "", "Open a local database in read-only mode"},
  }};
  return group;
}

ZCLI_OptionGroup const& localGroup() {
  static ZCLI_OptionGroup const group{{
      {"cache-size", "ZCLI_CACHE_SIZE", "", "10485760", T::UInt32, C::None, A::None, M::RequiredValue, false,
       false, nullptr, "Local", "BYTES", "Cache size"},
  }};
  return group;
}

ZCLI_OptionGroup const& encryptionGroup() {
  static ZCLI_OptionGroup const group{{
      {"data-key", "ZCLI_DATA_KEY", "", "", T::String, C::None, A::None, M::RequiredValue, false, false,
       nullptr, "Encryption", "KEY", "Data encryption key"},
      {"struct-key", "ZCLI_STRUCT_KEY", "", "", T::String, C::None, A::None, M::RequiredValue, false, false,
       nullptr, "Encryption", "KEY", "Structure encryption key"},
      {"sqlite-encryption-key", "ZCLI_SQLITE_ENCRYPTION_KEY", "", "", T::String, C::None, A::None,
       M::RequiredValue, false, false, nullptr, "Encryption", "KEY", "SQLite encryption key"},
  }};
  return group;
}

}  // namespace ZCLI
