// The bash, zsh and PowerShell completion scripts, generated from the
// catalogue in name order.
#include "tools/options/args.h"

namespace ZCLI {
namespace {

ZCLI_ValueList const* valueList(ZCLI_OptionSpec const& option) {
  if (option.completion == ZCLI_ECompletion::Boolean) return &completionBooleans();
  if (option.completion == ZCLI_ECompletion::Values) return option.allowedValues;
  return nullptr;
}

std::string spaced(ZCLI_ValueList const& list) {
  std::string text;
  for (std::string_view entry : list) text += std::string(entry) + " ";
  return text;
}

std::string bashScript(ZCLI_ArgsSpec const& spec) {
  std::string t(spec.toolName);
  std::string text = "_" + t + "_completion() {\n";
  text += "    local current=\"${COMP_WORDS[COMP_CWORD]}\" key value candidate\n";
  text += "    if [[ \"$current\" == *=* ]]; then\n";
  text += "        key=${current%%=*}\n        value=${current#*=}\n";
  text += "        case \"$key\" in\n";
  std::string words;
  for (auto const& [name, option] : spec.byName()) {
    ZCLI_ValueList const* list = valueList(*option);
    std::string ending = option->takesValue() ? "= " : " ";
    words += "--" + name + ending;
    if (!option->shortName.empty()) words += std::string(option->shortName) + ending;
    if (!list && option->completion != ZCLI_ECompletion::File) continue;
    text += "            --" + name;
    if (!option->shortName.empty()) text += "|" + std::string(option->shortName);
    text += ")\n";
    if (list)
      text += "                COMPREPLY=( $(compgen -W '" + spaced(*list) + "' -- \"$value\") )\n";
    else
      text += "                COMPREPLY=( $(compgen -f -- \"$value\") )\n";
    text += "                for candidate in \"${!COMPREPLY[@]}\";";
    text += " do COMPREPLY[$candidate]=\"$key=${COMPREPLY[$candidate]}\";";
    text += " done\n                return 0 ;;\n";
  }
  text += "        esac\n    fi\n    COMPREPLY=( $(compgen -W '" + words + "' -- \"$current\") )\n}\n";
  text += "complete -F _" + t + "_completion " + t + "\n";
  return text;
}

std::string zshEntry(std::string const& form, ZCLI_OptionSpec const& option) {
  std::string entry = "        '" + form;
  if (option.takesValue())
    entry += "=-:" + std::string(option.name) + ":";
  else
    entry += "[" + std::string(option.help) + "]";
  if (ZCLI_ValueList const* list = valueList(option))
    entry += "(" + spaced(*list) + ")";
  else if (option.completion == ZCLI_ECompletion::File)
    entry += "_files";
  return entry + "'";
}

std::string zshScript(ZCLI_ArgsSpec const& spec) {
  std::string t(spec.toolName);
  std::string text = "#compdef " + t + "\n\n_" + t + "() {\n    _arguments -S \\\n";
  bool first = true;
  auto add = [&](std::string const& entry) {
    if (!first) text += " \\\n";
    first = false;
    text += entry;
  };
  for (auto const& [name, option] : spec.byName()) {
    add(zshEntry("--" + name, *option));
    if (!option->shortName.empty()) add(zshEntry(std::string(option->shortName), *option));
  }
  return text + "\n}\n\ncompdef _" + t + " " + t + "\n";
}

std::string powerShellScript(ZCLI_ArgsSpec const& spec) {
  std::string t(spec.toolName);
  std::string text = "$" + t + "Options = @(\n";
  bool first = true;
  auto add = [&](std::string const& word, ZCLI_OptionSpec const& option) {
    if (!first) text += ",\n";
    first = false;
    text += "    @{ Text = '" + word + (option.takesValue() ? "='; Description = '" : "'; Description = '") +
            std::string(option.help) + "' }";
  };
  for (auto const& [name, option] : spec.byName()) {
    add("--" + name, *option);
    if (!option->shortName.empty()) add(std::string(option->shortName), *option);
  }
  text += "\n)\n\n";
  text += "Register-ArgumentCompleter -Native -CommandName " + t + " -ScriptBlock {\n";
  text += "    param($wordToComplete, $commandAst, $cursorPosition)\n";
  text += "    $key, $value = $wordToComplete -split '=', 2\n";
  text += "    if ($wordToComplete.Contains('=')) {\n";
  text += "        $completion = switch ($key) {\n";
  for (auto const& [name, option] : spec.byName()) {
    ZCLI_ValueList const* list = valueList(*option);
    if (!list) continue;
    std::string values;
    for (std::string_view entry : *list) values += (values.empty() ? "" : "', '") + std::string(entry);
    text += "            '--" + name + "' { @{ Values = @('" + values + "'); Description = '" +
            std::string(option->help) + "' } }\n";
  }
  text += "            default { $null }\n";
  text += "        }\n";
  text += "        if ($null -eq $completion) { return }\n";
  text += "        $completion.Values | Where-Object { $_ -like \"$value*\" } | ForEach-Object {\n";
  text += "            [System.Management.Automation.CompletionResult]::new(\"$key=$_\",";
  text += " \"$key=$_\", 'ParameterValue', $completion.Description)\n";
  text += "        }\n";
  text += "        return\n";
  text += "    }\n";
  text += "    $" + t + "Options | Where-Object { $_.Text -like \"$wordToComplete*\" } | ForEach-Object {\n";
  text +=
      "        [System.Management.Automation.CompletionResult]::new($_.Text, $_.Text, 'ParameterName', "
      "$_.Description)\n";
  text += "    }\n";
  text += "}\n";
  return text;
}

}  // namespace

std::string ZCLI_Args::generateCompletion(std::string_view shell) const {
  if (shell == "bash") return bashScript(mSpec);
  if (shell == "zsh") return zshScript(mSpec);
  if (shell == "powershell") return powerShellScript(mSpec);
  return "# Completion for " + std::string(shell) + " is not implemented.\n";
}

}  // namespace ZCLI
