/*
 * Shows the entries of a log in a table that can be narrowed to one person and to deadlines not
 * yet past, and lets the user act on the selected row by menu, key or double click. Fill rebuilds
 * the people, the rows and the note; each cell carries its entry's index in the log, which
 * SelectedEntry reads back for the actions. SetResult and DeleteEntry change only the log, whose
 * Changed signal runs Fill again while the window is visible. An index holds only until the log
 * changes, so code that waits must find its entry anew.
 */
#include "Unit1/EntryLogWindow.h"

#include "Platform/Vcl/ChoiceBox.h"
#include "Platform/Vcl/TApplication.h"
#include "Unit1/EntryLog.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString Won = QStringLiteral("当選");
const QString Lost = QStringLiteral("落選");

} // namespace

EntryLogWindow::EntryLogWindow(EntryLog& log, QWidget* parent)
    : QWidget(parent, Qt::Window), log_(log) {
    setObjectName(QStringLiteral("EntryLogWindow"));
    setWindowTitle(QStringLiteral("応募記録 - Pirum"));
    // The parent must not be null, as its font is read here.
    setFont(parent->font());

    auto* filters = new QHBoxLayout;
    auto* personLabel = new QLabel(QStringLiteral("使う人(&U):"), this);
    person_ = new QComboBox(this);
    person_->setObjectName(QStringLiteral("EntryPerson"));
    personLabel->setBuddy(person_);
    open_ = new QRadioButton(QStringLiteral("締切前(&B)"), this);
    open_->setObjectName(QStringLiteral("EntryOpen"));
    all_ = new QRadioButton(QStringLiteral("すべて(&A)"), this);
    all_->setObjectName(QStringLiteral("EntryAll"));
    all_->setChecked(true);
    filters->addWidget(personLabel);
    filters->addWidget(person_, 1);
    filters->addWidget(open_);
    filters->addWidget(all_);

    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setObjectName(QStringLiteral("EntryTable"));
    table_->setHorizontalHeaderLabels({QStringLiteral("日時"), QStringLiteral("使う人"),
                                       QStringLiteral("サイト"), QStringLiteral("締切"),
                                       QStringLiteral("残り"), QStringLiteral("結果")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab then leaves the table for the next control instead of walking from cell to cell.
    table_->setTabKeyNavigation(false);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(Site, QHeaderView::Stretch);
    // With this policy the table passes the event up to the window, where contextMenuEvent shows
    // the menu.
    table_->setContextMenuPolicy(Qt::DefaultContextMenu);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("EntryNote"));
    note_->setTextFormat(Qt::PlainText);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(table_, 1);
    layout->addWidget(note_);

    // The row's own menu; its keys work in the table as well.
    menu_ = new QMenu(this);
    // The action joins both the menu and the table. Its shortcut counts only while the focus is
    // there, so a plain W or L typed at the person box sets no result.
    const auto item = [this](const QString& caption, QKeySequence key, auto run) {
        QAction* a = menu_->addAction(caption, this, run);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        table_->addAction(a);
        return a;
    };
    item(QStringLiteral("当選(&W)"), QKeySequence(Qt::Key_W), [this] { SetResult(Won); });
    item(QStringLiteral("落選(&L)"), QKeySequence(Qt::Key_L), [this] { SetResult(Lost); });
    item(QStringLiteral("結果を消す(&C)"), QKeySequence(Qt::Key_Backspace),
         [this] { SetResult(QString()); });
    menu_->addSeparator();
    item(QStringLiteral("ページを開く(&O)"), QKeySequence(Qt::Key_Return), [this] { OpenPage(); });
    item(QStringLiteral("削除(&D)…"), QKeySequence(QKeySequence::Delete),
         [this] { DeleteEntry(); });

    connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { OpenPage(); });
    connect(person_, &QComboBox::currentIndexChanged, this, [this] { Fill(); });
    // The two radio buttons share a parent and so exclude each other: picking either toggles
    // open_, and this one connection covers both without filling twice.
    connect(open_, &QRadioButton::toggled, this, [this] { Fill(); });
    // A hidden window skips the work and keeps its old rows until the next Fill.
    connect(&log_, &EntryLog::Changed, this, [this] {
        if (isVisible()) Fill();
    });
    resize(640, 360);
    Fill();
    // The keys of the row's menu work from the start.
    table_->setFocus();
}

QString EntryLogWindow::DaysLeftText(QDate deadline, QDate today) {
    if (!deadline.isValid()) return {};
    // Negative once the deadline has passed: on the 10th, a deadline on the 9th gives -1 (終了), the
    // 10th 0 (今日まで) and the 13th あと3日.
    const qint64 days = today.daysTo(deadline);
    if (days < 0) return QStringLiteral("終了");
    if (days == 0) return QStringLiteral("今日まで");
    return QStringLiteral("あと%1日").arg(days);
}

int EntryLogWindow::ClosingSoon(EntryLog& log, QDate today) {
    const QList<Entry>& entries = log.Entries();
    // On the 10th, deadlines from the 10th to the 13th count. An entry that has a result or no
    // valid deadline does not.
    return int(std::count_if(entries.begin(), entries.end(), [&](const Entry& e) {
        const QDate d = EntryLog::DeadlineOf(e);
        return d.isValid() && e.result.isEmpty() && today.daysTo(d) >= 0 && today.daysTo(d) <= 3;
    }));
}

QString EntryLogWindow::ClosingSoonText(int count) {
    return QStringLiteral("締切が近い応募: %1件").arg(count);
}

void EntryLogWindow::Fill() {
    const QDate today = QDate::currentDate();
    const QList<Entry>& entries = log_.Entries();
    // Read before the rows are rebuilt below, while the cells still hold the index of the selected
    // entry.
    const qsizetype selected = SelectedEntry();

    // The people there are in the log, the one picked kept.
    const QString picked = person_->currentIndex() > 0 ? person_->currentText() : QString();
    QStringList people;
    for (const Entry& e : entries)
        if (!people.contains(e.person)) people << e.person;
    {
        // Refilling the box changes its current index, which is connected to Fill; without the
        // blocker Fill would be called from inside itself.
        const QSignalBlocker quiet(person_);
        person_->clear();
        person_->addItem(QStringLiteral("すべての人"));
        person_->addItems(people);
        // Index 0 stands for everyone, so the third person sits at 3. A person no longer in the
        // log gives -1 + 1 = 0, and the filter falls back to everyone.
        person_->setCurrentIndex(std::max(0, int(people.indexOf(picked)) + 1));
    }
    const QString who = person_->currentIndex() > 0 ? person_->currentText() : QString();

    // Newest first: by the time written, the later entry first where equal.
    QList<qsizetype> order;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (!who.isEmpty() && e.person != who) continue;
        // A deadline of today is still open; an entry without a valid deadline shows only under
        // すべて.
        if (open_->isChecked()) {
            const QDate d = EntryLog::DeadlineOf(e);
            if (!d.isValid() || d < today) continue;
        }
        order << i;
    }
    // The times are compared as text, so the order is right only while that text sorts as time
    // does.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return entries[a].when != entries[b].when ? entries[a].when > entries[b].when : a > b;
    });

    table_->setRowCount(int(order.size()));
    int selectRow = -1;
    for (int r = 0; r < int(order.size()); ++r) {
        const Entry& e = entries[order[r]];
        // The cells follow the order of the Column enum; a column added there needs its text at
        // the same place here.
        const QStringList cells = {
            e.when,  e.person, e.site, e.deadline, DaysLeftText(EntryLog::DeadlineOf(e), today),
            e.result};
        for (int c = 0; c < ColumnCount; ++c) {
            auto* cell = new QTableWidgetItem(cells[c]);
            cell->setData(Qt::UserRole, QVariant::fromValue(order[r]));
            if (c == Site) cell->setToolTip(e.url);
            // The table takes ownership of the cell and deletes the one it replaces.
            table_->setItem(r, c, cell);
        }
        if (order[r] == selected) selectRow = r;
    }
    table_->resizeColumnsToContents();
    table_->horizontalHeader()->setSectionResizeMode(Site, QHeaderView::Stretch);
    // When the entry selected before is filtered out, the first row takes over, so the menu's keys
    // have a row to act on.
    if (selectRow < 0 && !order.isEmpty()) selectRow = 0;
    if (selectRow >= 0) table_->setCurrentCell(selectRow, 0);

    // Counted over the whole log, whatever the filters hide.
    const int soon = ClosingSoon(log_, today);
    note_->setText(soon ? ClosingSoonText(soon) : QString());
}

qsizetype EntryLogWindow::SelectedEntry() const {
    const QTableWidgetItem* cell = table_->item(table_->currentRow(), 0);
    return cell ? cell->data(Qt::UserRole).value<qsizetype>() : -1;
}

void EntryLogWindow::SetResult(const QString& result) {
    // A file another program changed is read first, and the table with it.
    log_.Entries();
    // The index is read only after the call above, which may have refilled the table. An empty
    // result clears the one set before.
    if (const qsizetype i = SelectedEntry(); i >= 0) log_.SetResult(i, result);
}

void EntryLogWindow::OpenPage() {
    const qsizetype i = SelectedEntry();
    if (i < 0) return;
    const QString url = log_.Entries()[i].url;
    if (!QStringList{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file")}
             .contains(QUrl(url).scheme())) {
        Application->ShowWarning(Application->BoxCaption(),
                                 QStringLiteral("この応募にはページのアドレスがありません。"));
        return;
    }
    if (!Application->OpenUrl(url))
        Application->ShowWarning(
            Application->BoxCaption(),
            QStringLiteral("%1 を開けません: ウェブブラウザーを起動できませんでした。").arg(url));
}

void EntryLogWindow::DeleteEntry() {
    log_.Entries();
    const qsizetype i = SelectedEntry();
    if (i < 0) return;
    // A copy, not a reference: the list may be replaced while the question is open, and the copy
    // is what finds the entry again.
    const Entry e = log_.Entries()[i];
    const int choice =
        AskChoice(this, QMessageBox::Question, Application->BoxCaption(),
                  QStringLiteral("この応募の記録を削除しますか？\n%1 %2").arg(e.when, e.site),
                  {QStringLiteral("削除する(&D)"), QStringLiteral("キャンセル")}, 1);
    // The log may have been read anew while the box was open.
    if (choice == 0) {
        // If the entry has gone meanwhile, nothing is removed.
        const qsizetype at = log_.Entries().indexOf(e);
        if (at >= 0) log_.Remove(at);
    }
}

void EntryLogWindow::contextMenuEvent(QContextMenuEvent* event) {
    if (!table_->geometry().contains(event->pos())) return;
    // itemAt expects viewport coordinates, which leave out the header; the event's are the
    // window's.
    const QPoint inTable = table_->viewport()->mapFrom(this, event->pos());
    // A right click on a row selects it first, so the menu acts on the row under the pointer. A
    // click on the empty part keeps the selection.
    if (const QTableWidgetItem* cell = table_->itemAt(inTable))
        table_->setCurrentCell(cell->row(), 0);
    if (SelectedEntry() >= 0) menu_->popup(event->globalPos());
}
