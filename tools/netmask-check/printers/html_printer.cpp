// The map as one self-contained page: the SVG, and beside it what a cell
// holds when it is pointed at, by mouse, touch or the keyboard, and a box
// that answers for an address. Nothing comes from anywhere else: the data
// is a JSON block of the page, and every text reaches the page as text.
#include <string>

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
    case CellClass::some:
      return 's';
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

std::string data_of(const Map &map, const std::vector<std::string> &names) {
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
  data += ",\"sources\":" + json_array(names.size(), [&](std::size_t s) {
            return json_of_shown(names[s]);
          });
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
  std::string texts;
  for (std::size_t r = 0; r < map.rules.size(); ++r) {
    const MapRule &rule = map.rules[r];
    if (rule.form == MapRule::Form::with_length) continue;
    texts += (texts.empty() ? "\"" : ",\"") + std::to_string(r) + "\":" +
             (rule.form == MapRule::Form::host
                  ? std::string("0")
                  : json_of_shown(quoted(rule.name.text)));
  }
  data += ",\"texts\":{" + texts + "}";
  data +=
      ",\"cellRules\":" + json_array(map.cells.size() * 3, [&](std::size_t i) {
        const std::uint32_t rule = map.cells[i / 3].rules[i % 3];
        return rule == UINT32_MAX ? std::string("-1") : std::to_string(rule);
      });
  data += ",\"ruleCount\":" + json_array(map.cells.size(), [&](std::size_t c) {
            return std::to_string(map.cells[c].rule_count);
          });
  return script_safe(data + "}");
}

constexpr char style[] = R"page(
body { font-family: sans-serif; margin: 1em; color: #000; background: #fff; }
main { display: flex; flex-wrap: wrap; gap: 1em; align-items: flex-start; }
#map { max-width: 100%; height: auto; touch-action: none; }
#map:focus { outline: 2px solid #0072b2; }
aside { min-width: 18em; max-width: 28em; }
#cell p, #answer { margin: 0.3em 0; overflow-wrap: anywhere; }
form { margin-top: 1em; }
)page";

// What the page does with the map: it finds the cell under the pointer,
// or the one the arrow keys move to, and shows what the data says of it;
// it answers an address from its cell's rules. Texts are set as text.
constexpr char script[] = R"page(
(function () {
  "use strict";
  var data = JSON.parse(document.getElementById("data").textContent);
  var svg = document.getElementById("map");
  var box = svg.viewBox.baseVal;
  var cellPx = 768 / data.width;
  var cellSize = Math.pow(2, 32 - data.cellLength);
  var panel = document.getElementById("cell");
  var cursor = document.createElementNS("http://www.w3.org/2000/svg", "rect");
  cursor.setAttribute("id", "cursor");
  cursor.setAttribute("fill", "none");
  cursor.setAttribute("stroke", "#d55e00");
  cursor.setAttribute("stroke-width", "2");
  cursor.setAttribute("pointer-events", "none");
  cursor.setAttribute("visibility", "hidden");
  svg.appendChild(cursor);
  var current = { x: 0, y: 0 };

  function dotted(value) {
    return [value >>> 24, (value >>> 16) & 255, (value >>> 8) & 255,
            value & 255].join(".");
  }
  function line(text) {
    var p = document.createElement("p");
    p.textContent = text;
    panel.appendChild(p);
  }
  function share(part) {
    var whole = part === cellSize || part === 0;
    return part + " of " + cellSize + " addresses (" +
           (100 * part / cellSize).toFixed(whole ? 0 : 1) + "%)";
  }
  // The rules that CELL names, each with where it lies: a rule within one
  // cell is held by where it starts in it.
  function rulesOf(cell) {
    var rules = [];
    for (var i = 0; i < 3; ++i) {
      var r = data.cellRules[3 * cell + i];
      if (r < 0) continue;
      var length = data.rules[4 * r + 3];
      var network = data.rules[4 * r + 2];
      if (length >= data.cellLength) network += data.network + cell * cellSize;
      rules.push({ source: data.rules[4 * r], line: data.rules[4 * r + 1],
                   network: network, length: length, text: data.texts[r] });
    }
    return rules;
  }
  function named(rule) {
    var old = rule.source < 0;
    var text = rule.text === undefined
        ? "`" + dotted(rule.network) + "/" + rule.length + "'"
        : rule.text === 0 ? "`" + dotted(rule.network) + "'" : rule.text;
    return data.sources[old ? -1 - rule.source : rule.source] + ":" +
           rule.line + " " + text +
           (data.change ? (old ? " (old)" : " (new)") : "");
  }
  function show(x, y) {
    if (x < 0 || y < 0 || x >= data.width || y >= data.side) return;
    current = { x: x, y: y };
    var cell = data.at[y * data.width + x];
    var first = (data.network + cell * cellSize) >>> 0;
    var last = (first + cellSize - 1) >>> 0;
    cursor.setAttribute("x", x * cellPx);
    cursor.setAttribute("y", y * cellPx);
    cursor.setAttribute("width", cellPx);
    cursor.setAttribute("height", cellPx);
    cursor.setAttribute("visibility", "visible");
    panel.textContent = "";
    line(dotted(first) + "/" + data.cellLength + ": " + dotted(first) +
         " to " + dotted(last));
    if (data.change) {
      line("lets in " + share(data.added[cell]));
      line("shuts out " + share(data.removed[cell]));
      line("allowed after the change: " + share(data.allowed[cell]));
    } else {
      line("allowed: " + share(data.allowed[cell]));
    }
    if (!data.withRules) return;
    var rules = rulesOf(cell);
    if (rules.length === 0) {
      line(data.change ? "no rule changed it" : "no rule allows it");
      return;
    }
    line(data.change ? "the rules behind the change:"
                     : "the rules that allow it:");
    rules.forEach(function (rule) { line(named(rule)); });
    var more = data.ruleCount[cell] - rules.length;
    if (more > 0) line("and " + more + " more");
  }
  function point(event) {
    var rect = svg.getBoundingClientRect();
    var x = (event.clientX - rect.left) * box.width / rect.width;
    var y = (event.clientY - rect.top) * box.height / rect.height;
    show(Math.floor(x / cellPx), Math.floor(y / cellPx));
  }
  svg.addEventListener("pointermove", point);
  svg.addEventListener("pointerdown", point);
  svg.addEventListener("focus", function () { show(current.x, current.y); });
  svg.addEventListener("keydown", function (event) {
    var moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1],
                  ArrowDown: [0, 1] };
    var move = moves[event.key];
    if (!move) return;
    event.preventDefault();
    show(Math.min(data.width - 1, Math.max(0, current.x + move[0])),
         Math.min(data.side - 1, Math.max(0, current.y + move[1])));
  });

  var answer = document.getElementById("answer");
  document.getElementById("ask").addEventListener("submit", function (event) {
    event.preventDefault();
    var text = document.getElementById("address").value.trim();
    var parts = /^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/.exec(text);
    if (!parts || parts.slice(1).some(function (p) { return +p > 255; })) {
      answer.textContent = "not a dotted quad such as 10.1.2.3";
      return;
    }
    var value = (+parts[1]) * 16777216 + (+parts[2]) * 65536 +
                (+parts[3]) * 256 + (+parts[4]);
    var size = Math.pow(2, 32 - data.length);
    if (value < data.network || value >= data.network + size) {
      answer.textContent = text + " lies outside the map";
      return;
    }
    var cell = Math.floor((value - data.network) / cellSize);
    var holding = rulesOf(cell).filter(function (rule) {
      return value >= rule.network &&
             value < rule.network + Math.pow(2, 32 - rule.length);
    });
    if (holding.length > 0) {
      var rule = holding[0];
      answer.textContent = text + (data.change
          ? (rule.source < 0 ? ": the change shuts it out; the old side let it in by "
                         : ": the change lets it in, by ")
          : ": allowed by ") + named(rule);
    } else if (!data.withRules) {
      answer.textContent = text + ": this map names no rules";
    } else if (data.ruleCount[cell] > rulesOf(cell).length) {
      answer.textContent = text + ": not by the rules named here; " +
          "netmask-check -a " + text + " names the one";
    } else {
      answer.textContent = text + (data.change
          ? ": the change leaves it as it was" : ": no rule allows it");
    }
    var at = data.at.indexOf(cell);
    show(at % data.width, Math.floor(at / data.width));
  });
}());
)page";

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
    write(xml(map_title(map, source_names())));
    write("</title>\n<style>");
    write(style);
    write("</style>\n</head>\n<body>\n<h1>");
    write(xml(map_title(map, source_names())));
    write("</h1>\n<main>\n<div>");
    // Focusable, for the keyboard.
    write(map_svg(map, source_names(), MapImage::in_page));
    write(
        "</div>\n<aside>\n<h2>The cell pointed at</h2>\n<div id=\"cell\" "
        "aria-live=\"polite\"><p>Point at a cell, or focus the map and move "
        "with the arrow keys.</p></div>\n<form id=\"ask\"><label>Address "
        "<input id=\"address\" autocomplete=\"off\" "
        "spellcheck=\"false\"></label> <button>Ask</button></form>\n<p "
        "id=\"answer\" aria-live=\"polite\"></p>\n</aside>\n</main>\n"
        "<script type=\"application/json\" id=\"data\">");
    write(data_of(map, source_names()));
    write("</script>\n<script>");
    write(script);
    write("</script>\n</body>\n</html>\n");
  }
};

}  // namespace

std::unique_ptr<Printer> html_printer(std::FILE *out,
                                      const std::vector<Source> &sources) {
  return std::make_unique<HtmlPrinter>(out, sources);
}

}  // namespace netmask_check
