// netmask-check's maps, looked at as a person looks at them: in a real
// browser, Debian's chromium, driven through its DevTools protocol by
// playwright-core, which downloads no browser of its own.
//   node tests/browser/map_test.cjs NETMASK_CHECK
// PLAYWRIGHT_CORE names the installed playwright-core, and CHROMIUM the
// browser (chromium on the PATH by default). Prints "N passed, N failed".
"use strict";
const assert = require("assert");
const childProcess = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { chromium } = require(process.env.PLAYWRIGHT_CORE || "playwright-core");

const tool = path.resolve(process.argv[2]);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "netmask-map-"));

// The curve, computed apart from the tool: quadrant by quadrant, the
// first turned on its diagonal, the last on the other one.
function hilbert(order, d) {
  if (order === 0) return [0, 0];
  const quarter = Math.pow(4, order - 1);
  const half = Math.pow(2, order - 1);
  const [x, y] = hilbert(order - 1, d % quarter);
  switch (Math.floor(d / quarter)) {
    case 0: return [y, x];
    case 1: return [x, y + half];
    case 2: return [x + half, y + half];
    default: return [2 * half - 1 - y, half - 1 - x];
  }
}

// The pixel at the middle of the cell of ADDRESS on a map of the whole
// space, 3 pixels a cell of /16.
function middleOf(address) {
  const bytes = address.split(".").map(Number);
  const [x, y] = hilbert(8, bytes[0] * 256 + bytes[1]);
  return [3 * x + 1, 3 * y + 1];
}

function write(name, text) {
  const file = path.join(work, name);
  fs.writeFileSync(file, text);
  return file;
}

function run(args) {
  const done = childProcess.spawnSync(tool, args,
                                      { cwd: work, maxBuffer: 1 << 28 });
  assert.ok(done.status === 0 || done.status === 1 || done.status === 2,
            "netmask-check " + args.join(" ") + ": " + done.stderr);
  return done.stdout;
}

function draw(format, args) {
  const out = path.join(work, "map-" + draws++ + "." + format);
  fs.writeFileSync(out, run(["--format=" + format].concat(args)));
  return out;
}
let draws = 0;

const shades = {
  all: [0x1f, 0x4e, 0x79],
  // Of a cell of /16: up to 16 addresses, 256, 4096, and more.
  someLeast: [0xcb, 0xdc, 0xee],
  someLittle: [0x99, 0xb8, 0xda],
  somePart: [0x6e, 0x95, 0xc4],
  someMost: [0x43, 0x71, 0x9f],
  none: [0xff, 0xff, 0xff],
  unchanged: [0xd9, 0xd9, 0xd9],
};

const tests = [];
function test(name, body) { tests.push({ name, body }); }

let browser;
// A page that records every request and every error it makes.
async function open(file) {
  const page = await browser.newPage({ viewport: { width: 1300, height: 1100 } });
  page.requests = [];
  page.errors = [];
  page.on("request", (request) => page.requests.push(request.url()));
  page.on("console", (message) => {
    if (message.type() === "error") page.errors.push(message.text());
  });
  page.on("pageerror", (error) => page.errors.push(String(error)));
  await page.goto("file://" + file);
  return page;
}

// The colours at POINTS of a screenshot of FILE, read by the browser's own
// PNG decoder from the screenshot's bytes.
async function pixels(file, points) {
  const page = await open(file);
  const shot = await page.screenshot({ fullPage: true });
  await page.close();
  return coloursOf(shot, points);
}

// The colours at POINTS of the image PNG, a buffer of its bytes, as the
// browser's own PNG decoder reads it.
async function coloursOf(png, points) {
  const reader = await browser.newPage();
  const colours = await reader.evaluate(async ({ png, points }) => {
    const image = new Image();
    image.src = "data:image/png;base64," + png;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    return points.map(([x, y]) => Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3)));
  }, { png: png.toString("base64"), points });
  await reader.close();
  return colours;
}

test("the SVG shades the cells where the curve puts them", async () => {
  const with10 = write("with10.rules", "10/8\n192.168.1.0/24\n8.8/16\n");
  const without10 = write("without10.rules", "172.16/12\n");
  const points = [middleOf("10.0.0.0"), middleOf("10.255.0.0"),
                  middleOf("192.168.0.0"), middleOf("8.8.0.0"),
                  middleOf("11.0.0.0"), middleOf("8.9.0.0")];
  assert.deepStrictEqual(await pixels(draw("svg", ["-f", with10]), points),
                         [shades.all, shades.all, shades.someLittle, shades.all,
                          shades.none, shades.none]);
  assert.deepStrictEqual(
      await pixels(draw("svg", ["-f", without10]), points.slice(0, 2)),
      [shades.none, shades.none]);
});

test("no label hides a cell", async () => {
  // Every other /16: a checkerboard of 32768 cells, under every label.
  let rules = "";
  const allowed = [];
  for (let a = 0; a < 256; ++a) {
    for (let b = 0; b < 256; b += 2) {
      rules += a + "." + b + "/16\n";
      allowed.push(middleOf(a + "." + b + ".0.0"));
    }
  }
  const board = write("board.rules", rules);
  const colours = await pixels(draw("svg", ["-f", board]), allowed);
  const hidden = colours.filter((c) => String(c) !== String(shades.all));
  assert.strictEqual(hidden.length, 0, hidden.length + " cells hidden");
  // 161.130/16 and 171.114/16 alone, where labels lay over them.
  const alone = write("alone.rules", "161.130/16\n171.114/16\n");
  assert.deepStrictEqual(
      await pixels(draw("svg", ["-f", alone]),
                   [middleOf("161.130.0.0"), middleOf("171.114.0.0")]),
      [shades.all, shades.all]);
});

test("a cell partly allowed is shaded by its share, each step apart in grey",
     async () => {
  // 1, 17, 257 and 4097 addresses of a /16 each.
  const shares = write("shares.rules",
      "20.0.0.1\n21.0.0.0/28\n21.0.0.16\n22.0.0.0/24\n22.0.1.0\n" +
      "23.0.0.0/20\n23.0.16.0\n");
  const steps = [shades.none, shades.someLeast, shades.someLittle,
                 shades.somePart, shades.someMost, shades.all];
  assert.deepStrictEqual(
      await pixels(draw("svg", ["-f", shares]),
                   ["20.0.0.0", "21.0.0.0", "22.0.0.0", "23.0.0.0"].map(middleOf)),
      steps.slice(1, 5));
  const luma = ([r, g, b]) => 0.2126 * r + 0.7152 * g + 0.0722 * b;
  for (let i = 1; i < steps.length; ++i) {
    assert.ok(luma(steps[i - 1]) - luma(steps[i]) >= 30, String(steps[i]));
  }
});

// What the browser's XML parser says of TEXT: "" where it is well formed.
async function xmlError(text) {
  const page = await browser.newPage();
  const error = await page.evaluate((svg) => {
    const parsed = new DOMParser().parseFromString(svg, "image/svg+xml");
    const failure = parsed.querySelector("parsererror");
    return failure ? failure.textContent : "";
  }, text);
  await page.close();
  return error;
}

test("the SVG is XML, and the same bytes from run to run", async () => {
  const rules = write("xml.rules", "10/8\n1.2.3.4\n");
  const first = fs.readFileSync(draw("svg", ["-f", rules]));
  const second = fs.readFileSync(draw("svg", ["-f", rules]));
  assert.ok(first.equals(second));
  assert.strictEqual(await xmlError(first.toString("utf8")), "");
});

test("a zoom draws a network in finer cells", async () => {
  const rules = write("zoom.rules", "10.1.0.0/16\n");
  // In 10/8 as cells of /24, 10.1/16 is the second block of 256 cells.
  const cell = 256 + 7;
  const [x, y] = hilbert(8, cell);
  const [outside] = hilbert(8, 512);
  assert.deepStrictEqual(
      await pixels(draw("svg", ["--map=10/8", "-f", rules]),
                   [[3 * x + 1, 3 * y + 1], [3 * outside + 1, 3 * hilbert(8, 512)[1] + 1]]),
      [shades.all, shades.none]);
});

test("pointing at 10/8 shows its range and its rule, and asks for nothing",
     async () => {
  const rules = write("point.rules", "# who may\n10/8\n192.168.1.0/24\n");
  const file = draw("html", ["-f", rules]);
  const page = await open(file);
  const [px, py] = middleOf("10.3.0.0");
  const box = await page.locator("#map").boundingBox();
  await page.mouse.move(box.x + px, box.y + py);
  const shown = await page.locator("#cell").innerText();
  assert.match(shown, /10\.3\.0\.0\/16: 10\.3\.0\.0 to 10\.3\.255\.255/);
  assert.match(shown, /point\.rules:2 `10\/8'/);
  assert.match(shown, /allowed: 65536 of 65536 addresses \(100%\)/);
  // The keyboard moves from there.
  await page.locator("#map").focus();
  await page.keyboard.press("ArrowDown");
  assert.match(await page.locator("#cell").innerText(), /^[0-9.]+\/16:/);
  // The box answers for an address.
  await page.locator("#address").fill("192.168.1.9");
  await page.locator("#ask button").click();
  assert.match(await page.locator("#answer").innerText(),
               /192\.168\.1\.9: allowed by \S*point\.rules:3 `192\.168\.1\.0\/24'/);
  await page.locator("#address").fill("192.168.2.9");
  await page.locator("#ask button").click();
  assert.match(await page.locator("#answer").innerText(), /no rule allows it/);
  assert.deepStrictEqual(page.requests, ["file://" + file]);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test("a change's page tells what it lets in, and by which rule", async () => {
  const older = write("old.rules", "10/8\n172.16.1.0/24\n");
  const newer = write("new.rules", "10/8\n11/8\n");
  const file = draw("html", ["--diff", older, newer]);
  const page = await open(file);
  const box = await page.locator("#map").boundingBox();
  const [px, py] = middleOf("11.0.0.0");
  await page.mouse.move(box.x + px, box.y + py);
  const shown = await page.locator("#cell").innerText();
  assert.match(shown, /lets in 65536 of 65536/);
  assert.match(shown, /new\.rules:2 `11\/8' \(new\)/);
  const [ox, oy] = middleOf("172.16.0.0");
  await page.mouse.move(box.x + ox, box.y + oy);
  assert.match(await page.locator("#cell").innerText(),
               /old\.rules:2 `172\.16\.1\.0\/24' \(old\)/);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
  const [unchanged] = await pixels(draw("svg", ["--diff", older, newer]),
                                   [middleOf("10.9.0.0")]);
  assert.deepStrictEqual(unchanged, shades.unchanged);
});

// The colours at POINTS of FILE as chromium prints it, on a page of its
// size at 96 dots an inch, rasterised by poppler's pdftoppm: a point is a
// CSS pixel.
async function printed(file, points) {
  const page = await open(file);
  const size = await page.evaluate(() => {
    const box = document.documentElement.getBoundingClientRect();
    return { width: Math.ceil(box.width), height: Math.ceil(box.height) };
  });
  const pdf = path.join(work, "printed-" + draws++ + ".pdf");
  await page.pdf({ path: pdf, width: size.width + "px",
                   height: size.height + "px", printBackground: true,
                   margin: { top: 0, right: 0, bottom: 0, left: 0 } });
  await page.close();
  const done = childProcess.spawnSync(
      "pdftoppm", ["-r", "96", "-singlefile", "-png", pdf, pdf]);
  assert.strictEqual(done.status, 0, String(done.stderr));
  return coloursOf(fs.readFileSync(pdf + ".png"), points);
}

test("a printed map keeps its single cells", async () => {
  const office = write("office.rules", "10.1/16\n8.8.8.8\n10.128.5/24\n");
  const points = [middleOf("10.1.0.0"), middleOf("8.8.0.0"),
                  middleOf("10.128.0.0"), middleOf("10.2.0.0")];
  assert.deepStrictEqual(await printed(draw("svg", ["-f", office]), points),
                         [shades.all, shades.someLeast, shades.someLittle,
                          shades.none]);
  const older = write("print-old.rules", "10/8\n");
  const newer = write("print-new.rules", "10/8\n11.1/16\n");
  const [unchanged] = await printed(draw("svg", ["--diff", older, newer]),
                                    [middleOf("10.9.0.0")]);
  assert.deepStrictEqual(unchanged, shades.unchanged);
  // The page prints its map, without the form.
  const page = await open(draw("html", ["-f", office]));
  await page.emulateMedia({ media: "print" });
  assert.strictEqual(await page.locator("#ask").isVisible(), false);
  assert.strictEqual(await page.locator("#map").isVisible(), true);
  await page.close();
});

test("the picture says what it shows, in visible text", async () => {
  const broken = write("broken.rules", "10/8\n172.16/0junk\n");
  const page = await open(draw("svg", ["-f", broken]));
  const seen = (await page.locator("svg > g text").allTextContents()).join("\n");
  assert.match(seen, /netmask-check: what \S*broken\.rules allows/);
  assert.match(seen, /A rule of length 0, \S*broken\.rules:2 `172\.16\/0junk', lets every address in/);
  assert.match(seen, /The list has 1 error, which no map shows/);
  await page.close();
  const clean = write("clean.rules", "10/8\n");
  const change = await open(draw("svg", ["--diff", clean, broken]));
  assert.match(
      (await change.locator("svg > g text").allTextContents()).join("\n"),
      /The change brings 1 error, which no map shows/);
  await change.close();
  const zoom = await open(draw("html", ["--map=10/8", "-f", broken]));
  assert.match(await zoom.locator("h1").innerText(), /allows within 10\.0\.0\.0\/8$/);
  await zoom.close();
});

test("on a phone the page's legend reads at the page's own size", async () => {
  const rules = write("phone.rules", "10/8\n192.168/16\n");
  const file = draw("html", ["-f", rules]);
  const page = await browser.newPage({ viewport: { width: 390, height: 844 },
                                       deviceScaleFactor: 3, isMobile: true });
  await page.goto("file://" + file);
  const sizes = await page.$$eval("#legend li, #legend ~ p", (items) =>
      items.map((item) => parseFloat(getComputedStyle(item).fontSize)));
  assert.ok(sizes.length >= 4, String(sizes));
  assert.ok(sizes.every((size) => size >= 14), String(sizes));
  // The map's own legend is not drawn small in its picture.
  assert.strictEqual(await page.locator("#map text.heading").count(), 0);
  await page.close();
});

// The top left pixel of the /8 of FIRST_BYTE on a map of the whole space.
function cornerOf(firstByte) {
  const [x, y] = hilbert(8, firstByte * 256);
  // The /8's 16 by 16 cells start at a multiple of 16 in both.
  return [48 * Math.floor(x / 16), 48 * Math.floor(y / 16)];
}

test("a small change is marked, listed, and its kinds apart in grey",
     async () => {
  let older = "10/8\n12/8\n";
  let newer = "10/8\n11/8\n";
  for (let i = 0; i < 20; ++i) older += "172.16." + 2 * i + ".0/24\n";
  for (let x = 0; x < 256; ++x) {
    older += "200." + x + ".0.0/17\n";
    newer += "200." + x + ".128.0/17\n";
  }
  const oldFile = write("small-old.rules", older);
  const newFile = write("small-new.rules", newer);
  const svg = draw("svg", ["--diff", oldFile, newFile]);
  // A ring about the one cell of 172.16/16, wider than the cell.
  const [cx, cy] = middleOf("172.16.0.0");
  const [ring, inside] = await pixels(svg, [[cx + 6, cy], [cx + 3, cy]]);
  // Drawn smoothly, the ring's pixel is near its colour, not the page's.
  assert.ok([0x00, 0x72, 0xb2].every((v, i) => Math.abs(v - ring[i]) < 48),
            String(ring));
  assert.deepStrictEqual(inside, shades.none);
  // Each kind's squares, averaged in grey, stand apart.
  const luma = ([r, g, b]) => 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const average = async (firstByte) => {
    const [x0, y0] = cornerOf(firstByte);
    const points = [];
    for (let y = 2; y < 46; ++y) {
      for (let x = 2; x < 46; ++x) points.push([x0 + x, y0 + y]);
    }
    const colours = await pixels(svg, points);
    return colours.reduce((sum, c) => sum + luma(c), 0) / colours.length;
  };
  const letsIn = await average(11);
  const shutsOut = await average(12);
  const bothWays = await average(200);
  assert.ok(Math.abs(letsIn - shutsOut) >= 25, letsIn + " " + shutsOut);
  assert.ok(Math.abs(shutsOut - bothWays) >= 25, shutsOut + " " + bothWays);
  assert.ok(Math.abs(letsIn - bothWays) >= 25, letsIn + " " + bothWays);
  // The page lists the changed blocks; pointing at one shows its cell.
  const page = await open(draw("html", ["--diff", oldFile, newFile]));
  const items = page.locator(".changes li");
  assert.ok((await items.count()) >= 21);
  await page.locator(".changes li", { hasText: "- 172.16.14.0/24" }).hover();
  assert.match(await page.locator("#cell").innerText(), /^172\.16\.0\.0\/16:/);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

// The box's answer for each of ADDRESSES on the page of FILE.
async function answers(file, addresses) {
  const page = await open(file);
  const said = [];
  for (const address of addresses) {
    await page.locator("#address").fill(address);
    await page.locator("#ask button").click();
    said.push(await page.locator("#answer").innerText());
  }
  assert.deepStrictEqual(page.errors, []);
  await page.close();
  return said;
}

test("a change's box answers from both sides", async () => {
  const wide = write("wide.rules", "10.0.0.0/16\n");
  const narrow = write("narrow.rules", "10.0.0.0/17\n");
  const asked = ["10.0.0.1", "10.0.128.1", "11.0.0.1"];
  const [both, shut, neither] =
      await answers(draw("html", ["--diff", wide, narrow]), asked);
  assert.match(both, /^10\.0\.0\.1: allowed on both sides: allowed by \S*wide\.rules:1 `10\.0\.0\.0\/16' \(old\), and allowed by \S*narrow\.rules:1 `10\.0\.0\.0\/17' \(new\)$/);
  assert.match(shut, /^10\.0\.128\.1: the change shuts it out: it was allowed by \S*wide\.rules:1 `10\.0\.0\.0\/16' \(old\), and no rule of the new side allows it$/);
  assert.strictEqual(neither, "11.0.0.1: denied on both sides");
  const [still, letIn] =
      await answers(draw("html", ["--diff", narrow, wide]), asked.slice(0, 2));
  assert.match(still, /^10\.0\.0\.1: allowed on both sides/);
  assert.match(letIn, /^10\.0\.128\.1: the change lets it in: allowed by \S*wide\.rules:1 `10\.0\.0\.0\/16' \(new\), which the old side denied$/);
});

test("the box answers a crowded cell by its rules, and says what it can't tell",
     async () => {
  const crowded = write("crowded.rules",
      "192.168.1.0/24\n192.168.2.0/24\n192.168.3.0/24\n192.168.4.0/24\n");
  const [denied, allowed] = await answers(draw("html", ["-f", crowded]),
                                          ["192.168.50.1", "192.168.4.7"]);
  assert.strictEqual(denied, "192.168.50.1: no rule allows it");
  assert.match(allowed, /^192\.168\.4\.7: allowed by \S*crowded\.rules:4 `192\.168\.4\.0\/24'$/);
  // Every other address of 10.0/16 and on: more rules than the page keeps,
  // whose ranges it keeps.
  let hosts = "";
  for (let i = 0; i < 12000; ++i) {
    hosts += "10.0." + Math.floor(2 * i / 256) + "." + (2 * i % 256) + "\n";
  }
  const many = write("many.rules", hosts);
  const [first, later, between] = await answers(
      draw("html", ["-f", many]), ["10.0.0.2", "10.0.90.0", "10.0.90.1"]);
  assert.match(first, /^10\.0\.0\.2: allowed by \S*many\.rules:2 `10\.0\.0\.2'$/);
  assert.strictEqual(later, "10.0.90.0: allowed by a rule that this page does " +
                     "not keep; netmask-check -a 10.0.90.0 names it");
  assert.strictEqual(between, "10.0.90.1: no rule allows it");
  // And more ranges than it keeps: a cell partly allowed can't be told.
  for (let i = 12000; i < 70000; ++i) {
    hosts += "10." + Math.floor(2 * i / 65536) + "." +
             Math.floor(2 * i / 256) % 256 + "." + (2 * i % 256) + "\n";
  }
  const more = write("more.rules", hosts);
  const [told, untold, outside] = await answers(
      draw("html", ["-f", more]), ["10.0.0.2", "10.1.90.1", "11.0.0.1"]);
  assert.match(told, /^10\.0\.0\.2: allowed by /);
  assert.strictEqual(untold, "10.1.90.1: this page can't tell; " +
                     "netmask-check -a 10.1.90.1 answers it");
  assert.strictEqual(outside, "11.0.0.1: no rule allows it");
});

test("hostile texts and names reach the page as text, and run no script",
     async () => {
  const name = "<script>x'\"&\u00e9.rules";
  const rules = write(name,
      "10.0.0.0/8 <script>window.pwned=1</script>\n" +
      "10.1.0.0/16 \"><img src=x onerror=window.pwned=2>\n" +
      "10.2.0.0/16 a&b\u00e9\xff\n");
  for (const format of ["html", "svg"]) {
    const file = draw(format, ["-f", rules]);
    const page = await open(file);
    if (format === "html") {
      const box = await page.locator("#map").boundingBox();
      const [px, py] = middleOf("10.1.0.0");
      await page.mouse.move(box.x + px, box.y + py);
      const shown = await page.locator("#cell").innerText();
      assert.ok(shown.includes("<script>window.pwned=1</script>"), shown);
      assert.ok(shown.includes("\"><img src=x onerror=window.pwned=2>"), shown);
      assert.ok(shown.includes("<script>x"), shown);
      assert.strictEqual(await page.locator("img").count(), 0);
      assert.strictEqual(await page.locator("script").count(), 2);
    }
    if (format === "svg") {
      assert.strictEqual(await xmlError(fs.readFileSync(file, "utf8")), "");
      assert.ok((await page.locator("title").first().textContent()).includes("<script>x"));
    }
    assert.strictEqual(await page.evaluate(() => window.pwned), undefined);
    assert.deepStrictEqual(page.errors, [], format);
    await page.close();
  }
});

test("the page quotes files and rules as the text report does",
     async () => {
  const rules = write("n:5", "10.0.0.0/8\n13.0.0.0/8 a:7: error: z\n");
  const page = await open(draw("html", ["-f", rules]));
  const box = await page.locator("#map").boundingBox();
  const [px, py] = middleOf("13.1.0.0");
  await page.mouse.move(box.x + px, box.y + py);
  const shown = await page.locator("#cell").innerText();
  assert.ok(shown.includes("n\\x3a5"), shown);
  assert.ok(shown.includes("`13.0.0.0/8 a\\x3a7: error: z'"), shown);
  assert.ok(!shown.includes("a:7"), shown);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

(async () => {
  const executablePath = process.env.CHROMIUM ||
      childProcess.execSync("command -v chromium", { shell: "/bin/sh" }).toString().trim();
  browser = await chromium.launch({
    executablePath,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update",
           "--disable-sync"],
  });
  let passed = 0;
  let failed = 0;
  for (const { name, body } of tests) {
    try {
      await body();
      ++passed;
      console.log("ok: " + name);
    } catch (error) {
      ++failed;
      console.log("FAILED: " + name + "\n" + (error && error.stack));
    }
  }
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
  console.log(passed + " passed, " + failed + " failed");
  process.exit(failed === 0 ? 0 : 1);
})();
