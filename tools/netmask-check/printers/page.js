// What netmask-check's map page does with the map: it finds the cell under
// the pointer, or the one the arrow keys move to, and shows what the data
// says of it; it answers an address from what each side allows, by the
// first rules that the page keeps. Texts are set as text. Embedded in the page at build time; the page's data block gives it
// the map's size and cells.
(function () {
  "use strict";
  var data = JSON.parse(document.getElementById("data").textContent);
  var svg = document.getElementById("map");
  var box = svg.viewBox.baseVal;
  var cellPx = data.pixels / data.width;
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
  // The rules that CELL names, each with where it lies. Of a list, the
  // widest of the rules that the page keeps which allow some of the cell,
  // the earliest first of one width; of a change, those behind it, named
  // by the map, a rule within one cell held by where it starts in it.
  function rulesOf(cell) {
    if (!data.change) return keptRulesOf(cell);
    var rules = [];
    for (var i = 0; i < data.rulesACell; ++i) {
      var r = data.cellRules[data.rulesACell * cell + i];
      if (r < 0) continue;
      var length = data.rules[4 * r + 3];
      var network = data.rules[4 * r + 2];
      if (length >= data.cellLength) network += data.network + cell * cellSize;
      rules.push({ source: data.rules[4 * r], line: data.rules[4 * r + 1],
                   network: network, length: length, text: data.texts[r] });
    }
    return rules;
  }
  function keptRulesOf(cell) {
    var first = data.network + cell * cellSize;
    var last = first + cellSize - 1;
    var side = data.answers;
    var found = [];
    for (var i = 0; 4 * i < side.rules.length; ++i) {
      var network = side.rules[4 * i + 2];
      var length = side.rules[4 * i + 3];
      if (network > last || network + Math.pow(2, 32 - length) - 1 < first) {
        continue;
      }
      found.push({ source: side.rules[4 * i], line: side.rules[4 * i + 1],
                   network: network, length: length, text: side.texts[i],
                   order: i });
    }
    found.sort(function (a, b) {
      return a.length - b.length || a.order - b.order;
    });
    return found.slice(0, data.rulesACell);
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
    var more = data.ruleCount[cell] - rules.length;
    if (rules.length === 0 && more === 0) {
      line(data.change ? "no rule changed it" : "no rule allows it");
      return;
    }
    if (rules.length === 0) {
      line(more + (more === 1 ? " rule allows" : " rules allow") +
           " some of it, past the first rules that this page keeps");
      return;
    }
    line(data.change ? "the rules behind the change:"
                     : "the rules that allow it:");
    rules.forEach(function (rule) { line(named(rule)); });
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

  // Whether RANGES, pairs of first and last addresses in order, hold VALUE.
  function inRanges(ranges, value) {
    var low = 0;
    var high = ranges.length / 2;
    while (low < high) {
      var middle = (low + high) >> 1;
      if (ranges[2 * middle + 1] < value) low = middle + 1; else high = middle;
    }
    return low < ranges.length / 2 && ranges[2 * low] <= value;
  }
  // What SIDE answers for VALUE, in CELL: allowed or not, and by which of
  // the first rules that the page keeps; or null where the page can't tell.
  function answerOf(side, value, cell, old) {
    for (var i = 0; 4 * i < side.rules.length; ++i) {
      var network = side.rules[4 * i + 2];
      var length = side.rules[4 * i + 3];
      if (length === 0 ||
          (value >= network && value < network + Math.pow(2, 32 - length))) {
        var source = side.rules[4 * i];
        return { allowed: true,
                 rule: { source: old ? -1 - source : source,
                         line: side.rules[4 * i + 1], network: network,
                         length: length, text: side.texts[i] } };
      }
    }
    if (side.all) return { allowed: false };
    if (side.ranges) return { allowed: inRanges(side.ranges, value) };
    var allowed = data.allowed[cell];
    if (old) allowed = allowed - data.added[cell] + data.removed[cell];
    if (allowed === 0) return { allowed: false };
    if (allowed === cellSize) return { allowed: true };
    return null;
  }
  function allowedBy(found) {
    return found.rule ? "allowed by " + named(found.rule)
                      : "allowed by a rule that this page does not keep";
  }
  function cantTell(text) {
    return "this page can't tell; netmask-check -a " + text + " answers it";
  }
  function listAnswer(text, found) {
    if (found === null) return cantTell(text);
    if (!found.allowed) return "no rule allows it";
    return allowedBy(found) +
           (found.rule ? "" : "; netmask-check -a " + text + " names it");
  }
  function changeAnswer(text, older, newer) {
    if (older === null || newer === null) return cantTell(text) + " on each side";
    if (!older.allowed && !newer.allowed) return "denied on both sides";
    if (older.allowed && newer.allowed) {
      return "allowed on both sides: " + allowedBy(older) + ", and " +
             allowedBy(newer);
    }
    if (newer.allowed) {
      return "the change lets it in: " + allowedBy(newer) +
             ", which the old side denied";
    }
    return "the change shuts it out: it was " + allowedBy(older) +
           ", and no rule of the new side allows it";
  }

  // A change's listed blocks show their first cell when pointed at or
  // focused.
  Array.prototype.forEach.call(document.querySelectorAll(".changes li"),
                               function (item) {
    function showBlock() {
      var first = +item.getAttribute("data-first");
      var at = data.at.indexOf(Math.floor((first - data.network) / cellSize));
      show(at % data.width, Math.floor(at / data.width));
    }
    item.addEventListener("pointerenter", showBlock);
    item.addEventListener("focus", showBlock);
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
    answer.textContent = text + ": " + (data.change
        ? changeAnswer(text, answerOf(data.oldAnswers, value, cell, true),
                       answerOf(data.answers, value, cell, false))
        : listAnswer(text, answerOf(data.answers, value, cell, false)));
    var at = data.at.indexOf(cell);
    show(at % data.width, Math.floor(at / data.width));
  });
}());
