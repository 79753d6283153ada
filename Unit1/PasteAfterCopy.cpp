/*
 * A copy leaves here either as a note at its row or as a paste queued on the event loop. Put has
 * to run before Copied, because paste() sends nothing unless this program still owns the
 * clipboard. Each outcome ends in one OnNote call, so that callback must be set beforehand, while
 * OnPasted may stay empty.
 */
#include "Unit1/PasteAfterCopy.h"

#include "Platform/System/Clipboard.h"
#include "Platform/System/FocusHint.h"
#include "Platform/System/Log.h"
#include "Platform/System/SyntheticPaste.h"
#include "Unit1/SettingsSession.h"
#include "Unit1/Utf8.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

void PasteAfterCopy::CopyFrom(QWidget* zone) {
    KeepFocusOffZone(zone);
}

void PasteAfterCopy::Put(const QString& text) {
    if (options_.KeepOffClipboard())
        SetClipboardSecret(text);
    else
        SetClipboardText(text);
}

void PasteAfterCopy::Copied(int row) {
    if (!options_.PasteOnClick()) {
        OnNote(row, utf8("コピーしました"), 1000);
        return;
    }
    // After the handler: a menu that chose the copy has let the keyboard go.
    QTimer::singleShot(0, this, [this, row] { paste(row); });
}

QString PasteAfterCopy::NoTargetNote() {
    return utf8("貼り付け先が見つかりません。Ctrl+V で貼り付けてください");
}

void PasteAfterCopy::paste(int row) {
    // Only what is ours is pasted: another program may have taken the
    // clipboard since.
    const bool ours = QGuiApplication::clipboard()->ownsClipboard();
    const PasteTarget target = FocusedWindow();
    // The tests run left to right, so SendPaste is not reached when the clipboard was lost or the
    // focus is not in another window.
    if (ours && target == PasteTarget::Elsewhere && SendPaste(options_.TabAfterPaste())) {
        qCInfo(lcPaste) << "pasted row" << row + 1;
        if (OnPasted) OnPasted();
        // Only after a sent paste: otherwise the text stays on the clipboard for the Ctrl+V the
        // note asks for.
        if (options_.KeepOffClipboard()) RestoreClipboardAfterPaste();
        OnNote(row, utf8("コピーしました"), 1000);
        return;
    }
    qCInfo(lcPaste) << "no paste of row" << row + 1 << "clipboard ours:" << ours << "focus:"
                    << (target == PasteTarget::Own ? "own window" : "none that X11 can see");
    OnNote(row, NoTargetNote(), 4000);
}
