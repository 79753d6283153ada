// Fills the form the user is in: the page's fields go to Pirum through its
// native-messaging host, Pirum says what goes where, the page script sets it.
// Everything this file decides is which frame and when; the rest is Pirum's.
const api = globalThis.browser ?? globalThis.chrome;
const HOST = "io.github.pirum.fill";

// Each frame reads its form as the script goes in; the one that holds the
// focus is filled, else the page itself.
async function formToFill(tabId) {
  const results = await api.scripting.executeScript({
    target: { tabId, allFrames: true },
    files: ["content.js"],
  });
  const chosen = results.find((r) => r.result && r.result.focused) ?? results.find((r) => r.frameId === 0);
  return chosen && chosen.result ? { frameId: chosen.frameId, form: chosen.result.form } : undefined;
}

async function inFrame(tabId, frameId, func, args = []) {
  const [r] = await api.scripting.executeScript({ target: { tabId, frameIds: [frameId] }, func, args });
  return r ? r.result : undefined;
}

async function fill(tab) {
  if (!tab || tab.id === undefined) return;
  const chosen = await formToFill(tab.id);
  if (!chosen) return;
  const { frameId, form } = chosen;
  let reply;
  try {
    reply = await api.runtime.sendNativeMessage(HOST, {
      request: "fill",
      url: form.url,
      title: form.title,
      text: form.text,
      fields: form.fields,
    });
  } catch (e) {
    reply = { error: "Pirum に接続できません。Pirum を起動してください" };
  }
  await inFrame(tab.id, frameId, (r) => globalThis.pirumFill.apply(r), [reply ?? {}]);
}

api.runtime.onInstalled.addListener(() => {
  api.contextMenus.create({ id: "pirum-fill", title: "Pirum で入力", contexts: ["editable", "page"] });
});
api.contextMenus.onClicked.addListener((info, tab) => {
  if (info.menuItemId === "pirum-fill") fill(tab);
});
api.action.onClicked.addListener((tab) => fill(tab));
api.commands.onCommand.addListener(async (command, tab) => {
  if (command !== "fill-form") return;
  // Chromium passes the tab; Firefox may not.
  if (!tab) [tab] = await api.tabs.query({ active: true, currentWindow: true });
  fill(tab);
});
