// Fills the form the user is in: the page's fields go to Pirum through its
// native-messaging host, Pirum says what goes where, the page script sets it.
// Everything this file decides is which frame and when; the rest is Pirum's.
const api = globalThis.browser ?? globalThis.chrome;
const HOST = "io.github.pirum.fill";
// This browser's name to Pirum, which asks the one that filled last.
const BROWSER = crypto.randomUUID();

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
      browser: BROWSER,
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

// Pirum asks for the page in front through a port to our host, kept open
// while the browser runs (an open port keeps this worker alive too) and
// opened again a while after it closes.
function hold() {
  const port = api.runtime.connectNative(HOST);
  port.onMessage.addListener(async (message) => {
    if (message.request !== "fill-page") return;
    const [tab] = await api.tabs.query({ active: true, lastFocusedWindow: true });
    fill(tab).catch(() => {}); // a page no extension may fill (the browser's own)
  });
  port.onDisconnect.addListener(() => {
    void api.runtime.lastError;
    setTimeout(hold, 5000);
  });
  port.postMessage({ request: "browser", id: BROWSER });
}
// Listened to, the browser's start starts this worker, and so the port.
api.runtime.onStartup.addListener(() => {});
hold();
