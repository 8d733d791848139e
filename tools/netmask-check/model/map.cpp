#include "map.h"

#include <algorithm>
#include <utility>

namespace netmask_check {
namespace {

// Hilbert's curve through a square of SIDE cells a side, a power of 2: the
// column and row of its D-th cell. Each quarter is the curve of half the
// side, turned so that it ends beside where the next one starts.
void hilbert_place(int side, std::uint32_t d, int *x, int *y) {
  *x = 0;
  *y = 0;
  for (int s = 1; s < side; s *= 2) {
    const int rx = static_cast<int>(1 & (d / 2));
    const int ry = static_cast<int>(1 & (d ^ static_cast<std::uint32_t>(rx)));
    if (ry == 0) {
      if (rx == 1) {
        *x = s - 1 - *x;
        *y = s - 1 - *y;
      }
      std::swap(*x, *y);
    }
    *x += s * rx;
    *y += s * ry;
    d /= 4;
  }
}

}  // namespace

MapGrid MapGrid::of(std::uint32_t network, int length) {
  MapGrid grid;
  grid.network = network;
  grid.length = length;
  grid.cell_length = std::min(length + 16, 32);
  grid.bits = grid.cell_length - length;
  grid.side = 1 << (grid.bits / 2);
  grid.squares = grid.bits % 2 == 0 ? 1 : 2;
  return grid;
}

void MapGrid::cells_of(const Block &block, std::uint32_t *first,
                       std::uint32_t *count) const {
  if (block.length <= length) {
    *first = 0;
    *count = cells();
    return;
  }
  *first = static_cast<std::uint32_t>((block.network - network) / cell_size());
  *count = std::uint32_t{1} << (cell_length - block.length);
}

void MapGrid::place(std::uint32_t cell, int *x, int *y) const {
  const std::uint32_t per_square =
      static_cast<std::uint32_t>(side) * static_cast<std::uint32_t>(side);
  hilbert_place(side, cell % per_square, x, y);
  *x += static_cast<int>(cell / per_square) * side;
}

}  // namespace netmask_check
