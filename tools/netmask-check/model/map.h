// A map of what a list or a change lets in: a network drawn as cells on a
// Hilbert curve, so that every CIDR block at least as wide as a cell is a
// square or a rectangle of two squares, and neighbouring addresses stay
// neighbours. The analysis makes it whole (map_analysis.h); the SVG and
// HTML printers only draw it.
#ifndef NETMASK_TOOLS_MAP_H
#define NETMASK_TOOLS_MAP_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ranges.h"
#include "report.h"

namespace netmask_check {

// The network drawn, and how its cells lie: each cell is a block of
// cell_length, 16 bits longer than the network's, at most /32. 2^bits
// cells make one square of side cells, or for an odd count two, side by
// side, the first on the left.
struct MapGrid {
  std::uint32_t network = 0;
  int length = 0;
  int cell_length = 16;
  int bits = 16;
  int side = 256;
  int squares = 1;

  static MapGrid of(std::uint32_t network, int length);
  std::uint32_t cells() const { return std::uint32_t{1} << bits; }
  int width() const { return side * squares; }
  std::uint64_t cell_size() const { return block_size(cell_length); }
  std::uint32_t first_of(std::uint32_t cell) const {
    return network + static_cast<std::uint32_t>(cell * cell_size());
  }
  // The network's last address.
  std::uint32_t last() const { return last_address(network, length); }
  // The cells of BLOCK, one cell wide or more, as the first and how many:
  // all of them for a block that holds the network.
  void cells_of(const Block &block, std::uint32_t *first,
                std::uint32_t *count) const;
  // Where CELL, counted in address order, lies: its column and row, row 0
  // at the top. The curve starts at the top left of each square and ends
  // at its top right.
  void place(std::uint32_t cell, int *x, int *y) const;
};

// What a cell shows. A map of one list: none, some or all of the cell's
// addresses allowed, some by their share on a scale of 16 a step: at most
// 1/4096 of the cell, 1/256, 1/16, or more. A map of a change: what it lets
// in, shuts out, both, or leaves as it was, allowed or not.
enum class CellClass : unsigned char {
  none,
  some_least,
  some_little,
  some_part,
  some_most,
  all,
  lets_in,
  shuts_out,
  both_ways,
  unchanged,
};

// A place of a cell's rules that names none.
constexpr std::uint32_t no_cell_rule = UINT32_MAX;

struct MapCell {
  int x = 0, y = 0;           // its place on the curve, in cells
  std::uint32_t allowed = 0;  // addresses the list, or the new side, allows
  std::uint32_t added = 0;    // of a change: what it lets in
  std::uint32_t removed = 0;  // and what it shuts out
  CellClass shown = CellClass::none;
  // Drawn as a part of a shape, and not on its own.
  bool in_shape = false;
  // Up to three rules behind what the cell shows, widest first, as indices
  // into Map::rules, and how many there are in all.
  // Its widest rules, as entries of the map's rules, or no_cell_rule.
  std::uint32_t rules[rules_named_a_block] = {no_cell_rule, no_cell_rule,
                                              no_cell_rule};
  std::uint64_t rule_count = 0;
};

// A block of one cell or more, drawn as one rectangle.
struct MapShape {
  Block block;
  CellClass shown;
  int x, y, width, height;  // in cells
};

// A label of the blocks 8 bits longer than the network, or of each cell
// where those are narrower than one.
struct MapLabel {
  int x, y, width, height;  // the block it names, in cells
  std::string text;
};

struct MapRule {
  RuleName name;        // its text cut to 64 bytes
  Block block;          // what it allows, for the page's box of addresses
  bool of_old = false;  // of a change's old side
  // Its text is the block's dotted form, with its length or, for a host,
  // without, so that it need not be told.
  enum class Form : unsigned char { told, with_length, host } form = Form::told;
};

// How many of a list's allowing rules within the map a page keeps, the
// first in the list's order, to answer an address by; and how many ranges
// of what a side allows within the map.
constexpr std::size_t page_rules = 10000;
constexpr std::size_t page_ranges = 65536;
// How many of the blocks that a change lets in, and that it shuts out, a
// page lists beside its map.
constexpr std::size_t page_blocks = 256;

// What a side of a map answers an address by: the first rules that allow
// within the map, in the list's order, every one of them where all_rules;
// and what the side allows within the map, where with_ranges. An address
// that no kept rule holds is denied where all_rules, and allowed by a rule
// that the page does not keep where the ranges hold it.
struct MapAnswers {
  std::vector<MapRule> first_rules;
  bool all_rules = false;
  std::vector<Range> allowed;
  bool with_ranges = false;
};

struct Map {
  bool of_change = false;
  MapGrid grid;
  std::vector<std::uint32_t> sources;  // of the list, or the new side
  std::vector<std::uint32_t> old_sources;
  std::vector<MapCell> cells;  // in address order
  std::vector<MapShape> shapes;
  std::vector<MapLabel> labels;
  std::vector<MapRule> rules;
  bool with_rules = false;  // whether cells name their rules
  // Within the network: what the list allows, or what the change lets in
  // and shuts out.
  BlockCount allowed;
  BlockCount added;
  BlockCount removed;
  // A rule of length 0 lets every address in, and every text: the list's,
  // or the new side's, or the old side's.
  bool allows_everything = false;
  RuleName everything_by;
  // The errors of the list, or that a change brings, which the map does
  // not show.
  std::uint64_t errors = 0;
  bool old_allows_everything = false;
  RuleName old_everything_by;
  // For the page's box of addresses: of the list, or the new side, and of
  // a change's old side.
  MapAnswers answers;
  MapAnswers old_answers;
  // A change's first blocks within the map, of those it lets in and those
  // it shuts out, for the page to list; added and removed count them all.
  std::vector<Block> added_blocks;
  std::vector<Block> removed_blocks;
};

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_MAP_H
