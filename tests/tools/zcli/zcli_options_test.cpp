// The command line as zcli reads it: special actions, parse errors, value
// checks, the environment, the argument dump and the option rules, each
// message and status as the user sees them.
#include <gtest/gtest.h>

#include "tools/zcli/zcli_run.h"

namespace tqr::test {
namespace {

std::string const kProgram = ZCLI_PROGRAM;

struct MessageCase {
  char const* name;
  std::vector<std::string> arguments;
  Environment environment;
  std::string err;
  int status;
};

void PrintTo(MessageCase const& c, std::ostream* os) {
  *os << c.name;
}

class ZcliMessages : public testing::TestWithParam<MessageCase> {};

TEST_P(ZcliMessages, WritesTheMessageAndStatus) {
  MessageCase const& c = GetParam();
  ZcliFolder folder;
  ProgramRun run = folder.run(c.arguments, c.environment);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, c.status);
}

std::string const kCreateList =
    "true/false/1/0/yes/no/kDscDatBlbInd/kDsc_DatBlbInd/kDsc_DatBlb_Ind/kDsc_Dat_Blb_Ind/kDscDatBlb_Ind/"
    "kDscDat_Blb_Ind/kDscDatInd_Blb/kDsc_DatInd_Blb";

// A CSV reader can split no line whose separator is a quote or a line break.
std::string const kSeparatorRefused =
    "zcli: option '--separator' requires a character other than a double quote, CR or LF\n";

INSTANTIATE_TEST_SUITE_P(
    ParseAndRules, ZcliMessages,
    testing::Values(
        MessageCase{"argument_not_utf8",
                    {"--database=d", "--command=SELECT '\xff'"},
                    {},
                    "zcli: argument 2 is not valid UTF-8\n",
                    1},
        MessageCase{"cut_character_in_a_secret_not_shown",
                    {"--password=p\xc3", "--host=h"},
                    {},
                    "zcli: argument 1 is not valid UTF-8\n",
                    1},
        MessageCase{"port_too_large",
                    {"--port=65536"},
                    {},
                    "zcli: option '--port' requires a 16-bit unsigned integer (0-65535), got '65536'\n",
                    1},
        MessageCase{"cache_size_not_a_number",
                    {"--cache-size=12x"},
                    {},
                    "zcli: option '--cache-size' requires a 32-bit unsigned integer, got '12x'\n",
                    1},
        MessageCase{"cache_size_over_32_bits",
                    {"--cache-size=4294967296"},
                    {},
                    "zcli: option '--cache-size' requires a 32-bit unsigned integer, got '4294967296'\n",
                    1},
        MessageCase{"create_keeps_case",
                    {"--create=TRUE"},
                    {},
                    "zcli: option '--create' requires one of " + kCreateList + ", got 'TRUE'\n",
                    1},
        MessageCase{"engine_unknown",
                    {"--engine=Oracle"},
                    {},
                    "zcli: option '--engine' requires one of didorudedi/duckdb/sqlite, got 'oracle'\n",
                    1},
        MessageCase{"engine_old_name_refused",
                    {"--engine=zarquinedb"},
                    {},
                    "zcli: option '--engine' requires one of didorudedi/duckdb/sqlite, got 'zarquinedb'\n",
                    1},
        MessageCase{"ssl_not_boolean",
                    {"--ssl=maybe"},
                    {},
                    "zcli: option '--ssl' requires a boolean value (true/false/1/0/yes/no), got 'maybe'\n",
                    1},
        MessageCase{"completion_shell_unknown",
                    {"--generate-completion=fish"},
                    {},
                    "zcli: option '--generate-completion' requires one of bash/zsh/powershell, got 'fish'\n",
                    1},
        MessageCase{
            "duplicate_assignment", {"--host=a", "--host=b"}, {}, "zcli: duplicate option 'host'\n", 1},
        MessageCase{
            "duplicate_long_and_short", {"--port=1", "-p=2"}, {}, "zcli: duplicate option 'port'\n", 1},
        MessageCase{
            "duplicate_flag", {"--warnings", "--warnings"}, {}, "zcli: duplicate option 'warnings'\n", 1},
        MessageCase{"environment_value_checked",
                    {"--database=d", "--command=SELECT 1"},
                    {{"ZCLI_PORT", "abc"}},
                    "zcli: option '--port' requires a 16-bit unsigned integer (0-65535), got 'abc'\n",
                    1},
        MessageCase{"environment_boolean_folded",
                    {"--database=d"},
                    {{"ZCLI_SSL", "Perhaps"}},
                    "zcli: option '--ssl' requires a boolean value (true/false/1/0/yes/no), got 'perhaps'\n",
                    1},
        MessageCase{"environment_not_utf8_named_not_shown",
                    {"--create=true", "--command=SELECT 1"},
                    {{"ZCLI_DATABASE", "caf\xe9.zdb"}},
                    "zcli: environment variable 'ZCLI_DATABASE' is not valid UTF-8\n",
                    1},
        MessageCase{"database_required",
                    {"--command=SELECT 1"},
                    {},
                    "zcli: missing required option '--database'\n",
                    1},
        MessageCase{"port_requires_host", {"--port=1"}, {}, "zcli: option '--port' requires '--host'\n", 1},
        MessageCase{"first_remote_option_named",
                    {"--timeout=5", "--user=u", "--ssl=true"},
                    {},
                    "zcli: option '--user' requires '--host'\n",
                    1},
        MessageCase{"remote_option_from_environment",
                    {"--database=d"},
                    {{"ZCLI_TIMEOUT", "5"}},
                    "zcli: option '--timeout' requires '--host'\n",
                    1},
        MessageCase{"host_needs_password",
                    {"--host=h", "--user=u", "--database=d"},
                    {},
                    "zcli: option '--host' requires both '--user' and '--password'\n",
                    1},
        MessageCase{"remote_rule_before_required_database",
                    {"--ssl=true"},
                    {},
                    "zcli: option '--ssl' requires '--host'\n",
                    1},
        MessageCase{"create_mode_only_native",
                    {"--database=d", "--engine=duckdb", "--create=kDsc_Dat_Blb_Ind", "--command=SELECT 1"},
                    {},
                    "zcli: option '--create=kDsc_Dat_Blb_Ind' is supported only for '--engine=didorudedi'\n",
                    1},
        MessageCase{"read_only_not_remote",
                    {"--host=h", "--user=u", "--password=p", "--database=d", "--read-only"},
                    {},
                    "zcli: option '--read-only' is not supported with '--host'\n",
                    1},
        MessageCase{"read_only_and_create_given",
                    {"--database=d", "--read-only", "--create=false"},
                    {},
                    "zcli: option '--read-only' cannot be combined with --create\n",
                    1},
        MessageCase{"tunes_only_native",
                    {"--database=d", "--engine=sqlite", "--tunes"},
                    {},
                    "zcli: option '--tunes' is supported only with '--engine=didorudedi'\n",
                    1},
        MessageCase{"warnings_named_first",
                    {"--database=d", "--engine=duckdb", "--tunes", "--warnings"},
                    {},
                    "zcli: option '--warnings' is supported only with '--engine=didorudedi'\n",
                    1},
        MessageCase{"separator_a_double_quote",
                    {"--database=d", "--format=csv", "--separator=\"", "--command=SELECT 1"},
                    {},
                    kSeparatorRefused,
                    1},
        MessageCase{"separator_led_by_a_double_quote",
                    {"--database=d", "--format=csv", "--separator=\";", "--command=SELECT 1"},
                    {},
                    kSeparatorRefused,
                    1},
        MessageCase{"separator_a_line_feed",
                    {"--database=d", "--format=csv", "--separator=\n", "--command=SELECT 1"},
                    {},
                    kSeparatorRefused,
                    1},
        MessageCase{"separator_a_carriage_return",
                    {"--database=d", "--format=csv", "--separator=\r", "--command=SELECT 1"},
                    {},
                    kSeparatorRefused,
                    1},
        // The rules of options that may not be given at all come before
        // the separator's own check.
        MessageCase{"ai_help_and_a_refused_separator",
                    {"--ai-help", "--separator=\""},
                    {},
                    "zcli: --ai-help cannot be combined with --separator\n",
                    1},
        MessageCase{"ai_schema_and_a_refused_separator",
                    {"--database=d", "--ai-schema", "--separator=\n"},
                    {},
                    "zcli: --ai-schema cannot be combined with --separator\n",
                    1},
        MessageCase{"warnings_on_sqlite_and_a_refused_separator",
                    {"--database=d", "--engine=sqlite", "--warnings", "--separator=\"", "--command=SELECT 1"},
                    {},
                    "zcli: option '--warnings' is supported only with '--engine=didorudedi'\n",
                    1},
        MessageCase{"interactive_and_command",
                    {"--database=d", "--interactive=true", "--command=SELECT 1"},
                    {},
                    "zcli: --interactive cannot be combined with --command\n",
                    1},
        MessageCase{"interactive_and_file",
                    {"--database=d", "--interactive=yes", "--file=x.sql"},
                    {},
                    "zcli: --interactive cannot be combined with --file\n",
                    1},
        MessageCase{"ai_schema_and_format",
                    {"--database=d", "--ai-schema", "--pager=off", "--format=json"},
                    {},
                    "zcli: --ai-schema cannot be combined with --format\n",
                    1},
        MessageCase{"ai_help_and_format",
                    {"--ai-help", "--format=json"},
                    {},
                    "zcli: --ai-help cannot be combined with --format\n",
                    1},
        MessageCase{"ai_help_names_ai_schema_first",
                    {"--ai-help", "--host=h", "--user=u", "--password=p", "--ai-schema"},
                    {},
                    "zcli: --ai-help cannot be combined with --ai-schema\n",
                    1},
        MessageCase{
            "ai_help_unknown_topic", {"--ai-help=nosuch"}, {}, "zcli: unknown AI help topic 'nosuch'\n", 1},
        MessageCase{"file_missing",
                    {"--database=d", "--file=missing.sql"},
                    {},
                    "zcli: cannot open file 'missing.sql'\n"
                    "zcli: warning: option '--database' was provided but not used\n",
                    1},
        MessageCase{
            "file_is_a_folder",
            {"--database=d", "--file=."},
            {},
            "zcli: cannot open file '.'\nzcli: warning: option '--database' was provided but not used\n",
            1},
        MessageCase{"remote_run_fails_to_connect",
                    {"--host=db.example", "--port=5432", "--user=u", "--password=p", "--database=d",
                     "--command=SELECT 1"},
                    {},
                    "zcli: failed to create connection to db.example:5432\n",
                    1}),
    [](testing::TestParamInfo<MessageCase> const& row) { return std::string(row.param.name); });

// The usage text answers every command line zcli cannot read, and --help.
class ZcliUsage : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ZcliUsage, PrintsTheUsageWithStatusOne) {
  ZcliFolder folder;
  ProgramRun run = folder.run(GetParam());
  EXPECT_EQ(run.err.rfind("Usage:\n  Remote: " + kProgram + " --host=<HOST>", 0), 0u) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ZcliUsage,
    testing::Values(std::vector<std::string>{"--help"}, std::vector<std::string>{"-h"},
                    std::vector<std::string>{"--help", "--host=x"},
                    std::vector<std::string>{"--version", "--host=x"}, std::vector<std::string>{"-p", "5432"},
                    std::vector<std::string>{"--port", "5432"}, std::vector<std::string>{"--READ-ONLY"},
                    std::vector<std::string>{"--ssl"}, std::vector<std::string>{"database"},
                    std::vector<std::string>{"-"}, std::vector<std::string>{"--"},
                    std::vector<std::string>{"--nosuch=1"}, std::vector<std::string>{"--read-only=yes"},
                    std::vector<std::string>{"--dump-args=1"}, std::vector<std::string>{"-c"}));

TEST(ZcliUsageText, ListsTheGroupsInOrderWithOneDatabaseHeading) {
  ZcliFolder folder;
  std::string usage = folder.run({"--help"}).err;
  std::vector<std::string> headings;
  for (size_t at = 0; (at = usage.find("\n\n", at)) != std::string::npos; ++at) {
    size_t end = usage.find(":\n", at + 2);
    headings.push_back(usage.substr(at + 2, end - at - 2));
  }
  EXPECT_EQ(headings,
            (std::vector<std::string>{"Remote", "Database", "Local", "Encryption", "Engine", "Query", "AI",
                                      "Output", "Interactive", "Diagnostics", "Special", "Documentation"}));
  for (char const* line :
       {"\nDatabase:\n  -d, --database=<PATH> Database path\n  --create=<true|false|MODE> Create the "
        "database if "
        "absent; true uses kDsc_Dat_Blb_Ind\n  --read-only Open a local database in read-only mode\n",
        "\n  -p, --port=<PORT> Server port\n", "\n  --ssl=<true|false> Use SSL\n",
        "\n  --ai-help[=<TOPIC>] Write engine SQL guidance as JSON\n",
        "\nSpecial:\n  -h, --help Show this help text\n  -v, --version Show version information\n  "
        "--dump-args Print "
        "parsed argument values\n  --generate-completion=<SHELL> Generate shell "
        "completion\n\nDocumentation:\n  "
        "General: "}) {
    SCOPED_TRACE(line);
    EXPECT_NE(usage.find(line), std::string::npos) << usage;
  }
}

TEST(ZcliVersion, PrintsTwoLinesWithTheSameVersionAtTheSameColumn) {
  ZcliFolder folder;
  ProgramRun run = folder.run({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(run.out, match,
                               std::regex("Zarquine CLI        (\\S.*\\S|\\S)\n"
                                          "Zarquine components (\\S.*\\S|\\S)\n")))
      << run.out;
  EXPECT_EQ(match[1], match[2]);
}

TEST(ZcliVersion, SpecialOptionsAloneIgnoreBadEnvironment) {
  ZcliFolder folder;
  for (std::string argument : {"--version", "-v", "--help", "-h", "--generate-completion=bash"}) {
    SCOPED_TRACE(argument);
    ProgramRun run = folder.run({argument}, {{"ZCLI_PORT", "abc"}});
    EXPECT_EQ(run.err.find("requires"), std::string::npos) << run.err;
    EXPECT_EQ(run.status, argument.starts_with("--h") || argument == "-h" ? 1 : 0);
  }
}

struct DumpCase {
  char const* name;
  std::vector<std::string> arguments;
  Environment environment;
  std::vector<std::string> lines;  // expected among the dump's lines
  std::vector<std::string> absent;
};

void PrintTo(DumpCase const& c, std::ostream* os) {
  *os << c.name;
}

class ZcliDump : public testing::TestWithParam<DumpCase> {};

TEST_P(ZcliDump, ShowsTheParsedValues) {
  DumpCase const& c = GetParam();
  ZcliFolder folder;
  ProgramRun run = folder.run(c.arguments, c.environment);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  ASSERT_EQ(run.err.rfind("# Parsed arguments:\n", 0), 0u) << run.err;
  for (std::string const& line : c.lines)
    EXPECT_NE(run.err.find("\n" + line + "\n"), std::string::npos) << line << "\n" << run.err;
  for (std::string const& text : c.absent)
    EXPECT_EQ(run.err.find(text), std::string::npos) << text << "\n" << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Values, ZcliDump,
    testing::Values(
        DumpCase{"long_port", {"--port=5432", "--dump-args"}, {}, {"port=5432"}, {}},
        DumpCase{"short_port", {"-p=5432", "--dump-args"}, {}, {"port=5432"}, {}},
        DumpCase{"one_dash_long_name", {"-port=5432", "--dump-args"}, {}, {"port=5432"}, {}},
        DumpCase{"name_folded", {"--HOST=x", "--dump-args"}, {}, {"host=x"}, {}},
        DumpCase{"name_trailing_blanks", {"--host \t=x", "--dump-args"}, {}, {"host=x"}, {}},
        DumpCase{"value_with_equals", {"--command=a=b", "--dump-args"}, {}, {"command=a=b"}, {}},
        DumpCase{"engine_folded", {"--engine=DuckDB", "--dump-args"}, {}, {"engine=duckdb"}, {}},
        DumpCase{"boolean_folded", {"--ssl=YES", "--dump-args"}, {}, {"ssl=yes"}, {}},
        DumpCase{"empty_port_reads_as_nothing", {"--port=", "--dump-args"}, {}, {}, {"port="}},
        DumpCase{"command_line_over_environment",
                 {"--host=b", "--dump-args"},
                 {{"ZCLI_HOST", "a"}},
                 {"host=b"},
                 {"duplicate"}},
        DumpCase{"environment_value", {"--dump-args"}, {{"ZCLI_FORMAT", "JSON"}}, {"format=json"}, {}},
        DumpCase{"empty_environment_skipped", {"--dump-args"}, {{"ZCLI_FORMAT", ""}}, {"format=auto"}, {}},
        DumpCase{"secrets_masked",
                 {"--password=hunter2", "--data-key=dk", "--struct-key=sk", "--sqlite-encryption-key=qk",
                  "--dump-args"},
                 {},
                 {"password=***", "data-key=***", "struct-key=***", "sqlite-encryption-key=***"},
                 {"hunter2", "=dk", "=sk", "=qk"}},
        DumpCase{"ai_help_topic_folded", {"--ai-help=Joins", "--dump-args"}, {}, {"ai-help=joins"}, {}},
        DumpCase{"later_dump_flag_wins", {"--warnings", "--dump-args"}, {}, {"timeout=300"}, {}}),
    [](testing::TestParamInfo<DumpCase> const& row) { return std::string(row.param.name); });

TEST(ZcliDumpDefaults, ListsTheDefaultsInNameOrder) {
  ZcliFolder folder;
  ProgramRun run = folder.run({"--dump-args"});
  EXPECT_EQ(
      run.err,
      "# Parsed arguments:\ncache-size=10485760\ncreate=false\nengine=didorudedi\nformat=auto\n"
      "interactive=false\nmax-chars=0\nmax-lines=0\nno-header=false\npager=auto\nseparator=,\nssl=false\n"
      "timeout=300\n");
  EXPECT_EQ(run.status, 0);
}

TEST(ZcliDumpDefaults, AnOrdinaryFlagAfterTheDumpRunsAndWarnsOfIt) {
  ZcliFolder folder;
  ProgramRun run = folder.run({"--database=d.zdb", "--create=true", "--command=SELECT 1", "--format=csv",
                               "--dump-args", "--warnings"});
  EXPECT_EQ(run.out, "No_name1\n1\n");
  EXPECT_EQ(run.err, "zcli: warning: option '--dump-args' was provided but not used\n");
  EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace tqr::test
