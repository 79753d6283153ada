// Mirrors every control's value, and the note the fill leaves, into the
// page's title, where the test reads them (xdotool getwindowname).
const show = () => {
  const values = [...document.querySelectorAll("input, select, textarea")].map((e) =>
    e.type === "radio" || e.type === "checkbox" ? (e.checked ? e.value : "") : e.value);
  const note = document.getElementById("pirum-fill-note");
  // "form" and the page's query: a test tells this load from the one before.
  const title = ["form" + location.search, ...values, note ? note.textContent : "-"].join("|");
  if (document.title !== title) document.title = title;
};
for (const e of ["input", "change"]) document.addEventListener(e, show);
new MutationObserver(show).observe(document.body, { childList: true });
// Numbered choices for the date selects: <select data-from="1900" data-to="2027">.
for (const s of document.querySelectorAll("select[data-from]")) {
  for (let n = +s.dataset.from; n <= +s.dataset.to; ++n) s.add(new Option(n + (s.dataset.suffix || ""), n));
}
show();
