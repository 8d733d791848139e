// The map's analysis: the cells, shapes, labels and named rules of a list or
// a change, placed on the grid of model/map.h.
#ifndef NETMASK_TOOLS_MAP_ANALYSIS_H
#define NETMASK_TOOLS_MAP_ANALYSIS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lists.h"
#include "map.h"

namespace netmask_check {

// The rules of a list that a page names, told as the list is read, so that
// the list need not be kept whole: the first page_rules of those that allow
// some of the map, in the list's order, which answer for an address and
// name a cell's rules, and how many rules allow some of each cell. What it
// holds is bounded whatever the list: a rule wider than a cell is counted
// at its first cell and after its last.
class CellNamer final : public AllowingRules {
 public:
  explicit CellNamer(const MapGrid &grid);
  void allowing(const Explanation &explained, Place place,
                std::string_view text) override;
  // Into MAP's answers and its cells' counts of rules.
  void name(Map *map) const;

 private:
  struct Kept {
    Block block;
    Place place;
    std::string text;  // cut to 64 bytes
  };

  MapGrid grid_;
  std::vector<Kept> first_;
  std::uint64_t within_ = 0;
  // Of each cell, the rules within it; and, from each cell on, how many
  // more rules wider than a cell start than end before it.
  std::vector<std::uint32_t> narrow_;
  std::vector<std::int64_t> wide_starts_;
};

// The map of a list that allows ALLOWED, within GRID; with NAMES, the rules
// that a page names and answers by. LIST says what allows every address.
Map map_of(const MapGrid &grid, const std::vector<Range> &allowed,
           const std::vector<std::uint32_t> &sources, const RuleList *list,
           const CellNamer *names);

// The map of a change: what NEWER lets in that OLDER shut out (ADDED), the
// reverse (REMOVED), and what NEWER allows.
Map map_of_change(const MapGrid &grid, const RuleList &older,
                  const RuleList &newer, const std::vector<Range> &allowed,
                  const std::vector<Range> &added,
                  const std::vector<Range> &removed);

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_MAP_ANALYSIS_H
