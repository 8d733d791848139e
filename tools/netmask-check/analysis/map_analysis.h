// The map's analysis: the cells, shapes, labels and named rules of a list or
// a change, placed on the grid of model/map.h.
#ifndef NETMASK_TOOLS_MAP_ANALYSIS_H
#define NETMASK_TOOLS_MAP_ANALYSIS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lists.h"
#include "map.h"
#include "widest.h"

namespace netmask_check {

// Each cell's rules, told of them one by one as a list is read, so that the
// list need not be kept whole: the three widest of those that allow any of
// the cell's addresses, the earliest first of the same width, and how many
// there are. A rule wider than a cell is kept once a block, for every cell
// of it, so that what it holds is bounded by the grid whatever the list.
class CellNamer final : public AllowingRules {
 public:
  explicit CellNamer(const MapGrid &grid);
  void allowing(const Explanation &explained, Place place,
                std::string_view text) override;
  // Into MAP's cells and its table of rules.
  void name(Map *map) const;

 private:
  struct Candidate {
    std::uint64_t order;
    Block block;
    Place place;
    std::string text;  // cut to 64 bytes
  };
  static Width width_of(const Candidate &candidate) {
    return {candidate.block.length, candidate.order};
  }
  struct Named {
    Widest<Candidate, rules_named_a_block, width_of> best;
    std::uint64_t count = 0;
    void offer(const Candidate &candidate, std::uint64_t times);
  };

  MapGrid grid_;
  std::vector<Named> cells_;
  // The first allowing rules within the map, and how many there are.
  std::vector<Candidate> first_;
  std::uint64_t within_ = 0;
  // By block: its network, and its length in the low 6 bits.
  std::unordered_map<std::uint64_t, std::pair<Block, Named>> wide_;
  std::uint64_t next_ = 0;
};

// The map of a list that allows ALLOWED, within GRID; with NAMES, each cell
// names the rules that allow it. LIST says what allows every address.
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
