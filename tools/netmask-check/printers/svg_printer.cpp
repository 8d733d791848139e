// The map as one standalone SVG: the cells and shapes that the analysis
// placed, their labels, and a legend, each text escaped for XML.
#include <string>

#include "printers.h"
#include "text.h"

namespace netmask_check {
namespace {

constexpr int legend_row = 18;

struct Shade {
  CellClass shown;
  const char *id;
  const char *fill;
  const char *meaning;
};

// Apart in greyscale for a list, each an even step of luma from the next,
// a cell partly allowed by its share as the census maps of the address
// space shade it; for a change, the Okabe and Ito colours, no red against
// green, each with a pattern of its own beside its colour.
constexpr Shade list_shades[] = {
    {CellClass::none, "none", "#ffffff", "none of its addresses allowed"},
    {CellClass::some_least, "some-least", "#cbdcee",
     "some allowed, at most 1/4096 of them"},
    {CellClass::some_little, "some-little", "#99b8da",
     "some allowed, at most 1/256"},
    {CellClass::some_part, "some-part", "#6e95c4",
     "some allowed, at most 1/16"},
    {CellClass::some_most, "some-most", "#43719f", "more allowed, but not all"},
    {CellClass::all, "all", "#1f4e79", "all allowed"},
};
constexpr Shade change_shades[] = {
    {CellClass::lets_in, "lets-in", "url(#lets-in)", "the change lets in"},
    {CellClass::shuts_out, "shuts-out", "url(#shuts-out)",
     "the change shuts out"},
    {CellClass::both_ways, "both-ways", "url(#both-ways)",
     "the change lets in some and shuts out some"},
    {CellClass::unchanged, "unchanged", "#d9d9d9", "allowed, as before"},
    {CellClass::none, "none", "#ffffff", "allowed by neither side"},
};

// Each a colour of Okabe and Ito's with a mark, and apart in greyscale by
// both, from each other and from the grey of what is allowed as before.
constexpr char change_patterns[] =
    "<pattern id=\"lets-in\" width=\"6\" height=\"6\" "
    "patternUnits=\"userSpaceOnUse\"><rect width=\"6\" height=\"6\" "
    "fill=\"#f0e442\"/><path d=\"M0 6L6 0\" stroke=\"#3d3500\" "
    "stroke-width=\"1\"/></pattern>"
    "<pattern id=\"shuts-out\" width=\"6\" height=\"6\" "
    "patternUnits=\"userSpaceOnUse\"><rect width=\"6\" height=\"6\" "
    "fill=\"#0072b2\"/><circle cx=\"3\" cy=\"3\" r=\"1\" "
    "fill=\"#ffffff\"/></pattern>"
    "<pattern id=\"both-ways\" width=\"6\" height=\"6\" "
    "patternUnits=\"userSpaceOnUse\"><rect width=\"6\" height=\"6\" "
    "fill=\"#d55e00\"/><path d=\"M0 6L6 0M0 0L6 6\" stroke=\"#2b1300\" "
    "stroke-width=\"1\"/></pattern>";

// The ring that marks a changed cell too small to find, of each kind of
// change, and its radius: wider than a cell of the whole space's map, so
// that a /24 that a change shuts out shows at a glance.
struct Ring {
  CellClass shown;
  const char *stroke;
};
constexpr Ring rings[] = {
    {CellClass::lets_in, "#b8a800"},
    {CellClass::shuts_out, "#0072b2"},
    {CellClass::both_ways, "#d55e00"},
};
constexpr int ring_radius = 6;

std::string number(std::uint64_t value) {
  return std::to_string(value);
}
std::string number(int value) {
  return std::to_string(value);
}

std::string counted(const BlockCount &count) {
  return count_of(count.addresses, "address", "addresses") + " in " +
         count_of(count.blocks, "block", "blocks");
}

class SvgMap {
 public:
  SvgMap(const Map &map, const std::vector<Source> &sources)
      : map_(map),
        sources_(sources),
        cell_(map_pixels / map.grid.width()),
        height_(cell_ * map.grid.side) {}

  std::string title() const {
    if (map_.of_change) {
      return "netmask-check: what the change from " +
             list_name(map_.old_sources, sources_) + " to " +
             list_name(map_.sources, sources_) + " lets in and shuts out" +
             within();
    }
    return "netmask-check: what " + list_name(map_.sources, sources_) +
           " allows" + within();
  }

  // The legend's lines, which the description holds too.
  std::vector<std::string> lines() const {
    const MapGrid &grid = map_.grid;
    const std::string network(DottedText(grid.network, grid.length).view());
    std::vector<std::string> lines;
    if (map_.of_change) {
      lines.push_back("Within " + network + ", the change lets in " +
                      counted(map_.added) + ", and shuts out " +
                      counted(map_.removed) + ".");
      add_everything(&lines, map_.old_allows_everything, map_.old_everything_by,
                     "Before it, ");
      add_everything(&lines, map_.allows_everything, map_.everything_by,
                     "After it, ");
      if (map_.errors > 0) {
        lines.push_back("The change brings " +
                        count_of(map_.errors, "error", "errors") +
                        ", which no map shows: netmask-check --diff without "
                        "--format names " +
                        (map_.errors == 1 ? "it." : "them."));
      }
    } else {
      lines.push_back("Within " + network + ", the list allows " +
                      counted(map_.allowed) + ".");
      add_everything(&lines, map_.allows_everything, map_.everything_by, "");
      if (map_.errors > 0) {
        lines.push_back("The list has " +
                        count_of(map_.errors, "error", "errors") +
                        ", which no map shows: netmask-check without "
                        "--format names " +
                        (map_.errors == 1 ? "it." : "them."));
      }
    }
    lines.push_back(
        network + " as " + number(std::uint64_t{1} << grid.bits) +
        " cells of /" + number(grid.cell_length) + ", " + number(grid.width()) +
        " by " + number(grid.side) + ", on a Hilbert curve that starts at " +
        std::string(DottedText(grid.network).view()) + ", top left,");
    lines.push_back(
        "and runs down and through each square's quarters in turn to the top "
        "right, each address beside the next:");
    lines.push_back(
        "a block of one cell or more is one square, or two side by side.");
    return lines;
  }

  std::string svg(MapImage image) const {
    const int width = map_pixels;
    // A page writes the legend in its own text, at a size that reads.
    const bool with_legend = image == MapImage::alone;
    const int height = height_ + (with_legend ? legend_height() : 0);
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
        number(width) + " " + number(height) + "\" width=\"" + number(width) +
        "\" height=\"" + number(height) +
        "\" role=\"img\" aria-labelledby=\"map-title map-desc\" "
        "font-family=\"sans-serif\" id=\"map\"" +
        (image == MapImage::in_page ? " tabindex=\"0\"" : "") + ">";
    svg += "<title id=\"map-title\">" + xml(title()) + "</title>";
    std::string description;
    for (const std::string &line : lines()) {
      description += (description.empty() ? "" : " ") + line;
    }
    svg += "<desc id=\"map-desc\">" + xml(description) + "</desc>";
    if (map_.of_change) {
      svg += std::string("<defs>") + change_patterns + "</defs>";
    }
    svg += "<rect width=\"" + number(width) + "\" height=\"" + number(height_) +
           "\" fill=\"#ffffff\"/>";
    // The names first, so that no cell is drawn under one; the outlines
    // last, along the cells' edges.
    label_names(&svg);
    cells(&svg);
    shapes(&svg);
    label_outlines(&svg);
    if (map_.of_change) changed_rings(&svg);
    if (with_legend) legend(&svg);
    return svg + "</svg>\n";
  }

  // The legend as a page's HTML: a swatch a shade, drawn by the map's own
  // fills and patterns, then the lines.
  std::string legend_html() const {
    std::string html = "<ul id=\"legend\">";
    std::size_t count = 0;
    const Shade *all = shades(&count);
    for (std::size_t s = 0; s < count; ++s) {
      html +=
          "<li><svg width=\"14\" height=\"14\" aria-hidden=\"true\"><rect "
          "x=\"0.5\" y=\"0.5\" width=\"13\" height=\"13\" fill=\"" +
          std::string(all[s].fill) + "\" stroke=\"#000000\"/></svg> " +
          xml(all[s].meaning) + "</li>";
    }
    html += "</ul>";
    for (const std::string &line : lines()) html += "<p>" + xml(line) + "</p>";
    return html;
  }

 private:
  const Shade *shades(std::size_t *count) const {
    if (map_.of_change) {
      *count = sizeof change_shades / sizeof change_shades[0];
      return change_shades;
    }
    *count = sizeof list_shades / sizeof list_shades[0];
    return list_shades;
  }

  const Shade &shade_of(CellClass shown) const {
    std::size_t count = 0;
    const Shade *all = shades(&count);
    for (std::size_t i = 0; i < count; ++i) {
      if (all[i].shown == shown) return all[i];
    }
    return all[count - 1];
  }

  void add_everything(std::vector<std::string> *lines, bool everything,
                      const RuleName &by, const std::string &when) const {
    if (!everything) return;
    std::string line = (when.empty() ? "A" : when + "a") + " rule of length 0";
    if (!by.text.empty() || by.place.line != 0) {
      line += ", " + where(by) + ",";
    }
    lines->push_back(line +
                     " lets every address in, and every text that is none.");
  }

  // " within NETWORK" for a map of less than the whole space.
  std::string within() const {
    const MapGrid &grid = map_.grid;
    if (grid.length == 0) return "";
    return " within " +
           std::string(DottedText(grid.network, grid.length).view());
  }

  std::string where(const RuleName &rule) const {
    return sources_[rule.place.source].place + ":" + number(rule.place.line) +
           " " + quoted(rule.text);
  }

  // The cells of each shade, but those that a shape draws, as one filled
  // path a shade: each cell a square of its own, moved to from the one
  // before, along the curve, so that a map of 65536 cells stays small, and
  // every renderer, a printer's too, fills it.
  void cells(std::string *svg) const {
    std::size_t count = 0;
    const Shade *all = shades(&count);
    const std::string side = number(cell_);
    const std::string square = "h" + side + "v" + side + "h-" + side + "z";
    for (std::size_t s = 0; s < count; ++s) {
      if (all[s].shown == CellClass::none) continue;
      std::string path = "M0 0";
      int at_x = 0;
      int at_y = 0;
      bool any = false;
      for (std::uint32_t c = 0; c < map_.cells.size(); ++c) {
        const MapCell &cell = map_.cells[c];
        if (cell.shown != all[s].shown || cell.in_shape) continue;
        path += 'm';
        path += number((cell.x - at_x) * cell_);
        path += ' ';
        path += number((cell.y - at_y) * cell_);
        path += square;
        at_x = cell.x;
        at_y = cell.y;
        any = true;
      }
      if (!any) continue;
      *svg += "<path class=\"" + std::string(all[s].id) + "\" fill=\"" +
              all[s].fill + "\" d=\"" + path + "\"/>";
    }
  }

  void shapes(std::string *svg) const {
    for (const MapShape &shape : map_.shapes) {
      *svg += "<rect class=\"" + std::string(shade_of(shape.shown).id) +
              "\" x=\"" + px(shape.x) + "\" y=\"" + px(shape.y) +
              "\" width=\"" + px(shape.width) + "\" height=\"" +
              px(shape.height) + "\" fill=\"" + shade_of(shape.shown).fill +
              "\"><title>" +
              xml(std::string(
                  DottedText(shape.block.network, shape.block.length).view())) +
              "</title></rect>";
    }
  }

  // Each labelled block's name at its middle, in grey where no cell is
  // drawn over it: the cells cover a name, never a name a cell.
  void label_names(std::string *svg) const {
    std::string names;
    const int font = std::max(7, std::min(12, cell_ * 4));
    for (const MapLabel &label : map_.labels) {
      names += "<text x=\"" +
               number(label.x * cell_ + label.width * cell_ / 2) + "\" y=\"" +
               number(label.y * cell_ + label.height * cell_ / 2) + "\">" +
               xml(label.text) + "</text>";
    }
    *svg += "<g font-size=\"" + number(font) +
            "\" text-anchor=\"middle\" dominant-baseline=\"central\" "
            "fill=\"#7f7f7f\" pointer-events=\"none\">" +
            names + "</g>";
  }

  // Whether the cell at X, Y is changed.
  bool changed_at(const std::vector<std::int32_t> &at, int x, int y) const {
    if (x < 0 || y < 0 || x >= map_.grid.width() || y >= map_.grid.side) {
      return false;
    }
    const std::int32_t cell =
        at[static_cast<std::size_t>(y) *
               static_cast<std::size_t>(map_.grid.width()) +
           static_cast<std::size_t>(x)];
    const CellClass shown = map_.cells[static_cast<std::size_t>(cell)].shown;
    return shown == CellClass::lets_in || shown == CellClass::shuts_out ||
           shown == CellClass::both_ways;
  }

  // A ring about each changed cell that stands alone, none of its eight
  // neighbours changed, in the colour of its change, one path a kind: a
  // cell among others is found by them.
  void changed_rings(std::string *svg) const {
    const std::string r = number(ring_radius);
    const std::string d = number(2 * ring_radius);
    // Two half circles from the leftmost point, and back.
    const std::string circle = "a" + r + " " + r + " 0 1 0 " + d + " 0a" + r +
                               " " + r + " 0 1 0 -" + d + " 0";
    std::vector<std::int32_t> at(map_.cells.size());
    for (std::size_t c = 0; c < map_.cells.size(); ++c) {
      at[static_cast<std::size_t>(map_.cells[c].y) *
             static_cast<std::size_t>(map_.grid.width()) +
         static_cast<std::size_t>(map_.cells[c].x)] =
          static_cast<std::int32_t>(c);
    }
    const auto alone = [&](const MapCell &cell) {
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if ((dx != 0 || dy != 0) &&
              changed_at(at, cell.x + dx, cell.y + dy)) {
            return false;
          }
        }
      }
      return true;
    };
    for (const Ring &ring : rings) {
      std::string path;
      for (const MapCell &cell : map_.cells) {
        if (cell.shown != ring.shown || cell.in_shape || !alone(cell)) continue;
        const int x = cell.x * cell_ + cell_ / 2 - ring_radius;
        const int y = cell.y * cell_ + cell_ / 2;
        // Near the edge, a ring starts left of the picture: signed.
        path += 'M';
        path += std::to_string(x);
        path += ' ';
        path += std::to_string(y);
        path += circle;
      }
      if (path.empty()) continue;
      *svg += "<path class=\"ring\" fill=\"none\" stroke=\"" +
              std::string(ring.stroke) +
              "\" stroke-width=\"2\" pointer-events=\"none\" d=\"" + path +
              "\"/>";
    }
  }

  // Each labelled block's outline, over the cells along their edges.
  void label_outlines(std::string *svg) const {
    std::string outlines;
    for (const MapLabel &label : map_.labels) {
      outlines += "M" + px(label.x) + " " + px(label.y) + "h" +
                  px(label.width) + "v" + px(label.height) + "h-" +
                  px(label.width) + "z";
    }
    *svg += "<path fill=\"none\" stroke=\"#7f7f7f\" stroke-width=\"0.5\" d=\"" +
            outlines + "\"/>";
  }

  int legend_height() const {
    std::size_t count = 0;
    shades(&count);
    return legend_row * static_cast<int>(1 + count + lines().size()) + 12;
  }

  // The title, a swatch a shade, then the lines.
  void legend(std::string *svg) const {
    int y = height_ + legend_row;
    *svg += "<g font-size=\"12\" fill=\"#000000\">";
    // What the picture is, for where it is seen without its file's name.
    *svg += "<text class=\"heading\" x=\"8\" y=\"" + number(y) +
            "\" font-weight=\"bold\">" + xml(title()) + "</text>";
    y += legend_row;
    std::size_t count = 0;
    const Shade *all = shades(&count);
    for (std::size_t s = 0; s < count; ++s, y += legend_row) {
      *svg +=
          "<rect class=\"swatch-" + std::string(all[s].id) + "\" x=\"8\" y=\"" +
          number(y - 11) + "\" width=\"12\" height=\"12\" fill=\"" +
          all[s].fill +
          "\" stroke=\"#000000\" stroke-width=\"0.5\"/><text x=\"26\" y=\"" +
          number(y) + "\">" + xml(all[s].meaning) + "</text>";
    }
    for (const std::string &line : lines()) {
      *svg += "<text x=\"8\" y=\"" + number(y) + "\">" + xml(line) + "</text>";
      y += legend_row;
    }
    *svg += "</g>";
  }

  std::string px(int cells) const { return number(cells * cell_); }

  const Map &map_;
  const std::vector<Source> &sources_;
  int cell_;
  int height_;
};

class SvgPrinter final : public SilentPrinter {
 public:
  using SilentPrinter::SilentPrinter;

  Renders renders() const override { return {false, false}; }
  void map(const Map &map) override {
    write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    write(map_svg(map, sources()));
  }
};

}  // namespace

std::string xml(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string map_title(const Map &map, const std::vector<Source> &sources) {
  return SvgMap(map, sources).title();
}

std::string map_legend_html(const Map &map,
                            const std::vector<Source> &sources) {
  return SvgMap(map, sources).legend_html();
}

std::string map_svg(const Map &map, const std::vector<Source> &sources,
                    MapImage image) {
  return SvgMap(map, sources).svg(image);
}

std::unique_ptr<Printer> svg_printer(std::FILE *out,
                                     const std::vector<Source> &sources) {
  return std::make_unique<SvgPrinter>(out, sources);
}

}  // namespace netmask_check
