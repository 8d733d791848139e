#include "map_analysis.h"

#include <algorithm>
#include <unordered_map>

#include "analysis.h"
#include "text.h"
#include "widest.h"

namespace netmask_check {
namespace {

constexpr std::size_t shown_of_a_rule = 64;

// RANGES, in order, as they lie within FIRST to LAST.
std::vector<Range> within(const std::vector<Range> &ranges, std::uint32_t first,
                          std::uint32_t last) {
  std::vector<Range> inside;
  for (const Range &range : ranges) {
    if (range.last < first || range.first > last) continue;
    inside.push_back(
        {std::max(range.first, first), std::min(range.last, last)});
  }
  return inside;
}

// Each piece of RANGES, which lie within the grid, cut at the cells'
// edges: its cell, and its first and last address, to EACH.
template <typename Each>
void each_piece(const MapGrid &grid, const std::vector<Range> &ranges,
                const Each &each) {
  const std::uint64_t size = grid.cell_size();
  for (const Range &range : ranges) {
    for (std::uint64_t at = range.first; at <= range.last;) {
      const auto cell = static_cast<std::uint32_t>((at - grid.network) / size);
      const std::uint64_t end =
          std::min<std::uint64_t>(grid.first_of(cell) + size - 1, range.last);
      each(cell, at, end);
      at = end + 1;
    }
  }
}

// Adds each range's addresses to the cells it covers, into FIELD.
void add_counts(const MapGrid &grid, const std::vector<Range> &ranges,
                std::uint32_t MapCell::*field, std::vector<MapCell> *cells) {
  each_piece(grid, ranges,
             [&](std::uint32_t cell, std::uint64_t at, std::uint64_t end) {
               (*cells)[cell].*field +=
                   static_cast<std::uint32_t>(end - at + 1);
             });
}

// Each cell of the grid, placed on the curve once.
std::vector<MapCell> placed_cells(const MapGrid &grid) {
  std::vector<MapCell> cells(grid.cells());
  for (std::uint32_t c = 0; c < cells.size(); ++c) {
    grid.place(c, &cells[c].x, &cells[c].y);
  }
  return cells;
}

// A rectangle of the cells of BLOCK, which is at least one cell wide.
void bounds_of(const Map &map, const Block &block, int *x, int *y, int *width,
               int *height) {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  map.grid.cells_of(block, &first, &count);
  int left = map.grid.width();
  int top = map.grid.side;
  int right = -1;
  int bottom = -1;
  for (std::uint32_t c = first; c < first + count; ++c) {
    const MapCell &cell = map.cells[c];
    left = std::min(left, cell.x);
    top = std::min(top, cell.y);
    right = std::max(right, cell.x);
    bottom = std::max(bottom, cell.y);
  }
  *x = left;
  *y = top;
  *width = right - left + 1;
  *height = bottom - top + 1;
}

// The blocks of RANGES at least a cell wide, drawn as one shape each, their
// cells marked as drawn.
void add_shapes(const std::vector<Range> &ranges, CellClass shown, Map *map) {
  const MapGrid &grid = map->grid;
  // A block of one cell is drawn as its cell.
  each_block(ranges, [&](const Block &block) {
    if (block.length >= grid.cell_length) return;
    MapShape shape{block, shown, 0, 0, 0, 0};
    bounds_of(*map, block, &shape.x, &shape.y, &shape.width, &shape.height);
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    grid.cells_of(block, &first, &count);
    for (std::uint32_t cell = first; cell < first + count; ++cell) {
      map->cells[cell].in_shape = true;
    }
    map->shapes.push_back(shape);
  });
}

// "10", or ".1" below a network of /8 or more: the bytes that tell the
// labelled blocks apart.
std::string label_text(std::uint32_t first, int network_length,
                       int label_length) {
  std::string text;
  for (int byte = network_length / 8; byte * 8 < label_length; ++byte) {
    if (byte > 0) text += '.';
    text += std::to_string(first >> (24 - 8 * byte) & 255);
  }
  return text;
}

void add_labels(Map *map) {
  const MapGrid &grid = map->grid;
  const int label_length = std::min(grid.length + 8, grid.cell_length);
  const std::uint32_t count = std::uint32_t{1} << (label_length - grid.length);
  const std::uint64_t size = block_size(label_length);
  for (std::uint32_t i = 0; i < count; ++i) {
    const Block block{grid.network + static_cast<std::uint32_t>(i * size),
                      label_length};
    MapLabel label{0, 0, 0, 0,
                   label_text(block.network, grid.length, label_length)};
    bounds_of(*map, block, &label.x, &label.y, &label.width, &label.height);
    map->labels.push_back(label);
  }
}

CellClass class_of_list(const MapGrid &grid, const MapCell &cell) {
  const std::uint64_t size = grid.cell_size();
  const std::uint64_t allowed = cell.allowed;
  if (allowed == 0) return CellClass::none;
  if (allowed == size) return CellClass::all;
  // By its share, so that one address of 65536 does not look like most.
  if (allowed * 4096 <= size) return CellClass::some_least;
  if (allowed * 256 <= size) return CellClass::some_little;
  if (allowed * 16 <= size) return CellClass::some_part;
  return CellClass::some_most;
}

CellClass class_of_change(const MapCell &cell) {
  if (cell.added > 0 && cell.removed > 0) return CellClass::both_ways;
  if (cell.added > 0) return CellClass::lets_in;
  if (cell.removed > 0) return CellClass::shuts_out;
  return cell.allowed > 0 ? CellClass::unchanged : CellClass::none;
}

// A rule as a map names it: its text cut to 64 bytes, and whether that is
// the dotted form of its block, which a page need not hold again.
MapRule rule_of(Place place, std::string text, const Block &block,
                bool of_old) {
  if (text.size() > shown_of_a_rule) text.resize(shown_of_a_rule);
  MapRule::Form form = MapRule::Form::told;
  if (text == DottedText(block.network, block.length).view()) {
    form = MapRule::Form::with_length;
  } else if (block.length == 32 && text == DottedText(block.network).view()) {
    form = MapRule::Form::host;
  }
  return {{place, std::move(text)}, block, of_old, form};
}

// The rules that cells name: each at most once in the map's table. A cell
// is offered its rules one by one, and keeps the widest.
class RuleTable {
 public:
  RuleTable(const RuleList &list, bool of_old, Map *map)
      : list_(list), of_old_(of_old), map_(map) {}

  void offer(MapCell *cell, const Ranged &rule) {
    if (cell != cell_) take(cell);
    ++cell->rule_count;
    best_.offer(&rule);
  }

  // The last cell's, into the table.
  void finish() { take(nullptr); }

 private:
  // Widest's argument, which cppcheck 2.10 does not see as a use.
  // cppcheck-suppress unusedPrivateFunction
  static Width width_of(const Ranged *const &rule) {
    return {rule->length(), rule->rule()};
  }

  void take(MapCell *next) {
    if (cell_ != nullptr) {
      for (std::size_t i = 0; i < best_.size(); ++i) {
        // A change's old side names its rules after the new side's.
        std::size_t slot = 0;
        while (slot < rules_named_a_block &&
               cell_->rules[slot] != no_cell_rule) {
          ++slot;
        }
        if (slot < rules_named_a_block) {
          cell_->rules[slot] = entry_of(*best_[i]);
        }
      }
    }
    cell_ = next;
    best_.clear();
  }

  std::uint32_t entry_of(const Ranged &rule) {
    const auto found = entries_.find(rule.rule());
    if (found != entries_.end()) return found->second;
    const auto entry = static_cast<std::uint32_t>(map_->rules.size());
    std::string text = list_.text(rule.rule());
    if (text.size() > shown_of_a_rule) text.resize(shown_of_a_rule);
    map_->rules.push_back(rule_of(list_.place(rule.rule()), text,
                                  {rule.first(), rule.length()}, of_old_));
    entries_.emplace(rule.rule(), entry);
    return entry;
  }

  const RuleList &list_;
  bool of_old_;
  Map *map_;
  std::unordered_map<std::uint32_t, std::uint32_t> entries_;
  MapCell *cell_ = nullptr;
  Widest<const Ranged *, rules_named_a_block, width_of> best_;
};

// Each cell's rules behind what changed in it: those of LIST that let in
// what of RANGES lies in the cell, each once.
void name_rules_of_change(const RuleList &list, bool of_old,
                          const std::vector<Range> &ranges, Map *map) {
  const std::vector<Ranged> &order = list.in_range_order();
  RuleTable table(list, of_old, map);
  std::vector<std::uint32_t> offered_to(list.size(), UINT32_MAX);
  std::size_t next = 0;
  std::vector<const Ranged *> open;  // nested, as CIDR blocks are
  each_piece(
      map->grid, ranges,
      [&](std::uint32_t cell, std::uint64_t at, std::uint64_t end) {
        const auto offer = [&](const Ranged &rule) {
          if (rule.last() < at || offered_to[rule.rule()] == cell) return;
          offered_to[rule.rule()] = cell;
          table.offer(&map->cells[cell], rule);
        };
        for (; next < order.size() && order[next].first() <= end; ++next) {
          while (!open.empty() && open.back()->last() < order[next].first()) {
            open.pop_back();
          }
          open.push_back(&order[next]);
          offer(order[next]);
        }
        while (!open.empty() && open.back()->last() < at) open.pop_back();
        for (const Ranged *rule : open) offer(*rule);
      });
  table.finish();
}

// The first rule of length 0 of LIST; of a list kept as its ranges, among
// the rules that it kept whole, as each rule of length 0 is.
RuleName everything_of(const RuleList *list) {
  if (list == nullptr || !list->any_all_texts()) return {};
  if (list->ranges_only) {
    return list->suspects != nullptr ? everything_of(list->suspects.get())
                                     : RuleName{};
  }
  return {list->place(list->first_all_texts),
          list->text(list->first_all_texts)};
}

}  // namespace

CellNamer::CellNamer(const MapGrid &grid)
    : grid_(grid), narrow_(grid.cells()), wide_starts_(grid.cells() + 1) {}

void CellNamer::allowing(const Explanation &explained, Place place,
                         std::string_view text) {
  const Block block{explained.first, explained.length};
  if (block.last() < grid_.network || block.network > grid_.last()) return;
  if (within_++ < page_rules) {
    first_.push_back(
        {block, place, std::string(text.substr(0, shown_of_a_rule))});
  }
  if (block.length >= grid_.cell_length) {
    ++narrow_[(block.network - grid_.network) / grid_.cell_size()];
    return;
  }
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  grid_.cells_of(block, &first, &count);
  ++wide_starts_[first];
  --wide_starts_[first + count];
}

void CellNamer::name(Map *map) const {
  for (const Kept &rule : first_) {
    map->answers.first_rules.push_back(
        rule_of(rule.place, rule.text, rule.block, false));
  }
  map->answers.all_rules = within_ <= page_rules;
  std::int64_t wide = 0;
  for (std::uint32_t c = 0; c < narrow_.size(); ++c) {
    wide += wide_starts_[c];
    map->cells[c].rule_count = narrow_[c] + static_cast<std::uint64_t>(wide);
  }
}

namespace {

// RANGES, what a side allows within the map, where the page has room.
void keep_ranges(const std::vector<Range> &ranges, MapAnswers *answers) {
  answers->with_ranges = ranges.size() <= page_ranges;
  if (answers->with_ranges) answers->allowed = ranges;
}

// The first rules of LIST that allow within the map, in its order.
void keep_first_rules(const MapGrid &grid, const RuleList &list, bool of_old,
                      MapAnswers *answers) {
  std::uint64_t within = 0;
  for (std::size_t rule = 0; rule < list.size(); ++rule) {
    const Record &record = list.records[rule];
    if (!record.has(Record::allows)) continue;
    const Block block{record.first, record.length};
    if (block.last() < grid.network || block.network > grid.last()) continue;
    if (within++ == page_rules) break;
    std::string text = list.text(rule);
    if (text.size() > shown_of_a_rule) text.resize(shown_of_a_rule);
    answers->first_rules.push_back(
        rule_of(list.place(rule), std::move(text), block, of_old));
  }
  answers->all_rules = within <= page_rules;
}

// The first page_blocks blocks of RANGES.
std::vector<Block> first_blocks(const std::vector<Range> &ranges) {
  std::vector<Block> blocks;
  each_block(ranges, [&](const Block &block) {
    if (blocks.size() < page_blocks) blocks.push_back(block);
  });
  return blocks;
}

// What the old side of a change allows: what the new side does, but what
// the change let in, and with what it shut out.
std::vector<Range> before_change(const std::vector<Range> &allowed,
                                 const std::vector<Range> &added,
                                 const std::vector<Range> &removed) {
  const std::vector<Range> kept = difference(allowed, added);
  std::vector<Range> both(kept.size() + removed.size());
  std::merge(kept.begin(), kept.end(), removed.begin(), removed.end(),
             both.begin());
  std::vector<Range> old;
  for (const Range &range : both) add_merged(&old, range);
  return old;
}

}  // namespace

Map map_of(const MapGrid &grid, const std::vector<Range> &allowed,
           const std::vector<std::uint32_t> &sources, const RuleList *list,
           const CellNamer *names) {
  Map map;
  map.grid = grid;
  map.sources = sources;
  map.cells = placed_cells(grid);
  const std::vector<Range> inside = within(allowed, grid.network, grid.last());
  add_counts(grid, inside, &MapCell::allowed, &map.cells);
  for (MapCell &cell : map.cells) cell.shown = class_of_list(grid, cell);
  add_shapes(inside, CellClass::all, &map);
  add_labels(&map);
  map.allowed = count_blocks(inside);
  if (list != nullptr) {
    map.allows_everything = list->any_all_texts();
    map.everything_by = everything_of(list);
  }
  if (names != nullptr) {
    map.with_rules = true;
    names->name(&map);
    keep_ranges(inside, &map.answers);
  }
  return map;
}

Map map_of_change(const MapGrid &grid, const RuleList &older,
                  const RuleList &newer, const std::vector<Range> &allowed,
                  const std::vector<Range> &added,
                  const std::vector<Range> &removed) {
  Map map;
  map.of_change = true;
  map.grid = grid;
  map.sources = newer.sources;
  map.old_sources = older.sources;
  map.cells = placed_cells(grid);
  const std::uint32_t last = grid.last();
  const std::vector<Range> added_inside = within(added, grid.network, last);
  const std::vector<Range> removed_inside = within(removed, grid.network, last);
  const std::vector<Range> allowed_inside = within(allowed, grid.network, last);
  add_counts(grid, allowed_inside, &MapCell::allowed, &map.cells);
  add_counts(grid, added_inside, &MapCell::added, &map.cells);
  add_counts(grid, removed_inside, &MapCell::removed, &map.cells);
  for (MapCell &cell : map.cells) cell.shown = class_of_change(cell);
  add_shapes(added_inside, CellClass::lets_in, &map);
  add_shapes(removed_inside, CellClass::shuts_out, &map);
  add_labels(&map);
  map.added = count_blocks(added_inside);
  map.removed = count_blocks(removed_inside);
  map.added_blocks = first_blocks(added_inside);
  map.removed_blocks = first_blocks(removed_inside);
  map.allows_everything = newer.any_all_texts();
  map.everything_by = everything_of(&newer);
  map.old_allows_everything = older.any_all_texts();
  map.old_everything_by = everything_of(&older);
  map.with_rules = true;
  name_rules_of_change(newer, false, added_inside, &map);
  name_rules_of_change(older, true, removed_inside, &map);
  keep_first_rules(grid, newer, false, &map.answers);
  keep_ranges(allowed_inside, &map.answers);
  keep_first_rules(grid, older, true, &map.old_answers);
  keep_ranges(before_change(allowed_inside, added_inside, removed_inside),
              &map.old_answers);
  return map;
}

}  // namespace netmask_check
