// The guidance-cards document: how to write SQL for an engine, for a program
// that generates queries. The cards, engine names and documentation links
// are constants of the program; nothing is read from a database or a file.
// The document has no blanks between tokens and ends with its only line feed.
#pragma once

#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "tools/options/args.h"

namespace ZCLI {

struct ZCLI_AIHelpCard {
  // An empty slot holds no entry; filled slots come first.
  using List = std::array<std::string_view, 5>;

  std::string_view id;
  std::string_view title;
  std::string_view summary;
  List use_when;
  List avoid_when;
  List warnings;
  List examples;
};

struct ZCLI_AIHelpEngine {
  std::string_view name;
  std::string_view documentation_url;
  bool has_cards;
};

// The native engine's cards in the order of the listing.
std::array<ZCLI_AIHelpCard, 8> const& aiHelpCards();
// The entry of the engine; any kind but DuckDB and SQLite is the native one.
ZCLI_AIHelpEngine const& aiHelpEngine(ZCLI_EEngine engine);

// The first card whose id is the topic byte for byte, or null.
ZCLI_AIHelpCard const* findAIHelpCard(std::string_view topic);

// The whole document; none for a topic that names no card of the engine. An
// empty topic asks for the listing.
std::optional<std::string> buildAIHelpJson(ZCLI_EEngine engine, std::string const& topic);

void writeAIHelpString(std::ostringstream& out, std::string_view text);
void writeAIHelpList(std::ostringstream& out, ZCLI_AIHelpCard::List const& list);
void writeAIHelpCardSummary(std::ostringstream& out, ZCLI_AIHelpCard const& card);
void writeAIHelpCard(std::ostringstream& out, ZCLI_AIHelpCard const& card);

}  // namespace ZCLI
