// Reads the form the user is in and writes what Pirum answers. It reports
// what the page says of each field and sets values as a user would; which
// field wants what is decided in Pirum.
(() => {
  const FIELDS = "input, select, textarea";
  const text = (s) => (s || "").replace(/\s+/g, " ").trim().slice(0, 200);

  function ownText(node) {
    // A cell's or a term's text without the controls inside it.
    if (!node) return "";
    const copy = node.cloneNode(true);
    copy.querySelectorAll(FIELDS + ", script, style, option").forEach((e) => e.remove());
    return text(copy.textContent);
  }

  // What a user reads as the field's name: its <label>, its table header,
  // its <dt> or <legend>, or the text right before it.
  function labelOf(el) {
    if (el.type === "radio" || el.type === "checkbox") {
      const group = el.closest("fieldset");
      if (group && group.querySelector("legend")) return ownText(group.querySelector("legend"));
    } else if (el.labels && el.labels.length) {
      return text([...el.labels].map(ownText).join(" "));
    }
    if (el.getAttribute("aria-label")) return text(el.getAttribute("aria-label"));
    const cell = el.closest("td, dd");
    if (cell) {
      if (cell.tagName === "TD") {
        const row = cell.parentElement;
        const th = row && row.querySelector("th");
        if (th) return ownText(th);
      } else {
        let dt = cell.previousElementSibling;
        while (dt && dt.tagName !== "DT") dt = dt.previousElementSibling;
        if (dt) return ownText(dt);
      }
    }
    // The text right before the field, within its parent.
    let before = "";
    for (let n = el.previousSibling; n && before.length < 40; n = n.previousSibling) {
      if (n.nodeType === Node.ELEMENT_NODE && n.matches(FIELDS)) break;
      before = (n.textContent || "") + before;
    }
    return text(before);
  }

  function visible(el) {
    if (el.type === "hidden") return false;
    const style = getComputedStyle(el);
    return style.visibility !== "hidden" && style.display !== "none" && el.getClientRects().length > 0;
  }

  // A value the page did not start with was typed by the user (or his
  // browser's autofill): it stays.
  function edited(el) {
    if (el.tagName === "SELECT") {
      // Without a selected attribute the first option is the page's own.
      const initial = [...el.options].findIndex((o) => o.defaultSelected);
      return el.selectedIndex !== (initial < 0 ? (el.multiple ? -1 : 0) : initial);
    }
    if (el.type === "radio" || el.type === "checkbox") return el.checked !== el.defaultChecked;
    return el.value !== el.defaultValue;
  }

  function formToFill() {
    const active = document.activeElement;
    if (active && active.matches && active.matches(FIELDS)) return active.form || document;
    let best = document, most = 0;
    for (const form of document.forms) {
      const n = form.querySelectorAll(FIELDS).length;
      if (n > most) [best, most] = [form, n];
    }
    return best;
  }

  let controls = [];

  function collect() {
    const form = formToFill();
    controls = [...form.querySelectorAll(FIELDS)].filter((el) => form !== document || !el.form);
    const fields = controls.map((el) => ({
      tag: el.tagName.toLowerCase(),
      type: el.tagName === "INPUT" ? (el.getAttribute("type") || "text").toLowerCase() : "",
      name: el.name || "",
      id: el.id || "",
      className: typeof el.className === "string" ? el.className : "",
      label: labelOf(el),
      placeholder: el.getAttribute("placeholder") || "",
      autocomplete: el.getAttribute("autocomplete") || "",
      pattern: el.getAttribute("pattern") || "",
      inputMode: el.getAttribute("inputmode") || "",
      maxLength: el.maxLength > 0 ? el.maxLength : -1,
      options:
        el.tagName === "SELECT"
          ? [...el.options].map((o) => ({ text: text(o.text), value: o.value }))
          : el.type === "radio"
            ? [{ text: text([...(el.labels || [])].map(ownText).join(" ") || el.nextSibling?.textContent), value: el.value }]
            : [],
      usable: visible(el) && !el.disabled && !el.readOnly,
      edited: edited(el),
    }));
    return {
      url: location.href,
      title: document.title,
      // The page's text, for its deadline.
      text: (document.body ? document.body.innerText : "").slice(0, 20000),
      fields,
    };
  }

  // A value set as a user would: the page's own scripts (postal look-ups,
  // furigana, validation) see an input and a change.
  function set(el, value) {
    if (el.type === "radio") {
      el.checked = true;
    } else {
      const proto = el.tagName === "SELECT" ? HTMLSelectElement : el.tagName === "TEXTAREA" ? HTMLTextAreaElement : HTMLInputElement;
      Object.getOwnPropertyDescriptor(proto.prototype, "value").set.call(el, value);
    }
    el.dispatchEvent(new Event("input", { bubbles: true }));
    el.dispatchEvent(new Event("change", { bubbles: true }));
    el.style.outline = "2px solid #2e8b57";
    el.style.outlineOffset = "1px";
  }

  function note(message) {
    const id = "pirum-fill-note";
    document.getElementById(id)?.remove();
    const box = document.createElement("div");
    box.id = id;
    box.setAttribute("role", "status");
    box.textContent = message;
    Object.assign(box.style, {
      position: "fixed", top: "8px", right: "8px", zIndex: 2147483647, maxWidth: "24em",
      padding: "8px 12px", background: "#fffbe6", color: "#222", border: "1px solid #c9a400",
      borderRadius: "4px", font: "13px sans-serif", boxShadow: "0 2px 6px rgba(0,0,0,.2)",
    });
    (document.body ?? document.documentElement).appendChild(box);
    setTimeout(() => box.remove(), 8000);
  }

  function apply(reply) {
    if (reply.error) {
      note(reply.error);
      return 0;
    }
    const fills = reply.fills || [];
    fills.forEach((f, i) => {
      const el = controls[i];
      if (el && f.set) {
        if (el.type === "radio") {
          if (el.value === f.value) set(el, f.value);
        } else {
          set(el, f.value);
        }
      }
    });
    note(reply.note || "");
    return fills.filter((f) => f.set).length;
  }

  globalThis.pirumFill = { collect, apply };
  const active = document.activeElement;
  return {
    focused: document.hasFocus() && !!active && active !== document.body && active.matches(FIELDS),
    form: collect(),
  };
})();
