// netmask-check's printers, one a file: the text report, the JSON report, a
// SARIF log of the findings, and the answered lines alone.
#ifndef NETMASK_TOOLS_PRINTERS_H
#define NETMASK_TOOLS_PRINTERS_H

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "printer.h"

namespace netmask_check {

std::unique_ptr<Printer> text_printer(std::FILE *out,
                                      const std::vector<Source> &sources);
std::unique_ptr<Printer> json_printer(std::FILE *out,
                                      const std::vector<Source> &sources);
std::unique_ptr<Printer> sarif_printer(std::FILE *out,
                                       const std::vector<Source> &sources);
std::unique_ptr<Printer> lines_printer(std::FILE *out,
                                       const std::vector<Source> &sources);
std::unique_ptr<Printer> svg_printer(std::FILE *out,
                                     const std::vector<Source> &sources);
std::unique_ptr<Printer> html_printer(std::FILE *out,
                                      const std::vector<Source> &sources);

// The SVG of a map, which the page holds too, and its title; the names are
// each source's as a finding starts with it.
// In a page, the image takes the focus, for the keyboard.
// The side of a map's picture, whatever its grid, in the SVG's units.
constexpr int map_pixels = 768;

enum class MapImage { alone, in_page };
std::string map_svg(const Map &map, const std::vector<Source> &sources,
                    MapImage image = MapImage::alone);
std::string map_title(const Map &map, const std::vector<Source> &sources);
// The map's legend as a page's HTML, for the page that holds its SVG.
std::string map_legend_html(const Map &map, const std::vector<Source> &sources);
// TEXT, already printable ASCII, with XML's and HTML's special characters
// as entities.
std::string xml(std::string_view text);

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_PRINTERS_H
