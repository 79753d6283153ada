// The browser extension asks, through our host and the instance socket,
// what goes into each field of a form: the rows as they show now, for the
// person shown. The window says which page was filled for whom.
#include "Unit1/TForm1.h"

#include "Platform/Vcl/TComboBox.h"

#include <QUrl>

void TForm1::serveBrowserFill() {
    constexpr int ZipRow = 3;
    auto shown = [this] {
        FormFields::Person p;
        for (int i = 0; i < RowCount; ++i)
            p.rows[size_t(i)] = rows_[size_t(i)].combo->Text();
        p.places = postalCodes_.Lookup(p.rows[ZipRow]);
        return p;
    };
    auto filled = [this](const BrowserFill::Filled& f) {
        const QString site = QUrl(f.url).host();
        const QString who = Cp932::decode(data_.UserName(data_.CurrentUser()));
        showNote(0,
                 QStringLiteral("%1 に%2の値を入力しました\\n%3")
                     .arg(site.isEmpty() ? f.title : site, who, f.note),
                 4000);
        addEntry(f);
    };
    browserFill_ = std::make_unique<BrowserFill>(shown, filled);
    browserFill_->Serve();
}
