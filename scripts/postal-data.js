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
//
// Town areas are kept as a user writes them in an address: Japan Post's
// notes are dropped, and the few that the package leaves empty come from
// scripts/postal-data-restored.tsv (see there).
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");

const [jsonDir, output] = process.argv.slice(2);
if (!output) throw new Error("usage: postal-data.js JSON-DIR OUT");

// The town areas of one KEN_ALL town-area text, as a user writes them.
function townAreas(city, town) {
    // "Xの次に番地がくる場合", "Xの次に６６４番地以降がくる場合": the address
    // goes on after X, which is the town area unless it is the municipality.
    const next = town.match(/^(.*)の次に.*がくる場合/);
    if (next) return [city.endsWith(next[1]) ? "" : next[1]];
    if (town === "以下に掲載がない場合") return [""];
    // "種市第８地割～第１４地割（…）": the 地割 is written with the block number.
    town = town.replace(/第[０-９]+地割[～〜].*$/, "");
    // A note in parentheses at the end names parts or exceptions.
    town = town.replace(/（[^（）]*）$/, "");
    // "甲、乙": each is a town area of its own.
    return town.split("、");
}
// A business code's street without the post-office box or poste restante
// note that follows it.
const streetOf = street => street.replace(/（[^（）]*(私書箱|郵便局留)[^（）]*）/g, "");

const restored = new Map();
for (const line of fs.readFileSync(path.join(__dirname, "postal-data-restored.tsv"), "utf8").split("\n")) {
    if (!line || line.startsWith("#")) continue;
    const [code, city, town] = line.split("\t");
    restored.set(Number(code), { city, town, used: false });
}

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
        const number = Number(code.slice(1));
        const fix = restored.get(number);
        let towns = townAreas(city, town);
        if (fix && fix.city === city && town === "" && street === "") {
            towns = townAreas(city, fix.town);
            fix.used = true;
        }
        for (const t of towns)
            records.push({ code: number, pref, city, town: t + streetOf(street) });
    }
}
if (!date) throw new Error("no data date in 000.json");
for (const [code, fix] of restored)
    if (!fix.used) throw new Error(`${code}: the package has its town area now; drop it from postal-data-restored.tsv`);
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
