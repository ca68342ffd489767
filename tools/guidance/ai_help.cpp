#include "tools/guidance/ai_help.h"

namespace ZCLI {

ZCLI_AIHelpCard const* findAIHelpCard(std::string_view topic) {
  for (ZCLI_AIHelpCard const& card : aiHelpCards())
    if (card.id == topic) return &card;
  return nullptr;
}

void writeAIHelpString(std::ostringstream& out, std::string_view text) {
  out << '"';
  for (char c : text) {
    switch (c) {
      case '\t':
        out << "\\t";
        break;
      case '\n':
        out << "\\n";
        break;
      case '\r':
        out << "\\r";
        break;
      case '"':
        out << "\\\"";
        break;
      case '\\':
        out << "\\\\";
        break;
      default:
        out << c;
    }
  }
  out << '"';
}

void writeAIHelpList(std::ostringstream& out, ZCLI_AIHelpCard::List const& list) {
  out << '[';
  bool first = true;
  for (std::string_view entry : list) {
    if (entry.empty()) continue;
    if (!first) out << ',';
    writeAIHelpString(out, entry);
    first = false;
  }
  out << ']';
}

namespace {

void writeHead(std::ostringstream& out, ZCLI_AIHelpCard const& card) {
  out << "{\"id\":";
  writeAIHelpString(out, card.id);
  out << ",\"title\":";
  writeAIHelpString(out, card.title);
  out << ",\"summary\":";
  writeAIHelpString(out, card.summary);
}

}  // namespace

void writeAIHelpCardSummary(std::ostringstream& out, ZCLI_AIHelpCard const& card) {
  writeHead(out, card);
  out << '}';
}

void writeAIHelpCard(std::ostringstream& out, ZCLI_AIHelpCard const& card) {
  writeHead(out, card);
  out << ",\"use_when\":";
  writeAIHelpList(out, card.use_when);
  out << ",\"avoid_when\":";
  writeAIHelpList(out, card.avoid_when);
  out << ",\"warnings\":";
  writeAIHelpList(out, card.warnings);
  out << ",\"examples\":";
  writeAIHelpList(out, card.examples);
  out << '}';
}

std::optional<std::string> buildAIHelpJson(ZCLI_EEngine engine, std::string const& topic) {
  ZCLI_AIHelpEngine const& entry = aiHelpEngine(engine);
  std::ostringstream out;
  out << "{\"format\":\"zcli-ai-help\",\"version\":" << 1 << ",\"engine\":";
  writeAIHelpString(out, entry.name);
  out << ",\"documentation_url\":";
  writeAIHelpString(out, entry.documentation_url);
  if (topic.empty()) {
    out << ",\"cards\":[";
    if (entry.has_cards) {
      bool first = true;
      for (ZCLI_AIHelpCard const& card : aiHelpCards()) {
        if (!first) out << ',';
        writeAIHelpCardSummary(out, card);
        first = false;
      }
    }
    out << ']';
  } else {
    if (!entry.has_cards) return std::nullopt;
    ZCLI_AIHelpCard const* card = findAIHelpCard(topic);
    if (!card) return std::nullopt;
    out << ",\"card\":";
    writeAIHelpCard(out, *card);
  }
  out << "}\n";
  return out.str();
}

}  // namespace ZCLI
