// Turns the package's JSON files (one per first three digits, each record
// [code, prefecture, municipality, town area, street, business name, kana...])
// into the program's compact table. Run by scripts/postal-data.sh.
//
// The file: "PZIPDAT1", the data's date (10 ASCII bytes, YYYY-MM-DD), then one
// block compressed as Qt's qCompress writes it (big-endian length, zlib). The
// block, little-endian: record count N, area count A, string-pool size S;
// N codes (u32, ascending), N town offsets (u32), A areas (u32 prefecture
// offset, u32 municipality offset), N area indices (u16), S bytes of
// NUL-ended UTF-8 strings. A business code's town area carries its street.
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");

const [jsonDir, output] = process.argv.slice(2);
if (!output) throw new Error("usage: postal-data.js JSON-DIR OUT");

// 000.json holds the package's own record "_000info": "verX.Y DATE DATE", the
// later of the two being the day its data was taken from Japan Post.
let date;
const records = [];
for (const name of fs.readdirSync(jsonDir).filter(n => /^\d{3}\.json$/.test(n)).sort()) {
    const text = fs.readFileSync(path.join(jsonDir, name), "utf8");
    const list = JSON.parse(text.slice(text.indexOf("(") + 1, text.lastIndexOf(")")));
    for (const [code, pref, city, town, street] of list) {
        if (code === "_000info") date = city.split(" ").filter(w => /^\d{4}-\d\d-\d\d$/.test(w)).sort().pop();
        // Besides the codes, each file names its first three digits' area.
        if (name === "000.json" || /^_\d{3}$/.test(code)) continue;
        if (!/^_\d{7}$/.test(code)) throw new Error(`${name}: odd code ${code}`);
        records.push({ code: Number(code.slice(1)), pref, city, town: town + street });
    }
}
if (!date) throw new Error("no data date in 000.json");
// Ascending codes; records of one code keep the package's order.
records.sort((a, b) => a.code - b.code);
const seen = new Set();
const rows = records.filter(r => {
    const key = [r.code, r.pref, r.city, r.town].join("\t");
    return !seen.has(key) && seen.add(key);
});

const pool = [];
const offsets = new Map();
let poolSize = 0;
const str = s => {
    if (!offsets.has(s)) {
        const bytes = Buffer.from(s + "\0", "utf8");
        offsets.set(s, poolSize);
        pool.push(bytes);
        poolSize += bytes.length;
    }
    return offsets.get(s);
};
str("");
const areas = new Map();
const areaOf = r => {
    const key = r.pref + "\t" + r.city;
    if (!areas.has(key)) areas.set(key, [areas.size, str(r.pref), str(r.city)]);
    return areas.get(key)[0];
};
const areaIndex = rows.map(areaOf);
const townOffset = rows.map(r => str(r.town));
if (areas.size > 0xffff) throw new Error("too many areas");

const n = rows.length;
const block = Buffer.alloc(12 + n * 4 * 2 + areas.size * 8 + n * 2);
let at = 0;
const u32 = v => { block.writeUInt32LE(v, at); at += 4; };
u32(n); u32(areas.size); u32(poolSize);
rows.forEach(r => u32(r.code));
townOffset.forEach(u32);
for (const [, pref, city] of areas.values()) { u32(pref); u32(city); }
areaIndex.forEach(i => { block.writeUInt16LE(i, at); at += 2; });
const payload = Buffer.concat([block, ...pool]);

const length = Buffer.alloc(4);
length.writeUInt32BE(payload.length);
fs.writeFileSync(output, Buffer.concat([
    Buffer.from("PZIPDAT1" + date, "ascii"), length, zlib.deflateSync(payload, { level: 9 })]));
console.log(`${n} records, ${areas.size} areas, ${poolSize} bytes of text, ${payload.length} bytes unpacked`);
