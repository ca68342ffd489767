// The completion scripts, generated from the catalogue in name order.
#include <gtest/gtest.h>

#include <regex>

#include "tools/zcli/zcli_run.h"

namespace tqr::test {
namespace {

std::string Script(std::string const& shell) {
  ZcliFolder folder;
  ProgramRun run = folder.run({"--generate-completion=" + shell});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  return run.out;
}

TEST(ZcliCompletion, BashCasesFollowNameOrderWithTheirAliases) {
  std::string script = Script("BASH");
  std::vector<std::string> cases;
  std::regex caseLine("\n            (--[a-z-]+(\\|-[a-z])?)\\)\n");
  for (std::sregex_iterator it(script.begin(), script.end(), caseLine), end; it != end; ++it)
    cases.push_back((*it)[1]);
  EXPECT_EQ(cases, (std::vector<std::string>{"--create", "--database|-d", "--engine|-e", "--file|-f",
                                             "--format", "--generate-completion", "--interactive",
                                             "--no-header", "--pager", "--ssl"}));
  EXPECT_EQ(
      script.rfind(
          "_zcli_completion() {\n    local current=\"${COMP_WORDS[COMP_CWORD]}\" key value candidate\n", 0),
      0u);
  for (char const* piece :
       {"            --engine|-e)\n                COMPREPLY=( $(compgen -W 'didorudedi duckdb sqlite ' -- "
        "\"$value\") )\n                for candidate in \"${!COMPREPLY[@]}\"; do "
        "COMPREPLY[$candidate]=\"$key=${COMPREPLY[$candidate]}\"; done\n                return 0 ;;\n",
        "            --file|-f)\n                COMPREPLY=( $(compgen -f -- \"$value\") )\n",
        "            --ssl)\n                COMPREPLY=( $(compgen -W 'true false ' -- \"$value\") )\n",
        "COMPREPLY=( $(compgen -W '--ai-help= --ai-schema --cache-size= ", "--help -h --host= ",
        "--version -v --warnings ' -- \"$current\") )\n}\ncomplete -F _zcli_completion zcli\n"}) {
    SCOPED_TRACE(piece);
    EXPECT_NE(script.find(piece), std::string::npos) << script;
  }
}

TEST(ZcliCompletion, ZshEntriesCarryTheLongNameAndValues) {
  std::string script = Script("zsh");
  EXPECT_EQ(script.rfind(
                "#compdef zcli\n\n_zcli() {\n    _arguments -S \\\n        '--ai-help=-:ai-help:' \\\n", 0),
            0u)
      << script;
  for (char const* piece :
       {"        '--engine=-:engine:(didorudedi duckdb sqlite )' \\\n",
        "        '-e=-:engine:(didorudedi duckdb sqlite )' \\\n",
        "        '--database=-:database:_files' \\\n",
        "        '--warnings[Collect Zarquine "
        "warning messages]'\n}\n\ncompdef _zcli zcli\n",
        "        '--help[Show this help text]' \\\n        '-h[Show this help text]' \\\n"}) {
    SCOPED_TRACE(piece);
    EXPECT_NE(script.find(piece), std::string::npos) << script;
  }
}

TEST(ZcliCompletion, PowerShellSwitchHasOnlyOptionsWithValueLists) {
  std::string script = Script("powershell");
  EXPECT_EQ(script.rfind(
                "$zcliOptions = @(\n    @{ Text = '--ai-help='; Description = 'Write engine SQL guidance as "
                "JSON' },\n",
                0),
            0u)
      << script;
  for (char const* piece :
       {"    @{ Text = '-d='; Description = 'Database path' },\n",
        "    @{ Text = '--warnings'; Description = 'Collect Zarquine warning messages' }\n)\n\n"
        "Register-ArgumentCompleter -Native -CommandName zcli -ScriptBlock {\n",
        "            '--engine' { @{ Values = @('didorudedi', 'duckdb', 'sqlite'); Description = 'Database "
        "engine' } }\n",
        "            '--ssl' { @{ Values = @('true', 'false'); Description = 'Use SSL' } }\n",
        "    $zcliOptions | Where-Object { $_.Text -like \"$wordToComplete*\" } | ForEach-Object {\n"}) {
    SCOPED_TRACE(piece);
    EXPECT_NE(script.find(piece), std::string::npos) << script;
  }
  for (char const* absent : {"'--database' {", "'--file' {", "'--ai-help' {"}) {
    SCOPED_TRACE(absent);
    EXPECT_EQ(script.find(absent), std::string::npos);
  }
}

}  // namespace
}  // namespace tqr::test
