// The map as one self-contained page: the SVG, and beside it what a cell
// holds when it is pointed at, by mouse, touch or the keyboard, and a box
// that answers for an address. Nothing comes from anywhere else: the data
// is a JSON block of the page, and every text reaches the page as text.
#include <string>

#include "page_assets.h"
#include "printers.h"
#include "text.h"

namespace netmask_check {
namespace {

// A text as the text report shows it, as a JSON string: its \x3a stays, so
// that the page quotes files and rules as the report and the SVG do.
std::string json_of_shown(std::string_view shown) {
  std::string json = "\"";
  for (const char c : shown) {
    if (c == '\\' || c == '"') json += '\\';
    json += c;
  }
  return json + "\"";
}

// Each '<', '>' and '&' of a JSON text as its \u escape, so that no text in
// it can end the script element that holds it.
std::string script_safe(const std::string &json) {
  std::string out;
  for (const char c : json) {
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else {
      out += c;
    }
  }
  return out;
}

char class_letter(CellClass shown) {
  switch (shown) {
    case CellClass::none:
      return 'n';
    case CellClass::some_least:
      return '1';
    case CellClass::some_little:
      return '2';
    case CellClass::some_part:
      return '3';
    case CellClass::some_most:
      return '4';
    case CellClass::all:
      return 'a';
    case CellClass::lets_in:
      return 'i';
    case CellClass::shuts_out:
      return 'o';
    case CellClass::both_ways:
      return 'b';
    case CellClass::unchanged:
      return 'u';
  }
  return 'n';
}

template <typename Each>
std::string json_array(std::size_t count, const Each &each) {
  std::string out = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    out += each(i);
  }
  return out + "]";
}

// The texts of RULES by their index, where a rule is no plain form of its
// block: 0 for a host's address alone.
std::string texts_of(const std::vector<MapRule> &rules) {
  std::string texts;
  for (std::size_t r = 0; r < rules.size(); ++r) {
    const MapRule &rule = rules[r];
    if (rule.form == MapRule::Form::with_length) continue;
    texts += (texts.empty() ? "\"" : ",\"") + std::to_string(r) + "\":" +
             (rule.form == MapRule::Form::host
                  ? std::string("0")
                  : json_of_shown(quoted(rule.name.text)));
  }
  return "{" + texts + "}";
}

// What a side answers an address by: its first rules, four numbers each
// (source, line, network, length), with their texts; whether they are all
// the rules that allow within the map; and what it allows there, as first
// and last addresses, or null where the page has no room for it.
std::string answers_of(const MapAnswers &answers) {
  const std::vector<MapRule> &rules = answers.first_rules;
  std::string json =
      "{\"rules\":" + json_array(rules.size(), [&](std::size_t r) {
        return std::to_string(rules[r].name.place.source) + "," +
               std::to_string(rules[r].name.place.line) + "," +
               std::to_string(rules[r].block.network) + "," +
               std::to_string(rules[r].block.length);
      });
  json += ",\"texts\":" + texts_of(rules);
  json += std::string(",\"all\":") + (answers.all_rules ? "true" : "false");
  json += ",\"ranges\":";
  if (!answers.with_ranges) return json + "null}";
  return json +
         json_array(answers.allowed.size(),
                    [&](std::size_t i) {
                      return std::to_string(answers.allowed[i].first) + "," +
                             std::to_string(answers.allowed[i].last);
                    }) +
         "}";
}

std::string data_of(const Map &map, const std::vector<Source> &sources) {
  const MapGrid &grid = map.grid;
  std::vector<std::uint32_t> at(static_cast<std::size_t>(grid.width()) *
                                static_cast<std::size_t>(grid.side));
  std::string classes;
  for (std::uint32_t c = 0; c < map.cells.size(); ++c) {
    const MapCell &cell = map.cells[c];
    at[static_cast<std::size_t>(cell.y) *
           static_cast<std::size_t>(grid.width()) +
       static_cast<std::size_t>(cell.x)] = c;
    classes += class_letter(cell.shown);
  }
  const auto field = [&](std::uint32_t MapCell::*of) {
    return json_array(map.cells.size(), [&](std::size_t c) {
      return std::to_string(map.cells[c].*of);
    });
  };
  std::string data =
      "{\"network\":" + std::to_string(grid.network) +
      ",\"length\":" + std::to_string(grid.length) +
      ",\"cellLength\":" + std::to_string(grid.cell_length) +
      ",\"width\":" + std::to_string(grid.width()) +
      ",\"pixels\":" + std::to_string(map_pixels) +
      ",\"rulesACell\":" + std::to_string(rules_named_a_block) +
      ",\"side\":" + std::to_string(grid.side) +
      ",\"change\":" + (map.of_change ? "true" : "false") +
      ",\"withRules\":" + (map.with_rules ? "true" : "false") +
      ",\"shown\":\"" + classes + "\",\"at\":" +
      json_array(at.size(),
                 [&](std::size_t i) { return std::to_string(at[i]); }) +
      ",\"allowed\":" + field(&MapCell::allowed);
  if (map.of_change) {
    data += ",\"added\":" + field(&MapCell::added) +
            ",\"removed\":" + field(&MapCell::removed);
  }
  data += ",\"sources\":" + json_array(sources.size(), [&](std::size_t s) {
            return json_of_shown(sources[s].place);
          });
  data += ",\"answers\":" + answers_of(map.answers);
  // A change's cells name the rules behind them, from a table of its own;
  // a list's page names a cell's rules from those it answers by.
  if (map.of_change) {
    data += ",\"oldAnswers\":" + answers_of(map.old_answers);
    // Each rule as four numbers: its source, -1 - s for a change's old side;
    // its line; its network, or for a rule within one cell, where it starts in
    // that cell; and its length. Its text, by its index, where it is not its
    // block's dotted form: 0 for a host's address alone.
    data += ",\"rules\":" + json_array(map.rules.size(), [&](std::size_t r) {
              const MapRule &rule = map.rules[r];
              const long long source =
                  rule.of_old
                      ? -1 - static_cast<long long>(rule.name.place.source)
                      : static_cast<long long>(rule.name.place.source);
              const std::uint64_t network =
                  rule.block.length >= grid.cell_length
                      ? (rule.block.network - grid.network) % grid.cell_size()
                      : rule.block.network;
              return std::to_string(source) + "," +
                     std::to_string(rule.name.place.line) + "," +
                     std::to_string(network) + "," +
                     std::to_string(rule.block.length);
            });
    data += ",\"texts\":" + texts_of(map.rules);
    data +=
        ",\"cellRules\":" +
        json_array(map.cells.size() * rules_named_a_block, [&](std::size_t i) {
          const std::uint32_t rule =
              map.cells[i / rules_named_a_block].rules[i % rules_named_a_block];
          return rule == no_cell_rule ? std::string("-1")
                                      : std::to_string(rule);
        });
  }
  data += ",\"ruleCount\":" + json_array(map.cells.size(), [&](std::size_t c) {
            return std::to_string(map.cells[c].rule_count);
          });
  return script_safe(data + "}");
}

// A change's blocks beside the map, each of which, pointed at or focused,
// shows its first cell.
std::string changed_blocks(const Map &map) {
  std::string html;
  const auto list = [&](const char *heading, const char *sign,
                        const std::vector<Block> &blocks,
                        const BlockCount &count) {
    if (blocks.empty()) return;
    html += std::string("<h2>") + heading + "</h2><ul class=\"changes\">";
    for (const Block &block : blocks) {
      html += "<li tabindex=\"0\" data-first=\"" +
              std::to_string(block.network) + "\">" + sign + " " +
              std::string(DottedText(block.network, block.length).view()) +
              "</li>";
    }
    html += "</ul>";
    if (count.blocks > blocks.size()) {
      html += "<p>and " + std::to_string(count.blocks - blocks.size()) +
              " more</p>";
    }
  };
  list("What the change lets in", "+", map.added_blocks, map.added);
  list("What the change shuts out", "-", map.removed_blocks, map.removed);
  return html;
}

class HtmlPrinter final : public SilentPrinter {
 public:
  using SilentPrinter::SilentPrinter;

  Renders renders() const override { return {false, false}; }
  void map(const Map &map) override {
    write(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta "
        "charset=\"utf-8\">\n<meta http-equiv=\"Content-Security-Policy\" "
        "content=\"default-src 'none'; style-src 'unsafe-inline'; "
        "script-src 'unsafe-inline'\">\n<meta name=\"viewport\" "
        "content=\"width=device-width, initial-scale=1\">\n<title>");
    write(xml(map_title(map, sources())));
    write("</title>\n<style>");
    write(page_css);
    write("</style>\n</head>\n<body>\n<h1>");
    write(xml(map_title(map, sources())));
    write("</h1>\n<main>\n<div>");
    // Focusable, for the keyboard.
    write(map_svg(map, sources(), MapImage::in_page));
    write(map_legend_html(map, sources()));
    if (map.of_change) write(changed_blocks(map));
    write(
        "</div>\n<aside>\n<h2>The cell pointed at</h2>\n<div id=\"cell\" "
        "aria-live=\"polite\"><p>Point at a cell, or focus the map and move "
        "with the arrow keys.</p></div>\n<form id=\"ask\"><label>Address "
        "<input id=\"address\" autocomplete=\"off\" "
        "spellcheck=\"false\"></label> <button>Ask</button></form>\n<p "
        "id=\"answer\" aria-live=\"polite\"></p>\n</aside>\n</main>\n"
        "<script type=\"application/json\" id=\"data\">");
    write(data_of(map, sources()));
    write("</script>\n<script>");
    write(page_js);
    write("</script>\n</body>\n</html>\n");
  }
};

}  // namespace

std::unique_ptr<Printer> html_printer(std::FILE *out,
                                      const std::vector<Source> &sources) {
  return std::make_unique<HtmlPrinter>(out, sources);
}

}  // namespace netmask_check
