// The browser extension asks, through our host and the instance socket,
// what goes into each field of a form: the rows as they show now, for the
// person shown. The window says which page was filled for whom.
#include "Unit1/TForm1.h"

#include "Platform/System/BrowserHost.h"
#include "Platform/System/Folders.h"
#include "Platform/System/ProgramFile.h"
#include "Platform/Vcl/TPanel.h"
#include "Platform/Vcl/TPopupMenu.h"
#include "Unit1/Utf8.h"

#include <QEvent>
#include <QTimer>
#include <QUrl>

namespace {

// Runs `then` once, after the first paint of `watched` has been done.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* watched, std::function<void()> then)
        : QObject(watched), then_(std::move(then)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, parent(), std::move(then_));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> then_;
};

} // namespace

void TForm1::serveBrowserFill() {
    auto shown = [this] {
        FormFields::Person p;
        for (int i = 0; i < RowCount; ++i)
            p.rows[size_t(i)] = data_.Row(i).Text();
        p.places = postalCodes_.Lookup(p.row(RowId::Zip));
        return p;
    };
    auto filled = [this](const BrowserFill::Filled& f) {
        const QString site = QUrl(f.url).host();
        const QString who = Cp932::decode(data_.UserName(data_.CurrentUser()));
        showNote(0,
                 QStringLiteral("%1 に%2の値を入力しました\n%3")
                     .arg(site.isEmpty() ? f.title : site, who, f.note),
                 4000);
        addEntry(f);
    };
    browserFill_ = std::make_unique<BrowserFill>(shown, filled);
    browserFill_->Serve();
    // Files in the browsers' folders are no part of showing the window.
    new AfterFirstPaint(Panel2, [this] {
        if (session_.Browser().Fill()) installBrowserManifests();
    });
}

void TForm1::createFillPage1(TMenuItem* root) {
    FillPage1 = root->Add(QStringLiteral("FillPage1"), utf8("このページに入力(&W)"));
    FillPage1->SetEnabled(false);
    // The browser's port may have closed since the menu opened.
    FillPage1->OnClick = [this] {
        if (!browserFill_->FillPage())
            showNote(0,
                     utf8("入力を頼めるブラウザーがありません。拡張機能を読み込んだブラウザーを起動"
                          "してください"),
                     4000);
    };
}

void TForm1::installBrowserManifests() {
    const PathBytes program = RunningProgramFile();
    const qsizetype slash = program.lastIndexOf('/');
    if (slash < 0) return;
    const PathBytes host = program.left(slash + 1) + BrowserHost::HostProgram;
    if (!Folders::IsFile(host)) return;
    // The home the browsers started in this session look in.
    PathBytes home = qgetenv("HOME");
    if (home.isEmpty()) home = Folders::UserHome();
    if (!home.isEmpty()) BrowserHost::InstallUserManifests(home, host);
}
